// Frame time, delayed calls and routines on game time, at time scale 1 and 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/registry.h"

using namespace platform;

namespace {

// The fixture gives each test a fresh Engine, which the tests step by hand, so elapsed time is a
// number of frames times a chosen dt. A small component records the game time of its delayed calls
// and the progress of its coroutines, and the tests compare those records after a known number of
// steps. Its type has to be registered before use, because a delayed call names its operation by a
// string.
constexpr float kDt = 1.0f / 60.0f;
std::vector<std::string> g_frameLog;  // outlives the components that write it

class Timer : public Component {
  PHALANX_COMPONENT(Timer)
 public:
  std::vector<double> rings;  // game time of each ring
  std::vector<std::string> routineLog;
  void Ring() { rings.push_back(Engine::current().time().gameTime); }
  // Each wait comes before its entry: with 3 steps of 0.25 s at 1/60 s a frame, the ticks fall on
  // frames 15, 30 and 45, and "done" is logged in the same resume as the last tick.
  Routine countdown(int steps, float every) {
    for (int i = 0; i < steps; ++i) {
      co_await WaitSeconds{every};
      routineLog.push_back("tick" + std::to_string(i));
    }
    routineLog.push_back("done");
  }
  Routine everyFrame() {
    while (true) {
      g_frameLog.push_back("f" + std::to_string(Engine::current().time().frameCount));
      co_await NextFrame{};
    }
  }
};

// SetUp calls this for every test; the static flag turns repeats within one process into no-ops,
// so the type is added once.
void registerTimer() {
  static bool done = false;
  if (done) return;
  done = true;
  registry().add<Timer>("Timer").op("Ring", &Timer::Ring);
}

class TimeTest : public ::testing::Test {
 protected:
  void SetUp() override { registerTimer(); }
  void run(int frames, float dt = kDt) {
    for (int i = 0; i < frames; ++i) engine.step(dt);
  }
  Engine engine;
};

}  // namespace

TEST_F(TimeTest, FrameTimeIsClampedAndScaled) {
  struct Case {
    float unscaled, scale, expected;
  };
  // The 0.5 s cases show that the clamp to 1/3 s comes before the scale: 1/3 x 0.5 gives 1/6,
  // while scaling first would give 0.25, already under the limit.
  for (Case c : {Case{kDt, 1, kDt}, Case{0.5f, 1, 1.0f / 3.0f}, Case{0.5f, 0.5f, 1.0f / 6.0f}, Case{kDt, 0, 0}}) {
    engine.time().timeScale = c.scale;
    double before = engine.time().gameTime;
    engine.step(c.unscaled);
    EXPECT_FLOAT_EQ(engine.time().frameTime, c.expected) << c.unscaled << " x " << c.scale;
    EXPECT_FLOAT_EQ(engine.time().unscaledFrameTime, c.unscaled);
    EXPECT_NEAR(engine.time().gameTime - before, c.expected, 1e-7);
  }
}

TEST_F(TimeTest, DelayedCallRunsOnGameTimeAndWaitsAtTimeScaleZero) {
  GameObject& go = engine.createObject("timer");
  Timer& t = go.addComponent<Timer>();
  engine.invoke(t, "Ring", 0.5f);
  run(29);
  EXPECT_TRUE(t.rings.empty());
  run(1);
  ASSERT_EQ(t.rings.size(), 1u) << "due after 30 frames of 1/60 s";

  engine.invoke(t, "Ring", 0.1f);
  engine.time().timeScale = 0;
  run(600);
  EXPECT_EQ(t.rings.size(), 1u) << "game time stands still at time scale 0";
  engine.time().timeScale = 1;
  run(6);
  EXPECT_EQ(t.rings.size(), 2u);
}

TEST_F(TimeTest, DelayedCallRunsOnDisabledComponentButEndsWithIt) {
  GameObject& go = engine.createObject("timer");
  Timer& t = go.addComponent<Timer>();
  engine.invoke(t, "Ring", 0.1f);
  t.setEnabled(false);
  run(10);
  EXPECT_EQ(t.rings.size(), 1u);

  GameObject& doomed = engine.createObject("doomed");
  Timer& d = doomed.addComponent<Timer>();
  engine.invoke(d, "Ring", 0.1f);
  engine.destroy(doomed);
  run(10);  // must not touch the destroyed component (sanitizers watch)
  EXPECT_FALSE(engine.isInvoking(t, "Ring"));
}

TEST_F(TimeTest, RoutineWaitsOnGameTimeStopsOnDeactivation) {
  GameObject& go = engine.createObject("timer");
  Timer& t = go.addComponent<Timer>();
  engine.startRoutine(t, t.countdown(3, 0.25f));
  run(14);
  EXPECT_TRUE(t.routineLog.empty());
  run(1);
  EXPECT_EQ(t.routineLog, (std::vector<std::string>{"tick0"}));
  engine.time().timeScale = 0;
  run(100);
  EXPECT_EQ(t.routineLog.size(), 1u);
  engine.time().timeScale = 1;
  run(30);
  EXPECT_EQ(t.routineLog, (std::vector<std::string>{"tick0", "tick1", "tick2", "done"}));

  t.routineLog.clear();
  engine.startRoutine(t, t.countdown(3, 0.25f));
  // No step runs between the two calls, so even a deactivation undone at once ends the routine.
  // The 60 frames that follow last 1 s, past the 0.75 s the countdown would need.
  go.setActive(false);
  go.setActive(true);
  run(60);
  EXPECT_TRUE(t.routineLog.empty()) << "deactivation stops the routine for good";
}

TEST_F(TimeTest, RoutineRunsAtOnceUntilItsFirstWaitThenOncePerFrame) {
  GameObject& go = engine.createObject("timer");
  Timer& t = go.addComponent<Timer>();
  g_frameLog.clear();
  engine.startRoutine(t, t.everyFrame());
  EXPECT_EQ(g_frameLog, (std::vector<std::string>{"f0"}));
  run(2);
  EXPECT_EQ(g_frameLog, (std::vector<std::string>{"f0", "f1", "f2"}));
  engine.destroy(go);
  // The first of these frames still logs f3 and the second logs nothing, so three entries become
  // four.
  run(2);
  EXPECT_EQ(g_frameLog.size(), 4u) << "runs in the frame of the destroy call, then ends with the object";
}

TEST_F(TimeTest, SeededRandomIsRepeatable) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    float x = a.range(-1.0f, 1.0f);
    EXPECT_EQ(x, b.range(-1.0f, 1.0f));
    EXPECT_GE(x, -1.0f);
    EXPECT_LE(x, 1.0f);
    differs |= x != c.range(-1.0f, 1.0f);
    int k = a.range(3, 7);
    // The results are dropped; drawing them keeps all three generators at the same point in their
    // sequences for the next float.
    b.range(3, 7);
    c.range(3, 7);
    EXPECT_GE(k, 3);
    EXPECT_LT(k, 7);
  }
  EXPECT_TRUE(differs);
}
