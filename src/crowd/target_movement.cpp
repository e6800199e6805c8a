// The leader point: input gate, camera, forward and sideways movement, and the fight switch.
#include "crowd/target_movement.h"

#include <cmath>

#include "crowd/crowd_positioner.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/rendering.h"

namespace crowd {

using platform::Vector3;
namespace mathf = platform::mathf;

platform::Ref<TargetMovement> TargetMovement::instance;

// Publishes this object twice: as instance for code that knows the class, and as ILeader::player
// for the soldiers. A leader point created later replaces this one in both places.
void TargetMovement::onCreate() {
  instance = this;
  units::ILeader::player = this;
  // The level stands still until the first touch (onFrame), from its first frame on.
  platform::Engine::current().startPaused();
}

units::IArmy* TargetMovement::ownArmy() { return crowdPositioner.get(); }

// Follows the fight switch: updateCurrentCrowdTarget sets the reference when a fight starts and
// clears it when the enemy army has run out of soldiers.
units::IArmy* TargetMovement::armyToFight() { return currentEnemyCrowdScript.get(); }

void TargetMovement::onSetUp() {
  platform::Engine& engine = platform::Engine::current();
  tf = &transform();
  if (platform::Camera* cam = platform::Camera::main()) {
    cameraTf = &cam->transform();
    defaulfCameraRotation = cam->transform().rotation();
    // Taken once, before any easing moves the camera. frameFormation scales from this position, so
    // repeated calls do not add up.
    cameraHome_ = cam->transform().localPosition();
  }
  // The list is rebuilt from the scene, which drops whatever the field held before. The army on
  // this same object is left out, or the leader would find itself as its nearest enemy.
  enemyCrowds.clear();
  for (CrowdPositioner* c : engine.findObjectsOfType<CrowdPositioner>())
    if (&c->gameObject() != &gameObject()) enemyCrowds.push_back(c);
  if (!crowdPositioner) crowdPositioner = gameObject().getComponent<CrowdPositioner>();
}

// The order matters: camera and movement use the unit state left by the previous frame, and the
// fight switch comes last, so a change of state first affects them in the next frame.
void TargetMovement::onFrame() {
  platform::Engine& engine = platform::Engine::current();
  const platform::Input& input = engine.service<platform::Input>();
  if (input.touchCount() >= 1 || input.primaryButtonDown() || input.steeringKeyHeld()) {
    engine.time().timeScale = 1;
    if (dragToMove) dragToMove->setActive(false);
  }
  CameraPositioning();
  const float dt = engine.time().frameTime;
  if (unitState == FlockUnitState::WALKING) walk(dt);
  else if (unitState == FlockUnitState::FIGHTING) holdForFight(dt);
  joystickHorizontal = Joystick ? Joystick->horizontal() : 0.0f;
  updateCurrentCrowdTarget();
}

// Steers within the lane limits, which the army refreshes on each step; without an army the
// current limits stay in force.
void TargetMovement::walk(float dt) {
  if (crowdPositioner) crowdPositioner->getMinAndMaxX(minimumX, maximumX);
  const Vector3 p = transform().position();
  const float v = Joystick ? Joystick->vertical() : 0.0f;
  const float s = constantForwardSpeed;
  // With speed 3, accel 5 and a frame of 0.02 s the field rises to 3.1, while this step still
  // covers 3 * 0.02 = 0.06. A speed above the maximum drops to it at once, and after a fight the
  // ramp starts from whatever speed was left.
  if (constantForwardSpeed != maxForwardSpeed) {
    constantForwardSpeed += accel * dt;
    if (constantForwardSpeed > maxForwardSpeed) constantForwardSpeed = maxForwardSpeed;
  }
  const float hz = Joystick ? Joystick->horizontal() : 0.0f;
  // The step uses the speed from before this frame's ramp.
  const float x = mathf::clamp(p.x + (hz * horizontalSpeed) * dt, minimumX, maximumX);
  transform().setPosition(Vector3(x, p.y, p.z + dt * (s + v * forwardSpeed)));
}

// Lets the army coast to a halt. With accel 5 and a frame of 0.02 s, speed 3 falls to 2.7 and,
// unlike in walk, the new speed is used at once, giving a step of 0.054. x is left alone, so the
// joystick does not steer during a fight.
void TargetMovement::holdForFight(float dt) {
  constantForwardSpeed = mathf::lerp(constantForwardSpeed, 0.0f, dt * accel);
  Vector3 p = transform().position();
  p.z = p.z + dt * constantForwardSpeed;
  transform().setPosition(p);
}

// An army with no soldiers left still counts as a candidate; updateCurrentCrowdTarget relies on
// that to notice that a fight is over.
CrowdPositioner* TargetMovement::closestCrowdPositioner() {
  const Vector3 here = transform().position();
  CrowdPositioner* best = nullptr;
  float bestDistance = 0;
  for (const auto& c : enemyCrowds) {
    if (!c) continue;  // an army destroyed since set-up
    const float d = Vector3::distance(c->transform().position(), here);
    if (!best || d < bestDistance) {
      best = c.get();
      bestDistance = d;
    }
  }
  return best;
}

// Looks only at the nearest army. If that army has soldiers but is too far off or in another lane,
// the state stays as it was.
void TargetMovement::updateCurrentCrowdTarget() {
  CrowdPositioner* c = closestCrowdPositioner();
  if (!c || !crowdPositioner) return;
  const float d = Vector3::distance(c->transform().position(), transform().position());
  if (c->currentActiveChildren > 0) {
    // Both limits are exclusive: lane centres at 1 and 3.5 are 2.5 apart and allow a fight, while
    // 1 and 4 are exactly 3 apart and do not. The block runs again on each frame the condition
    // holds, so the orders to both armies are repeated.
    if (d < kFightDistance && std::fabs(c->xMovementCenter - crowdPositioner->xMovementCenter) < kSameLane) {
      currentCrowdToFight = &c->transform();
      currentEnemyCrowdScript = c;
      c->setAllUnitsToFight(&transform());
      unitState = FlockUnitState::FIGHTING;
      crowdPositioner->setAllUnitsToFight(&c->transform());
    }
  } else if (d < kFightDistance) {
    // The nearest army is beaten and close by, so the march resumes. walk then ramps the speed up
    // again.
    unitState = FlockUnitState::WALKING;
    currentCrowdToFight = nullptr;
    currentEnemyCrowdScript = nullptr;
    crowdPositioner->setAllUnitStates(FlockUnitState::WALKING);
  }
}

void TargetMovement::CameraPositioning() {
  if (!cameraTf) return;
  platform::Transform& cam = *cameraTf;
  platform::Camera* lens = cam.gameObject().getComponent<platform::Camera>();
  const float dt = platform::Engine::current().time().frameTime;
  if (unitState == FlockUnitState::WALKING) {
    // Until frameFormation has chosen an offset, the local height and distance stay untouched.
    if (cameraOffsetSet_) {
      Vector3 local = cam.localPosition();
      local.y = mathf::lerp(local.y, cameraOffset_.y, dt * kCameraEase);
      local.z = mathf::lerp(local.z, cameraOffset_.z, dt * kCameraEase);
      cam.setLocalPosition(local);
    }
    // Sideways the camera follows the army's centre in world space. This comes after the local
    // step, since it reads the position that step has just written.
    if (crowdPositioner) {
      Vector3 p = cam.position();
      p.x = crowdPositioner->LerpXMovementCenter;
      cam.setPosition(p);
    }
    cam.setRotation(platform::Quaternion::slerp(cam.rotation(), defaulfCameraRotation, mathf::clamp01(dt)));
    if (lens) {
      // Easing alone only closes a share of the gap each frame, so a small fixed step follows to
      // land exactly on 60. From 40 with a frame of 0.02 s, the ease gives 43.2 and the step
      // 43.21.
      lens->fieldOfView = mathf::lerp(lens->fieldOfView, 60.0f, dt * 8.0f);
      lens->fieldOfView = mathf::moveTowards(lens->fieldOfView, 60.0f, dt * 0.5f);
    }
  } else if (unitState == FlockUnitState::FIGHTING) {
    // In a fight the camera keeps its local position; it only turns towards the enemy's text and
    // narrows its view, from 60 to 59.2 in a first frame of 0.02 s.
    const platform::Quaternion r = cam.rotation();
    if (currentCrowdToFight) {
      auto* enemy = currentCrowdToFight->gameObject().getComponent<CrowdPositioner>();
      if (enemy && enemy->canvasText) {
        const platform::Quaternion looking =
            platform::Quaternion::lookRotation(enemy->canvasText->position() - cam.position());
        cam.setRotation(platform::Quaternion::slerp(r, looking, mathf::clamp01(dt)));
      }
    }
    if (lens) lens->fieldOfView = mathf::lerp(lens->fieldOfView, 40.0f, dt + dt);
  }
}

void TargetMovement::frameFormation(float back, float front) {
  // The offset is worked out in this object's own axes, so it only fits a camera that is its
  // direct child.
  if (!cameraTf || cameraTf->parent() != &transform()) return;
  const platform::Camera* lens = cameraTf->gameObject().getComponent<platform::Camera>();
  const Vector3 start = cameraHome_;
  const float rise = start.y, behind = -start.z;  // the camera looks down at the army from behind
  // Written as negated comparisons so that a NaN is turned away as well.
  if (!lens || !(rise > 0) || !(behind > 0) || !(front >= back)) return;
  // Angles below the horizon: the view's axis, half the narrowest picture's height less a margin
  // for the soldiers' size, and the line from the camera to the army.
  const Vector3 ahead = defaulfCameraRotation * Vector3::forward();
  const float pitch = mathf::asin(mathf::clamp(-ahead.y, -1.0f, 1.0f));
  const float half = (0.5f * lens->fieldOfView - kFramingMargin) * platform::kDeg2Rad;
  const float toArmy = mathf::atan2(rise, behind);
  const float middle = 0.5f * (front + back), reach = 0.5f * (front - back);
  // Scaled by k along that line from the formation's middle, the rear end is seen at
  // atan(k·rise / (k·behind − reach)) and the front end at atan(k·rise / (k·behind + reach)).
  float k = 1.0f;
  // Solving the rear angle for k gives this bound, and the guard keeps its divisor positive. With
  // rise 10, behind 10, reach 8 and steep 2, k is 16 / (20 - 10) = 1.6, and the rear end is then
  // seen at slope 16 / (16 - 8) = 2, right on the edge.
  if (pitch + half < 0.5f * platform::kPi && pitch + half > toArmy) {
    const float steep = mathf::tan(pitch + half);
    k = std::max(k, steep * reach / (steep * behind - rise));
  }
  // The same for the front end and the upper edge. If that edge lies above the horizon, shallow is
  // negative, the quotient is not positive and k stays as it was.
  if (pitch - half < toArmy) {
    const float shallow = mathf::tan(pitch - half);
    k = std::max(k, shallow * reach / (rise - shallow * behind));
  }
  // Only sets the goal; CameraPositioning eases towards it while walking. For a formation from -4
  // to 12 and k = 1.6 in the example above, the goal is height 16 and z 4 - 16 = -12.
  cameraOffset_ = Vector3(start.x, k * rise, middle - k * behind);
  cameraOffsetSet_ = true;
}

}  // namespace crowd
