// Stalactites over the track: the army's archers shoot some down harmlessly as it comes near, the
// rest fall when it is close, and the trap's volume kills soldiers until its count is used up.
#pragma once

#include <cstdint>

#include "platform/object.h"
#include "traps/trap_support.h"

namespace platform {
class TextLabel;
}

namespace crowd {
class CrowdPositioner;
}

namespace traps {

class StalactiteTrap : public platform::Component {
  PHALANX_COMPONENT(StalactiteTrap)
 public:
  static constexpr float kFallSpeed = 18.0f;      // units per second, no acceleration
  static constexpr float kDangerDistance = 10.0f;  // the dangerous stalactites fall nearer than this
  static constexpr float kKillDamage = 999.0f;

  int32_t arrowsAmount = 13;  // soldiers the trap can still kill
  int32_t setUpDistance = 0;
  platform::Ref<platform::Transform> StalactitesTransform;
  TransformList stalactiteTransforms;  // still dangerous
  bool hasTouchedAPlayer = false;
  platform::Ref<platform::TextLabel> arrowsAmountTxt;
  TransformList stalactiteNoDamage;  // shot down by archers
  platform::Ref<crowd::CrowdPositioner> crowd;
  float dist = 0;
  bool setUped = false;
  int32_t unitsToDestroy = 0;  // declared by levels, read by nothing
  platform::Ref<platform::Transform> targetPlayer;

  // Each archer in play takes the first dangerous stalactite out of danger.
  void SetStalactitesNoDamage();

  void onTriggerEntry(platform::Collider& other) override;

 protected:
  void onSetUp() override;
  void onFrame() override;

 private:
  void showCount();
};

void registerStalactiteTrap();

}  // namespace traps
