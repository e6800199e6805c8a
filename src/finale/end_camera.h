// Aims a finale's camera at what it must show: eases the camera's pitch and vertical field of view
// from where they stood when the finale took the camera over only as far as needed to show every
// point given, in the narrowest picture any screen shape gets (the vertical fieldOfView of a
// landscape screen; portrait screens see more above and below), so what the camera does never
// depends on the screen. Used by the tower climb and the carried ram's run.
#pragma once

#include <vector>

#include "platform/math.h"

namespace platform {
class Camera;
}

namespace finale {

class EndCamera {
 public:
  static constexpr float kEase = 3.0f;             // share of the way per second
  static constexpr float kTopMargin = 12.0f;       // degrees: the top keeps clear of the HUD's bar
  static constexpr float kMaxFieldOfView = 80.0f;  // degrees, the widest the camera gets

  // Remembers the camera's pitch and field of view as they are: the view it leaves as little as
  // it can.
  void takeOver(const platform::Camera& camera);
  bool taken() const { return taken_; }
  // One frame's step towards showing `points` (world): the field of view widens while they do not
  // fit (never below the one taken over), and when even the widest does not hold them the lowest
  // point in the picture comes first.
  void aim(platform::Camera& camera, const std::vector<platform::Vector3>& points, float dt) const;

 private:
  bool taken_ = false;
  float homePitch_ = 0;        // degrees below the horizon
  float homeFieldOfView_ = 0;  // degrees
};

}  // namespace finale
