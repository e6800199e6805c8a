// Keeps a weapon model on a bone of the animated body: position only, rotation and scale stay.
#pragma once

#include "platform/object.h"

namespace units {

class WeaponBone : public platform::Component {
  PHALANX_COMPONENT(WeaponBone)
 public:
  platform::Ref<platform::Transform> bone;

 protected:
  void onFrame() override;
};

}  // namespace units
