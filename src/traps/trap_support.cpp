/*
 * Gives the traps null-tolerant access to the army and its soldiers. findPlayerArmy supplies the
 * positioner, leaderOf goes from it to the leader point, and setArmyState builds on that, so a
 * level without an army needs no extra check. Soldiers are passed around as transforms, and
 * soldierOf leads back to the FlockBase.
 */
#include "traps/trap_support.h"

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "feature_gate/player_army.h"
#include "platform/engine.h"
#include "units/flock_base.h"

namespace traps {

PlayerArmy findPlayerArmy() {
  PlayerArmy army;
  if (platform::GameObject* go = feature_gate::findPlayerArmy(platform::Engine::current())) {
    army.transform = &go->transform();
    army.positioner = go->getComponent<crowd::CrowdPositioner>();
  }
  return army;
}

crowd::TargetMovement* leaderOf(const crowd::CrowdPositioner* army) {
  return army ? army->gameObject().getComponent<crowd::TargetMovement>() : nullptr;
}

void setArmyState(const crowd::CrowdPositioner* army, units::FlockUnitState state) {
  if (crowd::TargetMovement* leader = leaderOf(army)) leader->unitState = state;
}

void sortByWeapon(const crowd::CrowdPositioner& army, WEAPON weapon, TransformList& armed, TransformList& others) {
  // The test precedes the decrement, so three entries are visited as 2, 1, 0 and an empty pool
  // gives no pass.
  for (size_t k = army.children.size(); k-- > 0;) {
    platform::GameObject* soldier = army.children[k].get();
    if (!soldier || !soldier->activeInHierarchy()) continue;
    units::FlockBase* flock = soldier->getComponent<units::FlockBase>();
    // A soldier without a FlockBase counts as not carrying the weapon.
    const bool carries = flock && flock->getWeapon() == weapon;
    (carries ? armed : others).push_back(&soldier->transform());
  }
}

units::FlockBase* soldierOf(const platform::Ref<platform::Transform>& t) {
  return t ? t->gameObject().getComponent<units::FlockBase>() : nullptr;
}

void spawnEffect(const platform::TemplateRef& effect, const platform::Transform& at) {
  if (effect) platform::Engine::current().instantiate(*effect, at.position(), at.rotation());
}

}  // namespace traps
