// Moves its object forward along the track at a steady speed, when the level marks it to move.
#pragma once

#include <cstdint>

#include "platform/object.h"

namespace finale {

class MoveObj : public platform::Component {
  PHALANX_COMPONENT(MoveObj)
 public:
  int32_t unitArietCont = 0;  // 1 or more in the level file: the object moves
  float speed = 0;            // units per second

 protected:
  void onFrame() override;
};

}  // namespace finale
