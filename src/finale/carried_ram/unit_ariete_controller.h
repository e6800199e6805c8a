// The ram object of a carried-ram level. Enabled by the end trigger once the ram is complete: it
// waits for the last carrier to reach its slot, drawing the level-complete trigger back one unit
// per waiting frame, then runs forward, and walks the end camera down and along behind it. Meanwhile
// the army's camera tilts and widens to keep the army, the carriers, in view (EndCamera).
#pragma once

#include <cstdint>

#include "finale/end_camera.h"
#include "platform/object.h"

namespace finale {

class EndLevel;

class UnitArieteController : public platform::Component {
  PHALANX_COMPONENT(UnitArieteController)
 public:
  static constexpr float kNextLevelDelay = 0.5f;  // seconds
  static constexpr float kCameraStep = 0.25f;     // units per frame, not per second

  int32_t unitArietCont = 0;  // carriers taken; raised by the end trigger only
  platform::Ref<platform::GameObject> nextLevel;
  platform::Ref<platform::Transform> cameraEnd;
  platform::Ref<EndLevel> endLevelScript;
  float speed = 0;  // units per second
  int32_t unitAmount = 0;
  float distance = 0;
  bool startSpeed = false;

  // Brings the level-complete trigger down to the track, one unit back towards the start.
  void NextLevel();

 protected:
  void onFrame() override;

 private:
  static constexpr float kSoldierHeight = 1.8f;
  platform::Vector3 colliderCentre() const;
  void frameCarriers(float dt);
  EndCamera endCamera_;
};

}  // namespace finale
