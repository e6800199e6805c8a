// The tower climb, on the player's army object. At a tower's door trigger the army stops and
// every soldier in play runs its own little state machine: to its place in the door (keeping its
// sideways order), to the foot of the stairs, up the spiral staircase around the tower's centre,
// and off the stairs at the tower's height. Meanwhile the end camera tilts so that the climbers
// and the tower's top stay in its picture.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/object.h"
#include "platform/field_types.h"
#include "finale/end_camera.h"

namespace crowd {
class CrowdPositioner;
}

namespace finale {

class CameraEndMovement;
class EndLevel;

enum class CLIMBING_STATE : int32_t { GOING_TO_DOOR = 0, GOING_TO_STAIRS = 1, CLIMBING_STAIRS = 2, LEAVING_CLIMBING = 3 };

// One climbing soldier's state; copied in and out of ClimbTower::ucvList whole.
struct UnitsClimbingValues {
  CLIMBING_STATE _CS = CLIMBING_STATE::GOING_TO_DOOR;
  float xUnitDist = 0;  // sideways place in the army, 0 leftmost to 1 rightmost
  bool leftClimbing = false;
  platform::Vector3 targetPos;  // world point of the current walk; zero on the stairs and after

  static void describe(platform::RecordBuilder<UnitsClimbingValues>& b);
};

class ClimbTower : public platform::Component {
  PHALANX_COMPONENT(ClimbTower)
 public:
  platform::Ref<CameraEndMovement> moveCamera;
  platform::Ref<crowd::CrowdPositioner> _cp;
  platform::Ref<platform::GameObject> endLevel;
  platform::Ref<EndLevel> _el;
  float max_left = 0;
  float max_right = 0;
  bool allLeft = false;
  std::vector<platform::Ref<platform::GameObject>> units;
  std::vector<UnitsClimbingValues> ucvList;  // entry i belongs to units[i]
  platform::Ref<platform::Transform> gateLeftPoint;
  platform::Ref<platform::Transform> gateRightPoint;
  platform::Ref<platform::Transform> stairLeftPoint;
  platform::Ref<platform::Transform> stairRightPoint;
  platform::Ref<platform::Transform> centerPoint;
  bool enteringTower = false;
  float forwardVelocity = 0;  // units per second, to the door and to the stairs
  float yVelocity = 0;        // units per second, up the stairs
  float angleVelocity = 0;    // degrees per second about the centre, clockwise from above
  float towerHeight = 0;      // added to nextTowerHeight at every tower entry
  float nextTowerHeight = 0;  // where the climb stops

  void onTriggerEntry(platform::Collider& other) override;
  // The climbers: soldiers in play, in pool order, the pool's last slot left out.
  void SetUnits();
  void SetMaxLeftRight();
  // Fresh records, each walking to its place on the door line.
  void SetGoingToDoor();
  void ClimbingTowerUpdate();

 protected:
  void onSetUp() override;
  void onFrame() override;

 private:
  // Place d (0 ... 1) of the line between two markers, at height y.
  static platform::Vector3 alongLine(const platform::Transform& left, const platform::Transform& right, float d,
                                     float y);
  void stepClimber(platform::Transform& soldier, UnitsClimbingValues& record, float dt);
  // The end camera (moveCamera's object) shows the whole tower and the climbers (EndCamera).
  void frameClimb(float dt);

  EndCamera endCamera_;
  platform::Ref<platform::Transform> towerTop_;  // the tower's optional "Top_Pos" marker
};

}  // namespace finale

PHALANX_ENUM_NAMES(finale::CLIMBING_STATE, "GOING_TO_DOOR", "GOING_TO_STAIRS", "CLIMBING_STAIRS", "LEAVING_CLIMBING")
