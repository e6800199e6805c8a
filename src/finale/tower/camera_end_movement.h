// The end camera's mover: once enabled at the start of a tower climb it carries its object from
// one path point to the next, moving on each time it passes a "CameraPoint" marker. After the
// last point it holds where it is.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/object.h"

namespace finale {

class EndLevel;

class CameraEndMovement : public platform::Component {
  PHALANX_COMPONENT(CameraEndMovement)
 public:
  int32_t speedMove = 0;  // units per second
  platform::Ref<platform::Transform> lookTarget;
  std::vector<platform::Ref<platform::Transform>> movePoints;
  int32_t pointCont = 0;  // the point being moved to
  platform::Ref<EndLevel> _elScript;

  void onTriggerEntry(platform::Collider& other) override;

 protected:
  void onSetUp() override;
  void onFrame() override;
};

}  // namespace finale
