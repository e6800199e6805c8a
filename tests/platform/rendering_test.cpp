// Camera conversions with hand-computed points, the main camera look-up and the mesh names a
// level may use.
#include <gtest/gtest.h>

#include <cmath>

#include "field_access.h"
#include "platform/builtin_types.h"
#include "platform/engine.h"
#include "platform/rendering.h"

using namespace platform;

namespace {

class RenderingTest : public ::testing::Test {
 protected:
  void SetUp() override { detail::registerRenderingTypes(); }
  Camera& camera(const char* name, const char* tag = "MainCamera") {
    GameObject& go = engine.createObject(name);
    go.setTag(tag);
    return go.addComponent<Camera>();
  }
  std::vector<std::string> problems(const Component& c) { return platform::test_support::checkProblems(c); }
  Engine engine;
};

void expectNear(const Vector3& got, const Vector3& want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace

TEST_F(RenderingTest, ViewportToWorldForAKnownCamera) {
  // At (1, 2, 3) looking along +x (turned 90 degrees about y), 90 degree field of view, on a
  // 2000 x 1000 screen: half the view spans depth x 1 up and depth x 2 sideways.
  Camera& cam = camera("Cam");
  cam.transform().setPosition({1, 2, 3});
  cam.transform().setEulerAngles({0, 90, 0});
  cam.fieldOfView = 90;
  engine.screen() = {2000, 1000};
  struct Case {
    Vector3 viewport, world;
  };
  // Camera right is world -z, up is +y, forward is +x.
  const Case cases[] = {
      {{0.5f, 0.5f, 4}, {5, 2, 3}},    // straight ahead
      {{1, 1, 5}, {6, 7, -7}},         // upper right: 10 right, 5 up, 5 ahead
      {{0, 0, 2}, {3, 0, 7}},          // lower left: 4 left, 2 down, 2 ahead
      {{0.5f, 0.5f, 0}, {1, 2, 3}},    // depth 0 is the camera itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.viewport.x << "," << c.viewport.y << "," << c.viewport.z);
    expectNear(cam.viewportToWorldPoint(c.viewport), c.world);
    if (c.viewport.z > 0) expectNear(cam.worldToViewportPoint(c.world), c.viewport);
  }
}

TEST_F(RenderingTest, ConversionsRoundTripOnATiltedCameraInBothOrientations) {
  Camera& cam = camera("Cam");
  cam.transform().setPosition({0, 12, -9});
  cam.transform().setEulerAngles({35, -20, 0});
  cam.fieldOfView = 40;
  for (auto [w, h] : {std::pair{1080.0f, 1920.0f}, std::pair{1920.0f, 1080.0f}}) {
    engine.screen() = {w, h};
    for (Vector3 v : {Vector3{0.1f, 0.9f, 10}, Vector3{0.5f, 0.86f, 5}, Vector3{1.2f, -0.3f, 30}})
      expectNear(cam.worldToViewportPoint(cam.viewportToWorldPoint(v)), v, 1e-3f);
  }
  // The size belongs to the engine: a second one starts from the phone screen, and the first
  // keeps its own.
  {
    Engine scratch;
    EXPECT_EQ(scratch.screen().width, 1080.0f);
    EXPECT_EQ(scratch.screen().height, 1920.0f);
  }
  EXPECT_EQ(engine.screen().width, 1920.0f);
  // A point beside the lens has no screen place; it must still read as numbers.
  Vector3 onPlane = cam.worldToViewportPoint(cam.transform().position() + cam.transform().right());
  EXPECT_TRUE(std::isfinite(onPlane.x) && std::isfinite(onPlane.y));
  // A degenerate lens set at run time stays finite too.
  cam.fieldOfView = 0;
  Vector3 p = cam.worldToViewportPoint(cam.viewportToWorldPoint({0.2f, 0.7f, 3}));
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST_F(RenderingTest, MainCameraIsTheFirstActiveEnabledTaggedOne) {
  EXPECT_EQ(Camera::main(), nullptr);
  camera("Untagged", "Untagged");
  Camera& hidden = camera("Hidden");
  hidden.gameObject().setActive(false);
  Camera& off = camera("Off");
  off.setEnabled(false);
  Camera& first = camera("First");
  Camera& second = camera("Second");
  EXPECT_EQ(Camera::main(), &first);
  first.gameObject().setActive(false);
  EXPECT_EQ(Camera::main(), &second);
  hidden.gameObject().setActive(true);
  EXPECT_EQ(Camera::main(), &hidden);
  // The answer is kept between calls only as long as it is still the answer: a camera going,
  // a camera moving ahead in scene order, a tag changing, a camera joining an object.
  engine.destroyImmediate(hidden.gameObject());
  EXPECT_EQ(Camera::main(), &second);
  first.gameObject().setActive(true);
  EXPECT_EQ(Camera::main(), &first);
  GameObject& untagged = *engine.find("Untagged");
  second.transform().setParent(&untagged.transform());  // now ahead of Off and First
  EXPECT_EQ(Camera::main(), &second);
  untagged.setTag("MainCamera");
  EXPECT_EQ(Camera::main(), untagged.getComponent<Camera>());
  untagged.setTag("Untagged");
  second.setEnabled(false);
  Camera& added = off.gameObject().addComponent<Camera>();  // beside Off's disabled one
  EXPECT_EQ(Camera::main(), &added);
}

TEST_F(RenderingTest, MeshNamesComeFromTheTable) {
  auto& mesh = engine.createObject("m").addComponent<MeshRenderer>();
  auto& body = engine.createObject("b").addComponent<SkinnedMeshRenderer>();
  for (const char* name : {"box", "sphere", "capsule", "cylinder", "cone", "plane", "quad", "coin", "gate"}) {
    mesh.mesh = name;
    EXPECT_TRUE(problems(mesh).empty()) << name;
  }
  EXPECT_TRUE(problems(body).empty());
  mesh.mesh = "cube";
  ASSERT_EQ(problems(mesh).size(), 1u);
  EXPECT_NE(problems(mesh)[0].find("box, sphere"), std::string::npos) << problems(mesh)[0];
  mesh.mesh = "soldier";  // skinned: only a skinned renderer poses it
  EXPECT_EQ(problems(mesh).size(), 1u);
  body.model = "box";
  ASSERT_EQ(problems(body).size(), 1u);
  EXPECT_NE(problems(body)[0].find("known: soldier"), std::string::npos) << problems(body)[0];

  Camera& cam = camera("Cam");
  cam.fieldOfView = 180;
  cam.farClip = 0.1f;
  EXPECT_EQ(problems(cam).size(), 2u);
}
