// The palisade wall: halts the army at 15 units while its swordsmen hack at it, one blow each,
// then lets it walk on; every soldier crossing the wall's line while resistance remains dies and
// pays one point. At zero the wall breaks.
#pragma once

#include <cstdint>

#include "platform/object.h"
#include "platform/field_types.h"
#include "platform/routine.h"
#include "traps/trap_support.h"

namespace platform {
class TextLabel;
}

namespace crowd {
class CrowdPositioner;
}

namespace traps {

class PalisadeWallController : public platform::Component {
  PHALANX_COMPONENT(PalisadeWallController)
 public:
  static constexpr float kAttackDistance = 15.0f;
  static constexpr float kFirstBlowDelay = 1.0f;  // seconds before the swordsmen's first blow
  static constexpr float kBlowInterval = 0.1f;    // seconds between blows
  static constexpr float kCrossingDamage = 99.0f;

  int32_t resistance = 0;
  platform::Ref<platform::TextLabel> resistanceText;
  int32_t setUpDistance = 0;
  TransformList otherTargets;
  TransformList swordsTargets;
  platform::Ref<crowd::CrowdPositioner> _cp;
  float dist = 0;
  bool attack = false;
  bool setUped = false;
  int32_t unitsToDestroy = 0;  // declared by levels, read by nothing
  platform::Ref<platform::Transform> targetPlayer;
  bool crowdPassing = false;
  TransformList passingUnits;
  platform::TemplateRef deathEffect;

  // Sorts the army's soldiers in play into sword bearers and the rest.
  void GetLists();
  // One frame of the army paying its way across the wall's line.
  void CrowdPassing();
  // The swordsmen's blows on game time, then the army walks on.
  platform::Routine LessResistance();
  // Pays the whole resistance (and one more) with the army's first soldiers and removes the wall.
  void SwordStopAttack();

 protected:
  void onSetUp() override;
  void onFrame() override;

 private:
  void showResistance(int32_t value);
  void breakIfPaid();
  void halt();
};

void registerPalisadeWall();

}  // namespace traps
