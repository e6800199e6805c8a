/*
 * Eases a camera's pitch and vertical field of view so that a set of points stays in the picture.
 * takeOver stores the starting view as the one to stay near; until it has run, aim does nothing.
 */
#include "finale/end_camera.h"

#include <algorithm>
#include <cmath>

#include "crowd/target_movement.h"
#include "platform/object.h"
#include "platform/rendering.h"

namespace finale {

using platform::Vector3;
namespace mathf = platform::mathf;

void EndCamera::takeOver(const platform::Camera& camera) {
  const Vector3 ahead = camera.transform().rotation() * Vector3::forward();
  homePitch_ = mathf::asin(mathf::clamp(-ahead.y, -1.0f, 1.0f)) * platform::kRad2Deg;
  homeFieldOfView_ = camera.fieldOfView;
  taken_ = true;
}

void EndCamera::aim(platform::Camera& camera, const std::vector<Vector3>& points, float dt) const {
  platform::Transform& cam = camera.transform();
  Vector3 ahead = cam.rotation() * Vector3::forward();
  ahead.y = 0;
  if (!taken_ || points.empty() || !(ahead.magnitude() > 1e-3f)) return;
  ahead = ahead.normalized();
  const Vector3 eye = cam.position();
  // Degrees below the horizon at which the camera sees each point.
  float lowest = -90.0f, highest = 90.0f;
  // Angles grow downwards, so the lowest point has the largest one; both limits start at the
  // opposite extreme for the first point to replace.
  for (const Vector3& p : points) {
    const float d = mathf::atan2(eye.y - p.y, std::max(Vector3::dot(p - eye, ahead), 0.01f)) * platform::kRad2Deg;
    lowest = std::max(lowest, d);
    highest = std::min(highest, d);
  }
  const float ease = mathf::clamp01(dt * kEase);
  const float bottom = crowd::TargetMovement::kFramingMargin;
  const float needed = mathf::clamp(lowest - highest + bottom + kTopMargin, homeFieldOfView_, kMaxFieldOfView);
  camera.fieldOfView = mathf::lerp(camera.fieldOfView, needed, ease);
  const float half = 0.5f * camera.fieldOfView;
  // With a field of view of 60 and the highest point at 10, the upper limit is 10 + 30 - 12 = 28;
  // the outer max lets the lowest point win when the two limits conflict.
  const float pitch = std::max(std::min(homePitch_, highest + half - kTopMargin), lowest - half + bottom) * platform::kDeg2Rad;
  const Vector3 look = ahead * mathf::cos(pitch) - Vector3::up() * mathf::sin(pitch);
  cam.setRotation(platform::Quaternion::slerp(cam.rotation(), platform::Quaternion::lookRotation(look), ease));
}

}  // namespace finale
