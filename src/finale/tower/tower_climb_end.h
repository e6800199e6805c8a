// Closes a tower level that brings fewer than 75 soldiers to the top. On the tower top next to
// TowerTopEnd: once every climber has left the stairs and no soldier is still walking to its
// place on the top, it shows the level-complete panel the way the tower top does at its 75th
// arrival. A level whose top fills up never needs it.
#pragma once

#include "platform/object.h"

namespace finale {

class ClimbTower;
class TowerTopEnd;

class TowerClimbEnd : public platform::Component {
  PHALANX_COMPONENT(TowerClimbEnd)
 public:
  platform::Ref<ClimbTower> climb;       // found on the player's army when not set
  platform::Ref<TowerTopEnd> towerTop;   // found on this object when not set
  bool climbOver = false;  // the climb looked finished in the previous frame

  // Every climber off the stairs and standing still.
  bool isClimbOver() const;

 protected:
  void onSetUp() override;
  void onFrame() override;
};

}  // namespace finale
