// The level-complete trigger and panel: freezing, the bar on unscaled time, the coins, the order
// of levels with the report, the manager kept across loads, and the watch on the sectioned ram.
#include <climits>

#include "finale/tower/tower_top_end.h"
#include "level_flow_fixture.h"

namespace ui_test {
namespace {

// Drives the end of a level from outside and reads the result off the panel, the game clock, the
// HUD and the recorded analytics events. A test picks its level parts, loads a level, then enters
// the trigger with a soldier's collider or presses the button by direct call, and steps frames to
// let the bar, the watch on the ram or a requested load act. The parts are read when the loader
// builds a level, so a change to them has to come before loadAndStart. Every load builds new
// objects, which is why the trigger is looked up afresh in each helper and no reference to it is
// carried over a load.
class Panel : public LevelFlowFixture {
 protected:
  void SetUp() override {
    LevelFlowFixture::SetUp();
    parts.panel = true;
    parts.manager = true;
  }
  // The top edge rises evenly with the percentage: -257 at 0%, -192.75 at 25% and -128.5 at 50%,
  // which is 2.57 units for each percent.
  float barTop() const { return trigger().fillTransform->offsetMax.y; }
  const std::string& shown() const { return trigger().percentageText->text; }
};

TEST_F(Panel, CompletionFreezesTheGameAndShowsThePanel) {
  loadAndStart(1);
  ui::NextLevel& next = trigger();
  EXPECT_FALSE(next.endLevelPanel->activeSelf());
  // Build indices count from 0 and shown numbers from 1, so for index 1 the value 2 is both the
  // index to load next and the number on the panel.
  EXPECT_EQ(next.nextLevel, 2);
  EXPECT_EQ(next.level->text, "Level 2") << "the same number as the HUD's";
  for (int i = 0; i < 12; ++i) hud().addCoin();

  next.onTriggerEntry(playerSoldier(0));
  EXPECT_TRUE(next.hasCollided);
  EXPECT_EQ(engine.time().timeScale, 0.0f);
  EXPECT_TRUE(next.endLevelPanel->activeSelf());
  EXPECT_EQ(next.coinsText->text, "12");
  auto* burst = engine.find("Main Camera/Celebration")->getComponent<platform::ParticleEffect>();
  EXPECT_EQ(burst->playCount(), 1);

  // A second soldier changes nothing, not even after more coins.
  hud().addCoin();
  frames(30);
  const float filled = next.filledPercentage;
  next.onTriggerEntry(playerSoldier(1));
  // The HUD holds 13 coins by now, so a text still at 12 shows that the second entry did not copy
  // the count again.
  EXPECT_EQ(next.coinsText->text, "12");
  EXPECT_EQ(burst->playCount(), 1);
  EXPECT_EQ(next.filledPercentage, filled);
}

TEST_F(Panel, TheBarWaitsASecondThenFillsForTwoOnUnscaledTime) {
  loadAndStart(0);
  trigger().onTriggerEntry(playerSoldier());
  ASSERT_EQ(engine.time().timeScale, 0.0f);
  // Sixty frames make a second. Frame 120 is one second into the two-second fill from 0 to 50%,
  // hence 25%. Frames 60 to 119 and 121 to 181 go unchecked, which leaves room for rounding in the
  // summed frame times at both ends of the fill. With the time scale at 0, a bar driven by game
  // time would stay at 0% throughout.
  for (int frame = 1; frame <= 240; ++frame) {
    frames(1);
    SCOPED_TRACE(frame);
    if (frame < 60) {
      ASSERT_EQ(barTop(), -257.0f);
      ASSERT_EQ(shown(), "0%");
    } else if (frame == 120) {
      EXPECT_NEAR(barTop(), -192.75f, 0.1f);  // half way: 25 %
      EXPECT_EQ(shown(), "25%");
    } else if (frame > 181) {
      ASSERT_EQ(barTop(), -128.5f);
      ASSERT_EQ(shown(), "50%");
    }
  }
  EXPECT_EQ(trigger().fillTransform->offsetMax.x, 0.0f);
}

TEST_F(Panel, PercentagesHalfWayRoundToEven) {
  struct Case {
    int from, to;
    const char* text;
  };
  // At t = 0.5 the first case gives 20 + 5 * 0.5 = 22.5, shown as 22, and the second gives 23.5,
  // shown as 24. Rounding halves upwards would show 23 for the first and 1% for {0, 1}. The last
  // case runs downwards, from 100 to 0.
  const std::vector<Case> cases = {{20, 25, "22%"}, {20, 27, "24%"}, {0, 100, "50%"}, {0, 1, "0%"}, {0, 3, "2%"}, {100, 0, "50%"}};
  loadAndStart(0);
  ui::NextLevel& next = trigger();
  next.onTriggerEntry(playerSoldier());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    next.initialPercentage = c.from;
    next.FinalPercentage = c.to;
    next.filledPercentage = 0.5f;
    frames(1, 0.0f);  // a frame of no time: t stays at 0.5
    EXPECT_EQ(shown(), c.text);
  }
}

TEST_F(Panel, TheButtonReportsTheLevelAndLoadsTheNextAfterTheLastTheFirst) {
  struct Case {
    int completed, loaded;
  };
  // The build list has five levels, so completing index 4 wraps round to index 0.
  for (const Case& c : std::vector<Case>{{0, 1}, {2, 3}, {3, 4}, {4, 0}}) {
    SCOPED_TRACE(c.completed);
    // The client outlives the loads, so events of the previous case would otherwise be counted in
    // this one.
    analytics->events.clear();
    loadAndStart(c.completed);
    trigger().onTriggerEntry(playerSoldier());
    trigger().GoToNextLevel();
    trigger().GoToNextLevel();  // pressed twice before the load: one report
    // The load happens at the end of the first frame; the second is the new level's own first
    // frame.
    frames(2);
    EXPECT_EQ(engine.currentBuildIndex(), c.loaded);
    ASSERT_EQ(analytics->events.size(), 1u);
    EXPECT_EQ(analytics->events[0].status, platform::ProgressionStatus::Complete);
    // The report carries the build index counted from 0: completing the level shown as "Level 1"
    // sends "Level: 0".
    EXPECT_EQ(analytics->events[0].text, "Level: " + std::to_string(c.completed));
    EXPECT_EQ(engine.time().timeScale, 0.0f) << "frozen until the new level's first touch";
  }
}

TEST_F(Panel, OneManagerLivesAcrossLoadsAndStartsTheClientOnce) {
  loadAndStart(0);
  // A Ref reads as empty once its object is destroyed, so the comparisons in the loop also fail if
  // the first manager goes away with its level.
  platform::Ref<ui::Manager> first = ui::Manager::instance;
  ASSERT_TRUE(first);
  // Each load builds another manager object, and the duplicate has to be gone again after the
  // first frames. The repeated 0 covers reloading the same level.
  for (int index : {1, 2, 0, 0}) {
    SCOPED_TRACE(index);
    loadAndStart(index);
    EXPECT_EQ(ui::Manager::instance.get(), first.get());
    EXPECT_EQ(engine.findObjectsOfType<ui::Manager>().size(), 1u);
  }
  EXPECT_EQ(analytics->initializations, 1);
  trigger().GoToNextLevel();
  frames(1);
  ASSERT_EQ(analytics->events.size(), 1u) << "reported by the one manager";
}

TEST_F(Panel, WithoutAManagerTheButtonStillMovesOn) {
  parts.manager = false;
  loadAndStart(3);
  trigger().GoToNextLevel();
  frames(1);
  EXPECT_EQ(engine.currentBuildIndex(), 4);
  EXPECT_TRUE(analytics->events.empty());
}

TEST_F(Panel, InASectionedRamLevelTheTriggerWatchesTheRam) {
  parts.assemblyPoint = true;
  struct Case {
    int sections;
    bool active;
    float zAfterThreeFrames;
  };
  // With no sections left the trigger ends 15 nearer, at z 285. With 12 it stays where it was put,
  // and at 30 or 31 it switches itself off without moving.
  for (const Case& c : std::vector<Case>{{0, true, 285.0f}, {-2, true, 285.0f}, {12, true, 300.0f},
                                         {30, false, 300.0f}, {31, false, 300.0f}}) {
    SCOPED_TRACE(c.sections);
    loadAndStart(0);
    ASSERT_TRUE(finale::GoToAriete::instance);
    finale::GoToAriete::instance->arieteCont = c.sections;
    // Starting off the centre line, at x 4 and y 1, makes the return to 0 on both axes visible.
    trigger().transform().setLocalPosition(Vector3(4, 1, 300));
    frames(3);
    EXPECT_EQ(trigger().gameObject().activeSelf(), c.active);
    EXPECT_EQ(trigger().transform().localPosition().z, c.zAfterThreeFrames);
    if (c.sections <= 0) {
      EXPECT_EQ(trigger().transform().localPosition(), Vector3(0, 0, 285)) << "back on the centre line";
    }
  }
}

TEST_F(Panel, ATowerTopEndingFillsThePanelAndFreezesTheGameAsTheTriggerDoes) {
  // The tower ends a level whose trigger waits far away, whose trigger a carried ram sent away
  // (inactive), or whose trigger a full ram made deactivate itself: the 75th arrival on the top
  // completes the level through the trigger all the same.
  struct Case {
    const char* what;
    bool assemblyPoint;
    bool triggerActive;
  };
  const Case cases[] = {{"trigger waiting", false, true}, {"trigger sent away", false, false}, {"full ram", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    parts.assemblyPoint = c.assemblyPoint;
    loadAndStart(2);
    if (c.assemblyPoint) {
      finale::GoToAriete::instance->arieteCont = ui::NextLevel::kFullRam;
      frames(1);
      ASSERT_FALSE(trigger().gameObject().activeSelf());
    }
    if (!c.triggerActive) trigger().gameObject().setActive(false);
    for (int i = 0; i < 16; ++i) hud().addCoin();
    auto& top = engine.createObject("Top").addComponent<finale::TowerTopEnd>();
    top.panel = trigger().endLevelPanel;
    engine.time().timeScale = 1;  // the game running (the frozen first frames are behind)
    frames(1);
    // Setting the count one short makes the single entry below the 75th arrival.
    top.topPositionsID = finale::TowerTopEnd::kArrivalsForPanel - 1;
    top.onTriggerEntry(playerSoldier(0));
    EXPECT_TRUE(top.panel->activeInHierarchy());
    EXPECT_TRUE(trigger().hasCollided);
    EXPECT_EQ(trigger().coinsText->text, "16");
    EXPECT_EQ(engine.time().timeScale, 0.0f);
    frames(200);
    // In the third case the ram is still full, yet the completed trigger must stay active. The 200
    // frames outlast the wait and the fill, about 180 together.
    EXPECT_TRUE(trigger().gameObject().activeSelf());
    EXPECT_EQ(shown(), "50%");
    EXPECT_EQ(barTop(), -128.5f);
    // The 76th arrival and the climb's end change nothing more.
    hud().addCoin();
    top.onTriggerEntry(playerSoldier(1));
    top.ShowPanel();
    // The HUD stands at 17 coins here, so 16 proves that neither the extra arrival nor ShowPanel
    // completed the level a second time.
    EXPECT_EQ(trigger().coinsText->text, "16");
  }
}

TEST_F(Panel, WithoutAnAssemblyPointTheTriggerStaysPut) {
  loadAndStart(0);
  frames(5);
  EXPECT_EQ(trigger().transform().localPosition(), Vector3(0, 0, 300));
  EXPECT_TRUE(trigger().gameObject().activeSelf());
}

}  // namespace
}  // namespace ui_test
