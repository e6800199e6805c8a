// Sending one weapon's soldiers ahead of the army as a wall and calling them back, and how far
// forward the army reaches. Only the soldiers' slot offsets change; they walk there themselves.
#include "crowd/formation_shift.h"

#include <algorithm>

#include "crowd/crowd_positioner.h"
#include "platform/registry.h"
#include "units/flock_base.h"
#include "units/soldier.h"

namespace crowd {

namespace {

// The soldier of pool entry i, when it is in play and armed with `type`.
units::FlockBase* inPlayWith(const CrowdPositioner& army, size_t i, WEAPON type) {
  const platform::GameObject* o = army.children[i].get();
  if (!o || !o->activeInHierarchy()) return nullptr;
  const units::Soldier* s = o->getComponent<units::Soldier>();
  if (!s || s->_weap != type) return nullptr;
  return o->getComponent<units::FlockBase>();
}

}  // namespace

void CrowdPositioner::GoAhead(WEAPON type) {
  for (size_t i = 0; i < children.size(); ++i) {
    units::FlockBase* f = inPlayWith(*this, i, type);
    if (!f) continue;
    unitsGoingForward.push_back(&f->transform());
    if (i < goingForward.size()) goingForward[i] = true;
    const float m = GetMaxZ();
    // The wall's place follows the pool index: twelve columns +1, -1, +2, -2 ... per row, each
    // further row one gap back.
    const int n = static_cast<int>(i);
    const int column = ((n % 12) + 2) / 2;
    const int sign = n % 2 == 0 ? 1 : -1;
    platform::Vector3 offset(0, 0, ((gapSize * 1.732f) * 2.0f) + m);
    offset.x = gapSize * static_cast<float>(sign * column);
    offset.z -= gapSize * static_cast<float>(n / 12);
    f->targetDifference = offset;
  }
}

void CrowdPositioner::StopGoAhead(WEAPON type) {
  for (size_t i = 0; i < children.size(); ++i) {
    units::FlockBase* f = inPlayWith(*this, i, type);
    if (!f) continue;
    const auto sent = std::find(unitsGoingForward.begin(), unitsGoingForward.end(),
                                platform::Ref<platform::Transform>(&f->transform()));
    if (sent != unitsGoingForward.end()) unitsGoingForward.erase(sent);
    if (i < goingForward.size()) goingForward[i] = false;
    f->targetDifference = f->initialTargetDifference;
  }
}

float CrowdPositioner::GetMaxZ() {
  float reach = 0;
  for (const auto& child : children)
    if (child && child->activeInHierarchy()) reach = std::max(reach, child->transform().localPosition().z);
  return reach;
}

void registerFormationShiftOps() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::registry()
      .add<CrowdPositioner>("CrowdPositioner")
      .op("GoAhead", &CrowdPositioner::GoAhead)
      .op("StopGoAhead", &CrowdPositioner::StopGoAhead)
      .op("GetMaxZ", &CrowdPositioner::GetMaxZ);
}

}  // namespace crowd
