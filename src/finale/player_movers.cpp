/*
 * Walks single soldiers to a fixed point and switches the mover off on arrival. PlayerFindEnd
 * first disables what would otherwise steer the soldier, while PlayerFindTower also returns it to
 * the army and turns the army's leader movement on.
 */
#include "finale/player_movers.h"

#include "crowd/target_movement.h"
#include "feature_gate/player_army.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "units/flock_base.h"
#include "units/soldier.h"

namespace finale {

using platform::Vector3;

void PlayerFindEnd::onSetUp() {
  // From here on the soldier is walked, not steered, and no longer collides as a body.
  if (auto* flock = gameObject().getComponent<units::FlockBase>()) flock->setEnabled(false);
  if (auto* soldier = gameObject().getComponent<units::Soldier>()) soldier->setEnabled(false);
  if (auto* body = gameObject().getComponent<platform::RigidBody>()) platform::Engine::current().destroy(*body);
}

void PlayerFindEnd::onFrame() {
  const Vector3 p = Vector3::moveTowards(transform().position(), targetPosition, kStep);
  transform().setPosition(p);
  // moveTowards returns the target itself once it is within one step, so exact equality is
  // reached; the ram controller's start test relies on this too.
  if (p == targetPosition) setEnabled(false);
}

void PlayerFindTower::onSetUp() {
  platform::Engine& engine = platform::Engine::current();
  targetFlock = feature_gate::findPlayerArmy(engine);
  unitAriete = engine.find("Unit_Ariete");
}

void PlayerFindTower::onFrame() { StartMovement(); }

void PlayerFindTower::StartMovement() {
  const float step = kSpeed * platform::Engine::current().time().frameTime;
  const Vector3 p = Vector3::moveTowards(transform().position(), towerEndPosition, step);
  transform().setPosition(p);
  if (p != towerEndPosition) return;
  if (targetFlock) {
    // The army hangs under the ram during the run, so it is released before the ram is deactivated
    // below; otherwise it would go inactive with it.
    targetFlock->transform().setParent(nullptr, true);
    transform().setParent(&targetFlock->transform(), true);
  }
  if (unitAriete) unitAriete->setActive(false);
  if (targetFlock)
    if (auto* leader = targetFlock->getComponent<crowd::TargetMovement>()) leader->setEnabled(true);
  setEnabled(false);
}

}  // namespace finale
