// Input applied at frame start, and the floating joystick's shaping.
#include <gtest/gtest.h>

#include "platform/builtin_types.h"
#include "platform/input.h"

using namespace platform;

namespace {

// Drives the engine's Input service and reads back what it reports. Most tests queue a pointer,
// click or scripted-stick change, call frame() to step the engine by a sixtieth of a second, and
// only then check Input or a Joystick component. The table test skips the frame and calls
// Joystick::shape directly. GoogleTest builds a new fixture for each test, so engine and input
// state do not carry over.
class InputTest : public ::testing::Test {
 protected:
  // Runs once per test, after the engine member exists, so registration is called repeatedly
  // within one process.
  void SetUp() override { detail::registerInputTypes(); }
  void frame() { engine.step(1.0f / 60.0f); }
  Engine engine;
  // Must stay declared after engine: members are initialised in declaration order, and this
  // initialiser calls into it.
  Input& input = engine.service<Input>();
};

TEST_F(InputTest, PointerAppliesAtNextFrameStart) {
  input.setPointer(true, 100, 200);
  EXPECT_EQ(input.touchCount(), 0);  // not before the frame begins
  frame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.touch(0).phase, Touch::Phase::began);
  EXPECT_TRUE(input.primaryButtonDown());
  // With no new setPointer call the finger counts as still down: began turns to stationary, and
  // the down edge is gone after one frame while held stays true.
  frame();
  EXPECT_EQ(input.touch(0).phase, Touch::Phase::stationary);
  EXPECT_FALSE(input.primaryButtonDown());
  EXPECT_TRUE(input.primaryButtonHeld());
  input.setPointer(true, 110, 200);
  frame();
  EXPECT_EQ(input.touch(0).phase, Touch::Phase::moved);
  EXPECT_EQ(input.touch(0).x, 110);
  // A lifted finger leaves the touch list in the frame that applies the release, so no ended phase
  // is seen here.
  input.setPointer(false, 110, 200);
  frame();
  EXPECT_EQ(input.touchCount(), 0);
  EXPECT_FALSE(input.primaryButtonHeld());
}

TEST_F(InputTest, ClickIsOneFrameDownWithoutATouch) {
  input.click(5, 6);
  frame();
  EXPECT_TRUE(input.primaryButtonDown());
  EXPECT_EQ(input.touchCount(), 0);
  EXPECT_EQ(input.pointerX(), 5);
  // Nothing releases a click explicitly; the following frame clears both down and held.
  frame();
  EXPECT_FALSE(input.primaryButtonDown());
  EXPECT_FALSE(input.primaryButtonHeld());
  // A second click after release goes down again.
  input.click(5, 6);
  frame();
  EXPECT_TRUE(input.primaryButtonDown());
  // A finger lifted and a click in the same frame: the click is a fresh press...
  input.setPointer(true, 1, 1);
  frame();
  // The button was held in the previous frame, yet the release queued before the click lets the
  // click count as a new down edge.
  input.setPointer(false, 1, 1);
  input.click(5, 6);
  frame();
  EXPECT_TRUE(input.primaryButtonDown());
  // ...but not while the finger still holds the button.
  input.setPointer(true, 1, 1);
  frame();
  input.click(5, 6);
  frame();
  EXPECT_FALSE(input.primaryButtonDown());
}

// The table fills these fields by position, so their order must match its rows: settings, raw
// input, then expected h and v.
struct ShapeCase {
  const char* name;
  JoystickAxes axes;
  float deadZone;
  bool snapX, snapY;
  float rawX, rawY, h, v;
};

