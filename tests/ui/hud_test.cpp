// The HUD: the level's number, losing at an empty army, restarting, and the menu's level choice.
#include "level_flow_fixture.h"

namespace ui_test {
namespace {

using Hud = LevelFlowFixture;

TEST_F(Hud, ShowsTheLevelNumberAndNoCoins) {
  for (int index : {0, 4}) {
    SCOPED_TRACE(index);
    loadAndStart(index);
    EXPECT_EQ(hud().level, index + 1);
    EXPECT_EQ(hud().txtLevel->text, "Level " + std::to_string(index + 1));
    EXPECT_EQ(hud().txtCoin->text, "0");
    EXPECT_EQ(hud()._cpScript.get(), &playerArmy());
  }
}

TEST_F(Hud, AnEmptyOrOverdrawnArmyLosesAndFreezesTheGame) {
  for (int count : {0, -1, -40}) {
    SCOPED_TRACE(count);
    loadAndStart(0);
    frames(2);
    ASSERT_FALSE(hud().losePanel->activeSelf());
    ASSERT_EQ(engine.time().timeScale, 1.0f);
    playerArmy().currentActiveChildren = count;
    frames(1);
    EXPECT_TRUE(hud().losePanel->activeSelf());
    EXPECT_EQ(engine.time().timeScale, 0.0f);
    const double frozenAt = engine.time().gameTime;
    frames(5);
    EXPECT_EQ(engine.time().gameTime, frozenAt) << "the whole level stands still";
    // Nothing but a load takes the panel away, not even soldiers coming back.
    playerArmy().currentActiveChildren = 5;
    engine.time().timeScale = 1;
    frames(1);
    EXPECT_TRUE(hud().losePanel->activeSelf());
  }
}

TEST_F(Hud, TheLastSoldierDyingLosesWithinAFrame) {
  parts.soldiers = 1;
  loadAndStart(0);
  playerArmy().RemoveArmy(0);
  EXPECT_EQ(playerArmy().currentActiveChildren, 0);
  frames(1);
  EXPECT_TRUE(hud().losePanel->activeSelf());
  EXPECT_EQ(engine.time().timeScale, 0.0f);
}

TEST_F(Hud, ACountEmptiedAndRefilledBetweenItsFramesIsNoLoss) {
  // The carried ram's end trigger takes the last soldier and hands the count back within one
  // physics report; the HUD reads the count only in its own step.
  loadAndStart(0);
  playerArmy().currentActiveChildren = 0;
  playerArmy().currentActiveChildren = 12;
  frames(3);
  EXPECT_FALSE(hud().losePanel->activeSelf());
  EXPECT_EQ(engine.time().timeScale, 1.0f);
}

TEST_F(Hud, RestartAfterALossIsFrozenWithTheCoinsGone) {
  parts.leader = true;
  loadAndStart(2);
  ASSERT_EQ(engine.time().timeScale, 0.0f) << "every level waits for its first touch";
  engine.time().timeScale = 1;
  for (int i = 0; i < 3; ++i) hud().addCoin();
  EXPECT_EQ(hud().txtCoin->text, "3");
  playerArmy().currentActiveChildren = 0;
  frames(1);
  ASSERT_TRUE(hud().losePanel->activeSelf());

  platform::Ref<ui::CanvasController> before = &hud();
  hud().RestartLevel();
  frames(2);
  EXPECT_EQ(loads, (std::vector<int>{2, 2}));
  EXPECT_FALSE(before) << "the old HUD went with its level";
  EXPECT_EQ(hud().coinAmount, 0);
  EXPECT_EQ(hud().txtCoin->text, "0");
  EXPECT_FALSE(hud().losePanel->activeSelf());
  const double startedAt = engine.time().gameTime;
  frames(10);
  EXPECT_EQ(engine.time().timeScale, 0.0f);
  EXPECT_EQ(engine.time().gameTime, startedAt) << "the reloaded level stands still until touched";
}

TEST_F(Hud, ALevelLoadedAfterPlayStartsWithFullSizeSoldiers) {
  // Game time runs on across loads: the reloaded level's starting army is placed full size all
  // the same, and only soldiers added after its own first second grow in.
  loadAndStart(0);
  engine.time().timeScale = 1;
  frames(180);
  ASSERT_GT(engine.time().gameTime, 1.5);
  hud().RestartLevel();
  frames(2);
  ASSERT_EQ(loads, (std::vector<int>{0, 0}));
  for (const auto& soldier : playerArmy().children) {
    if (soldier && soldier->activeSelf()) {
      EXPECT_EQ(soldier->transform().localScale(), Vector3::one()) << soldier->path();
    }
  }
  engine.time().timeScale = 1;
  for (int i = 0; i < 600 && engine.time().sinceLevelLoad() <= 1.1; ++i) frames(1);
  playerArmy().AddArmy(1, feature_gate::WEAPON::FIST);
  int small = 0;
  for (const auto& soldier : playerArmy().children)
    if (soldier && soldier->activeSelf() && soldier->transform().localScale().x < 0.2f) ++small;
  EXPECT_EQ(small, 1);
}

TEST_F(Hud, PlayGameLoadsByTheNumberThePlayerSees) {
  struct Case {
    int id;
    int loaded;  // -1: nothing happens
  };
  const std::vector<Case> cases = {{3, 2}, {1, 0}, {5, 4}, {0, -1}, {-7, -1}, {INT32_MIN, -1}, {6, -1}, {INT32_MAX, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    loadAndStart(1);
    loads.clear();
    GameObject& menu = engine.createObject("Menu");
    menu.addComponent<ui::CanvasManager>().PlayGame(c.id);
    frames(1);
    if (c.loaded < 0) {
      EXPECT_TRUE(loads.empty());
      EXPECT_EQ(engine.currentBuildIndex(), 1);
      EXPECT_NE(engine.find("Menu"), nullptr) << "the running level stays";
    } else {
      EXPECT_EQ(loads, std::vector<int>{c.loaded});
      EXPECT_EQ(engine.currentBuildIndex(), c.loaded);
    }
  }
}

}  // namespace
}  // namespace ui_test
