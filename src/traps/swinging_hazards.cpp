/*
 * Turns two hazards about local z every frame and kills soldiers on contact. The axe integrates an
 * acceleration into obsVelocity and that into its angle, while the fan turns at a fixed rate. Both
 * contact handlers end in killSoldier, which needs a matching tag and a FlockBase before it deals
 * damage.
 */
#include "traps/swinging_hazards.h"

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "units/flock_base.h"

namespace traps {

using platform::Vector3;

namespace {

constexpr float kHazardDamage = 999.0f;

// Soldiers of both sides die on the hazards.
void killSoldier(platform::GameObject& touched, units::DeathCause cause) {
  if (!touched.compareTag("Player") && !touched.compareTag("Enemy")) return;
  if (units::FlockBase* soldier = touched.getComponent<units::FlockBase>()) soldier->getDamagedBy(kHazardDamage, cause);
}

// Local z angle becomes `degrees`, keeping the x and y angles.
void setLocalZAngle(platform::Transform& t, float degrees) {
  Vector3 e = t.localEulerAngles();
  e.z = degrees;
  t.setLocalEulerAngles(e);
}

}  // namespace

void SwingingAxe::onSetUp() {
  // The world position at set-up becomes the pivot that onFrame restores, replacing any value
  // given to the registered field.
  startPosition = transform().position();
  goingLeft = false;
  setLocalZAngle(transform(), initialRot);
}

void SwingingAxe::onFrame() {
  platform::Transform& t = transform();
  const float dt = platform::Engine::current().time().frameTime;
  // Pinned in place: nothing may push the pendulum off its pivot.
  t.setPosition(startPosition);
  // A swing to the negative side reads as, say, 330 rather than -30, so it takes the else branch
  // and is pushed up towards 360. At acceleration 100 and a 0.02 s frame the velocity changes by
  // 2.
  const float theta = t.localEulerAngles().z;  // 0 <= theta < 360
  // Accelerates back towards the rest angle 0 from either side, undamped.
  if (theta > 0 && theta < 180) obsVelocity -= acceleration * dt;
  else obsVelocity += acceleration * dt;
  // Uses the velocity just updated; turning by the old one would widen the swing step by step.
  t.rotate(Vector3(0, 0, obsVelocity * dt));
  if (axe) axe->rotate(Vector3(0, axeRotSpeed * dt, 0));
}

void SwingingAxe::onTriggerEntry(platform::Collider& other) { killSoldier(other.gameObject(), units::DeathCause::axe); }

void Fan::onSetUp() { setLocalZAngle(transform(), initialRot); }

void Fan::onFrame() {
  // At obsVelocity 90 and a 0.02 s frame the step is 1.8 degrees, applied as -1.8 when clockwise.
  const float step = obsVelocity * platform::Engine::current().time().frameTime;
  transform().rotate(Vector3(0, 0, clockwise ? -step : step));
}

void Fan::onCollisionStart(platform::Collider& other) { killSoldier(other.gameObject(), units::DeathCause::fan); }

void registerSwingingHazards() {
  platform::registry()
      .add<SwingingAxe>("SwingingAxe")
      .field("obsVelocity", &SwingingAxe::obsVelocity)
      .field("goingLeft", &SwingingAxe::goingLeft)
      .field("initialRot", &SwingingAxe::initialRot)
      .field("startPosition", &SwingingAxe::startPosition)
      .field("acceleration", &SwingingAxe::acceleration)
      .field("axe", &SwingingAxe::axe)
      .field("axeRotSpeed", &SwingingAxe::axeRotSpeed);
  platform::registry()
      .add<Fan>("Fan")
      .field("obsVelocity", &Fan::obsVelocity)
      .field("clockwise", &Fan::clockwise)
      .field("initialRot", &Fan::initialRot);
}

}  // namespace traps
