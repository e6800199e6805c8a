// State that belongs to one engine: a second engine (a scratch engine, as validation makes) has
// its own, and leaves the first one's as it was.
#include <gtest/gtest.h>

#include <memory>

#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/registry.h"

using namespace platform;

namespace {

struct Keeper : Component {
  PHALANX_COMPONENT(Keeper)
  static inline Ref<Keeper> instance;
  static inline int count = 0;  // kept across level loads
};

void registerKeeper() {
  static bool done = false;
  if (done) return;
  done = true;
  registry().add<Keeper>("StateKeeper").staticField("instance", &Keeper::instance).staticField("count", &Keeper::count, false);
}

}  // namespace

TEST(EngineState, AScratchEngineHasItsOwnClassFieldsAndAnalyticsAndLeavesTheGamesAlone) {
  registerKeeper();
  Engine game;
  Keeper& keeper = game.createObject("Keeper").addComponent<Keeper>();
  Keeper::instance = &keeper;
  Keeper::count = 5;
  game.analytics().sendProgressionEvent(ProgressionStatus::Start, "Level: 1");
  {
    Engine scratch;
    EXPECT_FALSE(Keeper::instance) << "class fields start afresh in a new engine";
    EXPECT_EQ(Keeper::count, 0);
    EXPECT_TRUE(analytics().sentEvents().empty()) << "the scratch engine's own client";
    Keeper::count = 9;
    analytics().sendProgressionEvent(ProgressionStatus::Fail, "scratch");
  }
  EXPECT_EQ(Keeper::instance.get(), &keeper);
  EXPECT_EQ(Keeper::count, 5);
  ASSERT_EQ(analytics().sentEvents().size(), 1u);
  EXPECT_EQ(analytics().sentEvents()[0].text, "Level: 1");
  // A level load still resets what is reset at loads, and only that.
  game.levelLoader = [](Engine&, int) {};
  game.buildList() = {"only"};
  game.loadLevel(0);
  game.performPendingLoad();
  EXPECT_FALSE(Keeper::instance);
  EXPECT_EQ(Keeper::count, 5);
}

TEST(EngineState, ALevelStartedPausedHasNoFrameTimeFromItsFirstFrame) {
  Engine engine;
  engine.step(1.0f / 60);
  const double before = engine.time().gameTime;
  engine.startPaused();
  engine.step(1.0f / 60);
  EXPECT_EQ(engine.time().frameTime, 0.0f);
  EXPECT_EQ(engine.time().gameTime, before) << "no time taken back: none was given";
  EXPECT_GT(engine.time().unscaledTime, before);
  engine.time().timeScale = 1;
  engine.step(1.0f / 60);
  EXPECT_EQ(engine.time().frameTime, 1.0f / 60);
}
