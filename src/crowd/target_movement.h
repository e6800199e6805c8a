// The player's leader point: moves the army object forward at a ramping cruising speed and
// sideways under the joystick inside the lane, drives the camera, holds the level until the
// first touch, and switches both armies between walking and fighting.
#pragma once

#include <vector>

#include "feature_gate/crowd_interfaces.h"
#include "platform/object.h"
#include "units/army_link.h"
#include "units/flock_unit_state.h"

namespace platform {
class Joystick;
}

namespace crowd {

class CrowdPositioner;
using units::FlockUnitState;

class TargetMovement : public platform::Component, public feature_gate::ITargetMovement, public units::ILeader {
  PHALANX_COMPONENT(TargetMovement)
 public:
  static platform::Ref<TargetMovement> instance;  // the level's leader point

  platform::Ref<platform::Transform> tf;
  platform::Ref<platform::GameObject> dragToMove;  // hint shown until the first touch
  platform::Ref<platform::Joystick> Joystick;
  float joystickHorizontal = 0;  // the latest frame's horizontal value
  float forwardSpeed = 1.0f;     // extra forward speed per unit of vertical input
  float maxForwardSpeed = 0;
  float accel = 5.0f;
  float constantForwardSpeed = 3.0f;
  float horizontalSpeed = 6.0f;  // sideways speed per unit of horizontal input
  float minimumX = -10.0f;
  float maximumX = 10.0f;
  platform::Ref<CrowdPositioner> crowdPositioner;
  FlockUnitState unitState = FlockUnitState::WALKING;
  std::vector<platform::Ref<CrowdPositioner>> enemyCrowds;
  platform::Ref<platform::Transform> currentCrowdToFight;
  platform::Ref<CrowdPositioner> currentEnemyCrowdScript;
  bool isUsingEquippingVersionOfGame = false;
  platform::Ref<platform::Transform> cameraTf;
  platform::Quaternion defaulfCameraRotation;

  static constexpr float kFightDistance = 20.0f;
  static constexpr float kFramingMargin = 6.0f;  // degrees kept free at the picture's edges
  static constexpr float kSameLane = 3.0f;

  bool IsUsingEquippingVersionOfGame() override { return isUsingEquippingVersionOfGame; }
  CrowdPositioner* getCrowdPositioner() { return crowdPositioner.get(); }
  CrowdPositioner* getCurrentEnemyCrowdScript() { return currentEnemyCrowdScript.get(); }
  // As the soldiers see it (units::ILeader).
  units::IArmy* ownArmy() override;
  units::IArmy* armyToFight() override;
  platform::Transform* crowdToFight() override { return currentCrowdToFight.get(); }
  float horizontalLean() override { return joystickHorizontal; }
  platform::Transform& leaderPoint() override { return transform(); }
  // The nearest army of enemyCrowds (the earlier one on a tie), or nullptr.
  CrowdPositioner* closestCrowdPositioner();
  // The fight switch.
  void updateCurrentCrowdTarget();
  void CameraPositioning();
  // Widens the follow camera's view to a formation standing from `back` to `front` along the
  // army (its own z, back <= front): the camera eases back and up along its line of sight, never
  // nearer than it started, until both ends are inside the narrowest picture it can show.
  void frameFormation(float back, float front);

 protected:
  void onCreate() override;
  void onSetUp() override;
  void onFrame() override;

 private:
  void walk(float dt);
  void holdForFight(float dt);

  static constexpr float kCameraEase = 2.0f;      // share of the way per second
  platform::Vector3 cameraHome_;    // the follow camera's local position at set-up
  platform::Vector3 cameraOffset_;  // the follow camera's local position, eased to while set
  bool cameraOffsetSet_ = false;
};

}  // namespace crowd
