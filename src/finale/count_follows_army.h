// Keeps the army's count label over its soldiers while a finale has taken the army from its
// formation (the army's CrowdPositioner, which places the label on the track, is disabled then):
// over the carriers along the carried ram and on their walk to the tower, over the climbers up the
// tower's stair. On the player's army object, next to its CrowdPositioner.
#pragma once

#include "platform/object.h"

namespace crowd {
class CrowdPositioner;
}

namespace finale {

class CountFollowsArmy : public platform::Component {
  PHALANX_COMPONENT(CountFollowsArmy)
 public:
  platform::Ref<crowd::CrowdPositioner> army;  // defaults to the one on the same object

 protected:
  void onSetUp() override;
  void onFrame() override;

 private:
  float height_ = 0;  // the label's height over the army's feet, as the level placed it
};

}  // namespace finale
