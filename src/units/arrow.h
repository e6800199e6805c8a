// The two arrows that fly in the game: the archer's shot, which only shows the blow already
// dealt, and the arrow wall's arrow, which homes on one soldier and hurts it on arrival.
#pragma once

#include "platform/object.h"

namespace units {

// On the archer's flying arrow; disabled until a shot enables it.
class ArrowDamage : public platform::Component {
  PHALANX_COMPONENT(ArrowDamage)
 public:
  platform::Ref<platform::Transform> myParent;  // the holder on the soldier it returns to
  float speed = 0;                              // units per second
  platform::Vector3 target;                     // where the opponent stood at the shot

 protected:
  void onFrame() override;
};

// On each arrow of the arrow wall trap; disabled until the trap fires it.
class ArrowsDamageController : public platform::Component {
  PHALANX_COMPONENT(ArrowsDamageController)
 public:
  float speed = 0;                            // units per second
  platform::Ref<platform::Transform> target;  // the soldier it flies at

 protected:
  void onFrame() override;

 private:
  void hit();
};

}  // namespace units
