// The arrow wall: a row of arrows on a wall across the track. Near the army it gives every arrow
// a soldier (shield bearers first and last) and sends the shield bearers ahead; closer still it
// looses the arrows and sinks. A soldier touching it switches it off for good.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/object.h"
#include "platform/field_types.h"
#include "traps/trap_support.h"

namespace platform {
class TextLabel;
}

namespace crowd {
class CrowdPositioner;
}

namespace units {
class ArrowsDamageController;
}

namespace traps {

class ArrowWallTrap : public platform::Component {
  PHALANX_COMPONENT(ArrowWallTrap)
 public:
  // The wall's store of arrow copies, made whatever arrowsAmount is; levels stay within it.
  static constexpr int kArrowPool = 32;
  // How long the shield bearers stand ahead before the army walks on, seconds.
  static constexpr float kShieldsAheadTime = 1.5f;
  // Height the wall sinks in each frame the army is within attackDistance (per frame, not per second).
  static constexpr float kSinkPerFrame = 0.3f;

  platform::TemplateRef arrowPref;  // carries an ArrowsDamageController
  int32_t arrowsAmount = 0;
  int32_t attackDistance = 0;
  platform::Ref<platform::TextLabel> arrowsAmountText;
  float setUpDistance = 0;
  bool setUped = false;
  bool attack = false;
  std::vector<platform::Ref<platform::GameObject>> arrows;           // the whole store
  std::vector<platform::Ref<platform::GameObject>> allActiveArrows;  // the ones on the wall
  platform::Ref<platform::GameObject> arrowsSlot;  // its children mark the arrow positions
  TransformList slots;
  platform::Ref<platform::Transform> targetPlayer;
  float dist = 0;
  TransformList otherTargets;
  TransformList shieldsTargets;
  platform::Ref<crowd::CrowdPositioner> _cp;
  platform::TemplateRef deathEffect;

  // Sorts the army's soldiers in play into shield bearers and the rest.
  void GetLists();
  // Aims arrow i at shield bearer i, then at the others, then at each shield bearer again.
  void SetTargets();
  // The army walks on and calls its shield bearers back.
  void GoBack();
  void PlayerInFirstRange();

  void onTriggerEntry(platform::Collider& other) override;

 protected:
  void onSetUp() override;
  void onFrame() override;

 private:
  units::ArrowsDamageController* controllerOf(size_t arrow) const;
  void release();
  void chooseTargets();
};

void registerArrowWallTrap();

}  // namespace traps