TEST_F(InputTest, JoystickShapesByAxesDeadZoneAndSnapping) {
  // The dead zone tests the vector's length: (0.4, 0.4) is about 0.57 long and passes 0.5
  // unscaled, while (0.3, 0.3) is about 0.42 and becomes zero. A length equal to the zone passes.
  // The unused axis is dropped first, so a raw y of 0.9 cannot carry x = 0.3 over the zone.
  // Snapping comes last and turns any remaining nonzero value into 1 or -1.
  const ShapeCase cases[] = {
      {"plain", JoystickAxes::both, 0.0f, false, false, 0.3f, -0.4f, 0.3f, -0.4f},
      {"clamped", JoystickAxes::both, 0.0f, false, false, 1.5f, -2.0f, 1.0f, -1.0f},
      {"inside dead zone", JoystickAxes::both, 0.5f, false, false, 0.3f, 0.3f, 0.0f, 0.0f},
      {"dead zone is radial", JoystickAxes::both, 0.5f, false, false, 0.4f, 0.4f, 0.4f, 0.4f},
      {"on the dead zone edge", JoystickAxes::both, 0.5f, false, false, 0.5f, 0.0f, 0.5f, 0.0f},
      {"horizontal only", JoystickAxes::horizontal, 0.0f, false, false, 0.3f, 0.9f, 0.3f, 0.0f},
      {"vertical only", JoystickAxes::vertical, 0.0f, false, false, 0.3f, 0.9f, 0.0f, 0.9f},
      {"dead zone on the kept axis only", JoystickAxes::horizontal, 0.5f, false, false, 0.3f, 0.9f, 0.0f, 0.0f},
      {"snap x", JoystickAxes::both, 0.0f, true, false, 0.2f, 0.2f, 1.0f, 0.2f},
      {"snap x negative", JoystickAxes::both, 0.0f, true, false, -0.01f, 0.0f, -1.0f, 0.0f},
      {"snap y", JoystickAxes::both, 0.0f, false, true, 0.2f, -0.2f, 0.2f, -1.0f},
      {"snapped zero stays zero", JoystickAxes::both, 0.0f, true, true, 0.0f, 0.5f, 0.0f, 1.0f},
      {"snap after dead zone", JoystickAxes::both, 0.3f, true, true, 0.1f, 0.1f, 0.0f, 0.0f},
  };
  GameObject& go = engine.createObject("Stick");
  Joystick& j = go.addComponent<Joystick>();
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    j.axes = c.axes;
    j.deadZone = c.deadZone;
    j.snapX = c.snapX;
    j.snapY = c.snapY;
    // 9 lies outside the -1 to 1 output range, so an output that shape leaves unwritten fails the
    // check.
    float h = 9, v = 9;
    j.shape(c.rawX, c.rawY, h, v);
    EXPECT_FLOAT_EQ(h, c.h);
    EXPECT_FLOAT_EQ(v, c.v);
  }
}

TEST_F(InputTest, JoystickFloatsToWhereTheFingerWentDown) {
  Joystick& j = engine.createObject("Stick").addComponent<Joystick>();
  j.handleRange = 100;
  frame();
  EXPECT_EQ(j.horizontal(), 0.0f);  // untouched
  EXPECT_EQ(j.vertical(), 0.0f);
  EXPECT_FALSE(j.touched());

  input.setPointer(true, 300, 400);
  frame();
  EXPECT_TRUE(j.touched());
  EXPECT_EQ(j.originX(), 300);
  EXPECT_EQ(j.originY(), 400);
  EXPECT_EQ(j.horizontal(), 0.0f);  // the finger is on the origin

  // Offset from the origin divided by handleRange: (350 - 300) / 100 = 0.5 and (380 - 400) / 100 =
  // -0.2.
  input.setPointer(true, 350, 380);
  frame();
  EXPECT_FLOAT_EQ(j.horizontal(), 0.5f);
  EXPECT_FLOAT_EQ(j.vertical(), -0.2f);
  EXPECT_EQ(j.originX(), 300);  // stays put while held

  input.setPointer(true, 600, 400);  // far past the handle's range: full deflection
  frame();
  EXPECT_FLOAT_EQ(j.horizontal(), 1.0f);

  input.setPointer(false, 600, 400);
  frame();
  EXPECT_EQ(j.horizontal(), 0.0f);
  EXPECT_FALSE(j.touched());

  input.setPointer(true, 50, 60);  // the next touch starts a new origin
  frame();
  EXPECT_EQ(j.originX(), 50);
  EXPECT_EQ(j.horizontal(), 0.0f);
}

TEST_F(InputTest, ScriptedJoystickDrivesEveryActiveJoystick) {
  Joystick& a = engine.createObject("A").addComponent<Joystick>();
  GameObject& bObject = engine.createObject("B");
  Joystick& b = bObject.addComponent<Joystick>();
  b.snapX = true;  // scripted values are what the control yields: not reshaped
  // Set once, it stays in force over later frames until switched off. With snapX reapplied, b
  // would read 1 instead of 0.25.
  input.setScriptedJoystick(true, 0.25f, -0.5f);
  frame();
  EXPECT_EQ(a.horizontal(), 0.25f);
  EXPECT_EQ(b.horizontal(), 0.25f);
  EXPECT_EQ(b.vertical(), -0.5f);

  bObject.setActive(false);  // a hidden control yields nothing
  // Read before any frame, so deactivation itself must zero the value; the check after the next
  // frame shows the script does not refill it.
  EXPECT_EQ(b.horizontal(), 0.0f);
  frame();
  EXPECT_EQ(b.horizontal(), 0.0f);
  EXPECT_EQ(a.horizontal(), 0.25f);

  input.setScriptedJoystick(false, 0, 0);
  frame();
  EXPECT_EQ(a.horizontal(), 0.0f);
}

}  // namespace
