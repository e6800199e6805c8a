// What the traps share: finding the player's army, sorting its soldiers by weapon, holding and
// releasing it, and dropping a death effect where a trap ends.
#pragma once

#include <cstdint>
#include <vector>

#include "feature_gate/weapon.h"
#include "platform/object.h"
#include "platform/field_types.h"
#include "units/flock_unit_state.h"

namespace crowd {
class CrowdPositioner;
class TargetMovement;
}  // namespace crowd

namespace units {
class FlockBase;
}

namespace traps {

using feature_gate::WEAPON;
using TransformList = std::vector<platform::Ref<platform::Transform>>;

// The player's army object and its positioner; either may be nullptr in a level without one.
struct PlayerArmy {
  platform::Transform* transform = nullptr;
  crowd::CrowdPositioner* positioner = nullptr;
};
PlayerArmy findPlayerArmy();

// The army's leader point, on the army's own object; nullptr when there is none.
crowd::TargetMovement* leaderOf(const crowd::CrowdPositioner* army);
// Sets the leader point's state (FIGHTING halts the army); nothing without a leader point.
void setArmyState(const crowd::CrowdPositioner* army, units::FlockUnitState state);

// Walks the army's pool from the last entry down and appends each soldier in play to `armed`
// when it carries `weapon`, else to `others`. The lists are not cleared first.
void sortByWeapon(const crowd::CrowdPositioner& army, WEAPON weapon, TransformList& armed, TransformList& others);

// The soldier behind a listed transform, or nullptr when it is gone or is no soldier.
units::FlockBase* soldierOf(const platform::Ref<platform::Transform>& t);

// A copy of `effect` at the world pose of `at`, without parent; nothing when `effect` is unset.
void spawnEffect(const platform::TemplateRef& effect, const platform::Transform& at);

// One less, stopping at the smallest value rather than wrapping (counts a level may set to anything).
inline int32_t oneLess(int32_t v) { return v == INT32_MIN ? v : v - 1; }

}  // namespace traps
