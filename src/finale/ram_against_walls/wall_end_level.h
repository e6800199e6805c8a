// A wall in a walled level. Every strike of the carried ram costs the ram its front section and
// the wall one point of resistance; at 0 the wall stops reacting, its doors swing open, its
// label flashes for a moment and its audio source, if it has one, plays.
#pragma once

#include <cstdint>

#include "platform/object.h"
#include "platform/field_types.h"

namespace platform {
class UIText;
}

namespace finale {

class WallEndLevel : public platform::Component {
  PHALANX_COMPONENT(WallEndLevel)
 public:
  static constexpr float kDoorStep = 3.0f;      // degrees per frame, not per second
  static constexpr float kDoorOpen = 240.0f;    // degrees; the doors stop once below it
  static constexpr float kLabelTime = 0.3f;     // seconds

  int32_t amount = 0;  // the number the label shows
  platform::Ref<platform::UIText> amountTxt;
  int32_t resistance = 0;  // strikes still needed
  platform::TemplateRef ramParticles;
  platform::Ref<platform::Transform> leftDoor;
  platform::Ref<platform::Transform> rightDoor;

  void onTriggerEntry(platform::Collider& other) override;
  // Hides the label; run by name after a delay.
  void TurnOff();

 protected:
  void onSetUp() override;
  void onFrame() override;

 private:
  void openDoors();
};

}  // namespace finale
