// A soldier's set-up, activation and per-frame step: walking to its wiggling slot, growing in,
// and the falling test.
#include "units/flock_base.h"

#include <cmath>
#include <cstring>

#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "units/soldier.h"

namespace units {

using platform::Vector3;
namespace mathf = platform::mathf;

namespace {

constexpr float kTwoPi = 6.2831855f;

// Set for every soldier, the falling flag every frame: looked up once.
const platform::AnimatorParameter& walkingOffset() {
  static const platform::AnimatorParameter p("WalkingOffset");
  return p;
}
const platform::AnimatorParameter& animationVelocity() {
  static const platform::AnimatorParameter p("AnimationVelocity");
  return p;
}
const platform::AnimatorParameter& falling() {
  static const platform::AnimatorParameter p("Falling");
  return p;
}

// Every soldier starts its idle cycle at its own point so that neighbours move out of step.
void startIdle(platform::Animator& animator, platform::Random& random) {
  animator.play("CharacterIdle", random.range(0.0f, 1.0f));
  animator.setFloat(walkingOffset(), random.range(0.0f, 1.0f));
}

template <class T>
bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

void FlockBase::onActivate() {
  platform::Engine& engine = platform::Engine::current();
  if (initialLife <= 0.01f) initialLife = life;
  life = initialLife;
  if (!tf) tf = &transform();
  if (target) transform().setPosition(target->position() + targetDifference);
  if (!soldier) soldier = gameObject().getComponent<Soldier>();
  if (!animator) animator = gameObject().getComponent<platform::Animator>();
  if (animator) startIdle(*animator, engine.random());
  if (arrow) arrow->setLocalPosition(kArrowRest);
  // Soldiers added during play start small and grow in; the starting army keeps its size. The
  // second counts from the level's load, so a restarted or next level starts full size too.
  if (engine.time().sinceLevelLoad() > 1.0) transform().setLocalScale(Vector3(0.1f, 0.1f, 0.1f));
}

void FlockBase::onSetUp() {
  platform::Engine& engine = platform::Engine::current();
  initialLife = life;
  curLife = life;
  rg = gameObject().getComponent<platform::RigidBody>();
  dancingDelay = engine.random().range(0.0f, kTwoPi);
  if (!soldier) soldier = gameObject().getComponent<Soldier>();
  if (!targetMovement) targetMovement = gameObject().getComponentInParent<ILeader>();
  tf = &transform();
  platform::Transform* parent = transform().parent();
  if (compareTag("Player") && !target) {
    ILeader* leader = engine.findObjectOfType<ILeader>();
    target = leader ? &leader->leaderPoint() : parent;
  } else {
    target = parent;
  }
  if (!animator) animator = gameObject().getComponent<platform::Animator>();
  if (animator) {
    startIdle(*animator, engine.random());
    animator->setFloat(animationVelocity(), engine.random().range(2.0f, 4.0f));
  }
  if (!crowdPositioner) crowdPositioner = gameObject().getComponentInParent<IArmy>();
  isPlayer = compareTag("Player");
  if (target) {
    const Vector3 here = transform().position();
    const Vector3 slotOrigin = target->position();
    direction = (slotOrigin - here).normalized();
    face(direction);
    // The soldier's slot is where it stands at set-up.
    targetDifference = here - slotOrigin;
    initialTargetDifference = targetDifference;
  }
  ConfigureSoldierType();
  changeColorBasedOnLife();
}

void FlockBase::face(const Vector3& forward) {
  if (forward.sqrMagnitude() <= 0) return;
  platform::Transform& t = transform();
  const platform::Transform* parent = t.parent();
  const platform::Quaternion parentRotation = parent ? parent->rotation() : platform::Quaternion::identity();
  // The local rotation that facing gives depends on the direction and the parent's rotation
  // alone: when neither moved and nothing else turned the soldier, it is already in place.
  if (faced_.parent == parent && sameBits(faced_.forward, forward) && sameBits(faced_.parentRotation, parentRotation) &&
      sameBits(faced_.local, t.localRotation()))
    return;
  t.setRotation(platform::Quaternion::lookRotation(forward));
  faced_ = {parent, forward, parentRotation, t.localRotation()};
}

void FlockBase::onFrame() {
  const float dt = platform::Engine::current().time().frameTime;
  dancingDelay += dt;
  if (unitState == FlockUnitState::WALKING) walkingStep(dt);
  else if (unitState == FlockUnitState::FIGHTING) fightingStep(dt);
  growOrFall(dt);
}

Vector3 FlockBase::restingFacing() const {
  if (!isPlayer) return Vector3(0, 0, -1);
  ILeader* leader = targetMovement.get();
  const float lean = leader ? leader->horizontalLean() : 0.0f;
  return (Vector3::forward() + Vector3::right() * lean).normalized();
}

void FlockBase::walkingStep(float dt) {
  platform::RigidBody* body = rg.get();
  if (body) body->constraints = platform::RigidBodyConstraints::freezeRotation;
  if (getWeapon() == WEAPON::BOW_AND_ARROW) {
    curAttackRange = rangedAttackRange;
    arrowAmmunition = 2;
  }
  life = curLife;
  const platform::Transform* slotOrigin = target.get();
  if (!slotOrigin) return;

  platform::Transform& t = transform();
  const Vector3 p = t.position();
  const Vector3 slot = slotOrigin->position() + targetDifference;
  float sinPhase = 0, cosPhase = 0;
  mathf::sinCos(kTwoPi * dancingDelay, sinPhase, cosPhase);
  float x = mathf::moveTowards(p.x, slot.x + 0.25f * sinPhase, dt * horizontalSpeed);
  const float z = mathf::moveTowards(p.z, slot.z + 0.2f * cosPhase, dt * verticalSpeed);
  if (IArmy* army = crowdPositioner.get()) x = mathf::clamp(x, army->getMinXPosition(), army->getMaxXPosition());
  const Vector3 next(x, p.y, z);

  const Vector3 rest = restingFacing();
  const float stride = Vector3::distance(p, next);
  if (stride > 0.1f) {
    // Catching up, the soldier turns towards its motion, fully from one unit off its slot.
    const float behind = Vector3::distance(p, slot);
    const Vector3 motion = (next - p).normalized();
    face(rest + (motion - rest) * mathf::clamp01(behind));
  } else {
    face(rest);
  }
  t.setPosition(next);
  if (body) body->velocity = Vector3::zero();
}

void FlockBase::growOrFall(float dt) {
  platform::Transform& t = transform();
  const Vector3 scale = t.localScale();
  if (scale.x >= 1.0f) {
    Fall();
    return;
  }
  const Vector3 grown = Vector3::lerp(scale, Vector3::one(), mathf::clamp01(4.0f * dt));
  t.setLocalScale(Vector3::moveTowards(grown, Vector3::one(), 2.0f * dt));
}

void FlockBase::Fall() {
  platform::Engine& engine = platform::Engine::current();
  platform::Transform& t = transform();
  const float dt = engine.time().frameTime;
  // Ground is anything under the soldier but its own body.
  const bool ground = engine.service<platform::PhysicsWorld>().raycastAny(t.position(), -t.up(), currentFallSpeed + 2.0f,
                                                                           &gameObject());
  if (ground) {
    isFalling = false;
    currentFallSpeed = 0;
  } else {
    currentFallSpeed += 15.0f * dt;
    t.setPosition(t.position() - Vector3::up() * (dt * currentFallSpeed));
    isFalling = true;
    if (t.position().y < -20.0f) getDamagedBy(99, DeathCause::fall);
  }
  // Written only when it changes: the animator's flag is read for less than it is written.
  platform::Animator* a = animator.get();
  if (a && a->getBool(falling()) != isFalling) a->setBool(falling(), isFalling);
}

}  // namespace units
