// The renderer leaves out only instances the camera cannot show: wholly outside the frustum or
// wholly beyond the fog.
#include <gtest/gtest.h>

#include "platform/gl/view_volume.h"

namespace platform::gl {
namespace {

TEST(ViewVolume, LeavesOutOnlyWhatCannotShow) {
  FrameView view;  // at the origin looking down +z, 60 degrees tall, square; fog ends at 140
  view.cameraPosition = {0, 0, 0};
  view.viewProjection = Mat4::perspective(60, 1, 0.3f, 1000) * Mat4::view({0, 0, 0}, Quaternion::identity());
  const ViewVolume volume(view);
  struct Case {
    const char* what;
    Vector3 at;
    float scale, radius;
    bool shows;
  };
  const Case cases[] = {
      {"straight ahead", {0, 0, 10}, 1, 1, true},
      {"behind the camera", {0, 0, -5}, 1, 1, false},
      {"behind, but large enough to reach into view", {0, 0, -5}, 10, 1, true},
      {"far off to the left", {-30, 0, 10}, 1, 1, false},
      {"its centre off to the left, its edge in view", {-7, 0, 10}, 1, 2, true},
      {"above the top edge", {0, 20, 10}, 1, 1, false},
      {"nearer than the near plane, reaching past it", {0, 0, 0.1f}, 1, 0.5f, true},
      {"beyond the fog", {0, 0, 150}, 1, 5, false},
      {"across the fog's end", {0, 0, 143}, 1, 5, true},
      {"scaled past the fog's end", {0, 0, 150}, 3, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Instance i = DrawList::instance(Mat4::trs(c.at, Quaternion::euler(0, 30, 0), {c.scale, 1, 1}), Color{});
    EXPECT_EQ(volume.mayShow(i, c.radius), c.shows);
  }
}

TEST(ViewVolume, BoundingRadiusHoldsEveryVertex) {
  MeshBuilder b;
  b.box({0, 0.5f, 0}, {1, 1, 1}, Color{});
  b.box({3, 0, 4}, {0, 0, 0}, Color{});
  EXPECT_NEAR(boundingRadius(b.data()), 5.0f, 1e-5f);
}

}  // namespace
}  // namespace platform::gl
