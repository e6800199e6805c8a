// The end trigger of a carried-ram level: every soldier of the player running into it becomes a
// carrier with a ram segment of its own; at 40 carriers, or when the army runs out of soldiers,
// the ram is completed and handed to the ram object (UnitArieteController).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/object.h"
#include "platform/field_types.h"

namespace crowd {
class CrowdPositioner;
}

namespace finale {

class EndLevel : public platform::Component {
  PHALANX_COMPONENT(EndLevel)
 public:
  static constexpr int kMaxCarriers = 40;
  static constexpr float kFirstSlotZ = 290.0f;
  static constexpr float kFirstSlotSide = 1.3f;

  platform::TemplateRef ariete;                // one ram segment
  platform::Ref<platform::GameObject> target;  // the player's army object
  platform::Ref<platform::GameObject> unitAriete;
  platform::Ref<platform::GameObject> nextLevel;  // the level-complete trigger
  platform::Ref<crowd::CrowdPositioner> _cp;
  float unitPosition = kFirstSlotZ;  // z of the next carrier's slot and segment
  float side = kFirstSlotSide;       // x of the next carrier's slot
  std::vector<platform::Ref<platform::GameObject>> unitList;
  std::vector<platform::Ref<platform::GameObject>> arieteList;
  std::vector<platform::Vector3> unitPositionList;
  std::vector<platform::Vector3> endPosition;  // where the carriers go once the run is over
  float endPositionX = 0;
  float endPositionZ = 0;
  int32_t cont = 0;
  platform::Ref<platform::GameObject> joystick;

  void onTriggerEntry(platform::Collider& other) override;

 protected:
  void onSetUp() override;

 private:
  // Binds segments and carriers to the ram object; the carriers share end positions 0 to N - 1,
  // handed out last to first when `reversed`.
  void completeRam(bool reversed);
  void handOverArmy();
};

}  // namespace finale
