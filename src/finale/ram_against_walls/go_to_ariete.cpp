#include "finale/ram_against_walls/go_to_ariete.h"

#include <algorithm>

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "feature_gate/player_army.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "units/flock_base.h"

namespace finale {

using platform::GameObject;
using platform::Vector3;

platform::Ref<GoToAriete> GoToAriete::instance;

void GoToAriete::onCreate() { instance = this; }

void GoToAriete::onSetUp() {
  platform::Engine& engine = platform::Engine::current();
  targetPlayerFlock = feature_gate::findPlayerArmy(engine);
  if (!arieteSectionPrefab || !arieteParent) return;
  for (int i = 0; i < kSectionPool; ++i) {
    GameObject& section = engine.instantiate(*arieteSectionPrefab, arieteParent.get());
    arieteSectionsList.push_back(&section);
    section.setActive(false);
  }
}

void GoToAriete::onTriggerEntry(platform::Collider& other) {
  GameObject& army = other.gameObject();
  if (!army.compareTag("FlockPoint")) return;
  auto* cp = army.getComponent<crowd::CrowdPositioner>();
  const std::vector<GameObject*> soldiers = cp ? cp->getActiveChildren() : std::vector<GameObject*>{};

  if (targetPlayerFlock) {
    if (platform::Transform* stick = targetPlayerFlock->transform().findChild("JoystickCanvas"))
      stick->gameObject().setActive(false);
    const Vector3 p = targetPlayerFlock->transform().position();
    targetPlayerFlock->transform().setPosition(Vector3(0, p.y, p.z));
  }
  const Vector3 a = army.transform().position();
  army.transform().setPosition(Vector3(0, a.y, a.z));

  if (auto* tm = army.getComponent<crowd::TargetMovement>()) {
    tm->maxForwardSpeed = kArmySpeed;
    tm->constantForwardSpeed = kArmySpeed;
    tm->forwardSpeed = kArmySpeed;
  }
  layOutRows(soldiers);
  formRam(army, static_cast<int>(soldiers.size()));
  if (nextLevel) nextLevel->setActive(true);

  for (platform::Collider* c : army.getComponents<platform::Collider>()) {
    if (c->shape != platform::ColliderShape::box) continue;
    c->size = Vector3(1, 1, 40);
    break;
  }
}

void GoToAriete::layOutRows(const std::vector<GameObject*>& soldiers) {
  const size_t rows = soldiers.size() / kRowLength;
  for (size_t r = 0; r < rows; ++r) {
    for (int c = 0; c < kRowLength; ++c) {
      auto* flock = soldiers[r * kRowLength + static_cast<size_t>(c)]->getComponent<units::FlockBase>();
      if (!flock) continue;
      // Columns 4 to 7 stand 2 further out, leaving the centre line to the ram.
      flock->targetDifference.x = initX + xDelta * static_cast<float>(c) + (c >= 4 ? 2.0f : 0.0f);
      flock->targetDifference.z = initZ - zDelta * static_cast<float>(r);
      flock->horizontalSpeed = 50.0f;
      flock->verticalSpeed = 25.0f;
    }
  }
}

void GoToAriete::formRam(GameObject& army, int soldiers) {
  if (!arieteParent) return;
  const float z = army.transform().position().z + initZ + 0.5f * zDelta;
  arieteParent->setPosition(Vector3(0, 1.5f, z));
  // Struck sections have left the list, so a second pass may find it shorter than 30.
  const int sections = std::min({(3 * soldiers) / 4, kSectionPool, static_cast<int>(arieteSectionsList.size())});
  for (int d = 0; d < sections; ++d) {
    GameObject* section = arieteSectionsList[static_cast<size_t>(d)].get();
    if (!section) continue;
    section->transform().setLocalPosition(Vector3(0, 0, -zDelta * static_cast<float>(d) / 3.0f));
    section->setActive(true);
  }
  arieteParent->setParent(&army.transform(), true);
  for (const auto& section : arieteSectionsList)
    if (section && section->activeInHierarchy()) ++arieteCont;
}

void GoToAriete::SendAllForward() {
  const float step = zDelta / 3.0f;
  for (const auto& section : arieteSectionsList) {
    if (!section) continue;
    Vector3 p = section->transform().localPosition();
    p.z += step;
    section->transform().setLocalPosition(p);
  }
}

}  // namespace finale
