// Flight of both arrows. The archer's arrow deals nothing on landing; the trap arrow deals its
// damage when it reaches its soldier.
#include "units/arrow.h"

#include "platform/engine.h"
#include "units/flock_base.h"

namespace units {

using platform::Vector3;

void ArrowDamage::onFrame() {
  platform::Transform& t = transform();
  const float dt = platform::Engine::current().time().frameTime;
  t.setPosition(Vector3::moveTowards(t.position(), target, speed * dt));
  t.lookAt(target);
  if (t.position() != target) return;
  // Landed: back on the bow at its normal size, ready for the next shot.
  t.setLocalScale(Vector3::one());
  t.setRotation(platform::Quaternion::identity());
  t.setParent(myParent.get(), true);
  t.setLocalPosition(Vector3::zero());
  setEnabled(false);
}

void ArrowsDamageController::onFrame() {
  platform::Transform& t = transform();
  if (t.parent()) t.setParent(nullptr, true);
  // A soldier that has left play (dead, or taken out by its army) is no longer a target: hitting
  // it would report its death to the army a second time.
  if (!target || !target->gameObject().activeInHierarchy()) {
    gameObject().setActive(false);
    return;
  }
  const float dt = platform::Engine::current().time().frameTime;
  const Vector3 goal = target->position();
  t.setPosition(Vector3::moveTowards(t.position(), goal, speed * dt));
  if (t.position() == goal) hit();
}

void ArrowsDamageController::hit() {
  if (FlockBase* soldier = target->gameObject().getComponent<FlockBase>()) {
    if (soldier->getWeapon() == WEAPON::SHIELD) {
      // A shield takes the first arrows; only the one that uses up its resistance kills.
      soldier->obstacleResistance -= 1;
      if (soldier->obstacleResistance == 0) soldier->getDamagedBy(99, DeathCause::arrowWall);
    } else {
      soldier->getDamagedBy(99, DeathCause::arrowWall);
    }
  }
  gameObject().setActive(false);
}

}  // namespace units
