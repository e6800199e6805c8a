// A soldier in a fight: choosing the nearest opponent, closing in, and the attack cycle with the
// blow of each weapon.
#include <cmath>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "units/arrow.h"
#include "units/flock_base.h"

namespace units {

using platform::GameObject;
using platform::Transform;
using platform::Vector3;
namespace mathf = platform::mathf;

namespace {

constexpr float kHitMoment = 0.25f;  // seconds into the cycle
constexpr float kCycle = 0.5f;
constexpr float kDrawStart = 0.1f;   // the drawn arrow leaves the bow from here to the hit
constexpr float kDrawSpeed = 10.0f;  // units per second
// Turns of the axe's rays from the soldier's forward, degrees towards its right: not symmetric.
constexpr float kSweepAngles[] = {25, 20, 15, 10, 5, 0, -5, -10, -15, -20};
// The sweep has no reach limit; this is beyond any level, and stays finite for the ray maths.
constexpr float kSweepReach = 1.0e6f;

bool isSoldierTag(const GameObject& o) {
  static const std::string enemy = "Enemy", player = "Player";
  return o.compareTag(enemy) || o.compareTag(player);
}

void faceAlong(Transform& t, const Vector3& direction) {
  if (direction.sqrMagnitude() > 0) t.setRotation(platform::Quaternion::lookRotation(direction));
}

}  // namespace

float FlockBase::blowDamage(WEAPON attacker, WEAPON opponent) {
  switch (attacker) {
    case WEAPON::BOW_AND_ARROW: return opponent == WEAPON::SHIELD ? 0.5f : 1.0f;
    case WEAPON::SWORD: return opponent == WEAPON::BOW_AND_ARROW ? 2.0f : 4.0f;
    case WEAPON::AXE: return 1.0f;
    case WEAPON::SHIELD: return opponent == WEAPON::SWORD ? 1.0f : 2.0f;
    default: return 0.0f;  // fists, and anything that is not a weapon
  }
}

void FlockBase::setNewEnemyTarget(platform::Ref<Transform> t) { currentEnemy = t; }

void FlockBase::GetClosestEnemy() {
  IArmy* opposing = nullptr;
  if (isPlayer) {
    if (targetMovement) opposing = targetMovement->armyToFight();
  } else if (ILeader* leader = ILeader::player.get()) {
    opposing = leader->ownArmy();
  }
  currentEnemy = nullptr;
  if (!opposing) return;
  currentEnemy = opposing->positionsInPlay().nearest(transform().position());
}

void FlockBase::fightingStep(float dt) {
  GetClosestEnemy();
  Transform* opponent = currentEnemy.get();
  if (!opponent || !opponent->gameObject().activeInHierarchy()) {
    // No soldier left to fight: march on the other army's object instead.
    if (isPlayer) {
      ILeader* leader = targetMovement.get();
      currentEnemy = leader ? leader->crowdToFight() : nullptr;
    } else {
      ILeader* leader = ILeader::player.get();
      currentEnemy = leader ? &leader->leaderPoint() : nullptr;
    }
    opponent = currentEnemy.get();
  }
  if (!opponent) return;
  if (!isSoldierTag(opponent->gameObject())) {
    advanceOnArmy(dt);
    return;
  }
  Transform& t = transform();
  const Vector3 enemy = opponent->position();
  if (Vector3::distance(t.position(), enemy) > curAttackRange) {
    closeIn(dt);
    return;
  }
  // Frozen while striking, so that no push moves the soldier off its opponent.
  if (platform::RigidBody* body = rg.get()) body->constraints = platform::RigidBodyConstraints::freezeAll;
  faceAlong(t, (enemy - t.position()).normalized());
  Attack();
}

void FlockBase::advanceOnArmy(float dt) {
  Transform& t = transform();
  const Vector3 p = t.position();
  const Vector3 army = currentEnemy->position();
  float x = mathf::moveTowards(p.x, army.x + targetDifference.x, dt * horizontalSpeed);
  const float z = mathf::moveTowards(p.z, army.z + targetDifference.z, dt * verticalSpeed);
  if (crowdPositioner) x = mathf::clamp(x, crowdPositioner->getMinXPosition(), crowdPositioner->getMaxXPosition());
  faceAlong(t, Vector3(x - p.x, 0, z - p.z).normalized());
  t.setPosition(Vector3(x, p.y, z));
}

void FlockBase::closeIn(float dt) {
  if (platform::RigidBody* body = rg.get()) body->constraints = platform::RigidBodyConstraints::freezeRotation;
  Transform& t = transform();
  const Vector3 p = t.position();
  const Vector3 q = Vector3::moveTowards(p, currentEnemy->position(), dt * horizontalSpeed);
  float x = q.x;
  if (crowdPositioner) x = mathf::clamp(x, crowdPositioner->getMinXPosition(), crowdPositioner->getMaxXPosition());
  const Vector3 next(x, p.y, q.z);
  faceAlong(t, (next - p).normalized());
  t.setPosition(next);
}

void FlockBase::Attack() {
  const float dt = platform::Engine::current().time().frameTime;
  if (animator) {
    static const platform::AnimatorParameter attack("Attack");
    animator->setTrigger(attack);
  }
  const float t0 = timeCurrentAttack;
  timeCurrentAttack += dt;
  const float t1 = timeCurrentAttack;
  const bool archer = getWeapon() == WEAPON::BOW_AND_ARROW;
  if (currentEnemy && t0 < kHitMoment && t1 >= kHitMoment) {
    // The hit moment never also wraps the cycle, however long the frame.
    if (currentEnemy->gameObject().activeInHierarchy()) landHit();
    return;
  }
  if (t1 > kCycle) {
    timeCurrentAttack = t1 - kCycle;
    if (archer && arrow) arrow->setLocalPosition(kArrowRest);
    return;
  }
  if (archer && arrow && currentEnemy && t1 >= kDrawStart && arrowAmmunition >= 1)
    arrow->setPosition(Vector3::moveTowards(arrow->position(), currentEnemy->position(), dt * kDrawSpeed));
}

void FlockBase::landHit() {
  const WEAPON weapon = getWeapon();
  if (weapon == WEAPON::AXE) {
    axeSweep();
    return;
  }
  FlockBase* opponent = currentEnemy->gameObject().getComponent<FlockBase>();
  if (!opponent) return;
  switch (weapon) {
    case WEAPON::BOW_AND_ARROW: shootArrow(*opponent); break;
    case WEAPON::SWORD:
    case WEAPON::SHIELD: opponent->getDamaged(blowDamage(weapon, opponent->getWeapon())); break;
    default: break;  // fists strike for show only
  }
}

void FlockBase::axeSweep() {
  platform::PhysicsWorld& physics = platform::Engine::current().service<platform::PhysicsWorld>();
  const Transform& t = transform();
  const Vector3 origin = t.position();
  const Vector3 forward = t.forward();
  std::vector<platform::Ref<GameObject>> struck;
  for (const float angle : kSweepAngles) {
    const Vector3 ray = platform::Quaternion::angleAxis(angle, Vector3::up()) * forward;
    for (const platform::RaycastHit& hit :
         physics.raycastAll(origin, ray, kSweepReach)) {
      GameObject* o = hit.object;
      if (!o || o == &gameObject() || o->compareTag(tag())) continue;
      bool seen = false;
      for (const auto& s : struck) seen = seen || s.get() == o;
      if (!seen) struck.push_back(o);
    }
  }
  // Damage only after all ten rays, so each soldier on several lines is hurt once.
  for (const auto& o : struck)
    if (o && isSoldierTag(*o))
      if (FlockBase* victim = o->getComponent<FlockBase>()) victim->getDamaged(blowDamage(WEAPON::AXE, victim->getWeapon()));
}

void FlockBase::shootArrow(FlockBase& opponent) {
  const Vector3 aim = currentEnemy->position();
  if (arrowDamage) {
    // The flying arrow only shows the shot; the damage is dealt now.
    Transform& flying = arrowDamage->transform();
    flying.setParent(nullptr, true);
    flying.setLocalScale(Vector3(5, 5, 1));
    if (ArrowDamage* shot = arrowDamage->getComponent<ArrowDamage>()) {
      shot->target = aim;
      shot->setEnabled(true);
    }
  }
  opponent.getDamaged(blowDamage(WEAPON::BOW_AND_ARROW, opponent.getWeapon()));
  if (arrow) arrow->setLocalPosition(kArrowRest);
  arrowAmmunition -= 1;
  if (arrowAmmunition <= 0) curAttackRange = meeleeAtackRange;
}

}  // namespace units
