#include "finale/carried_ram/ram_run_end.h"

#include "finale/carried_ram/end_level.h"
#include "finale/carried_ram/unit_ariete_controller.h"
#include "finale/player_movers.h"
#include "platform/physics.h"

namespace finale {

namespace {
bool isUnder(const platform::Transform& t, const platform::Transform& ancestor) {
  for (const platform::Transform* p = &t; p; p = p->parent())
    if (p == &ancestor) return true;
  return false;
}
}  // namespace

void RamRunEnd::onTriggerEntry(platform::Collider& other) {
  if (hasBeenActivated || !endLevel || !endLevel->unitAriete) return;
  platform::GameObject& ram = *endLevel->unitAriete;
  const auto* controller = ram.getComponent<UnitArieteController>();
  if (!controller || !controller->startSpeed) return;  // only a ram that is running
  if (!isUnder(other.gameObject().transform(), ram.transform())) return;
  ReleaseCarriers();
}

void RamRunEnd::ReleaseCarriers() {
  hasBeenActivated = true;
  for (const auto& ref : endLevel->unitList) {
    platform::GameObject* carrier = ref.get();
    if (!carrier) continue;
    // A carrier still under the ram would vanish with it when the first one arrives and puts
    // the ram away.
    carrier->transform().setParent(nullptr, true);
    if (auto* walk = carrier->getComponent<PlayerFindEnd>()) walk->setEnabled(false);
    if (auto* tower = carrier->getComponent<PlayerFindTower>()) tower->setEnabled(true);
  }
}

}  // namespace finale
