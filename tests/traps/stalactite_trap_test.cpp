// The stalactite trap: archers shooting stalactites harmless, the two groups falling by distance,
// and the kill count of its volume.
#include "traps/stalactite_trap.h"
#include "traps/trap_fixture.h"

namespace army_test {
namespace {

using traps::StalactiteTrap;

// These tests set up a trap over an army, move the army to a chosen distance and check which
// stalactites drop, what the label says and how many soldiers the volume kills. Two numbers are
// followed separately: the stalactites still dangerous, shown on the label, and arrowsAmount, the
// kills left. Archers lower both, while kills lower only the second. The army and its archers must
// be ready before it is moved into range, and coverArmy needs a trap made first, because trap()
// sets the volume it enlarges.
class Stalactites : public TrapFixture {
 protected:
  // A trap at z = 50 with `count` stalactites 8 units up, its label and a small trigger volume.
  StalactiteTrap& trap(int count, int kills, int setUpDistance = 20) {
    GameObject& go = engine.createObject("StalactiteTrap");
    go.transform().setPosition(Vector3(0, 0, 50));
    volume = &trigger(go, Vector3(1, 1, 1));
    GameObject& cluster = engine.createObject("Cluster", &go.transform());
    // Eight of them hang at x = -4 to 3; their height of 8 is what the fall checks start from.
    for (int i = 0; i < count; ++i)
      engine.createObject("Stalactite", &cluster.transform())
          .transform()
          .setLocalPosition(Vector3(static_cast<float>(i) - 4, 8, 0));
    auto& t = go.addComponent<StalactiteTrap>();
    t.arrowsAmount = kills;
    t.setUpDistance = setUpDistance;
    t.StalactitesTransform = &cluster.transform();
    t.arrowsAmountTxt = &label(go);
    frames(1);
    return t;
  }
  void archers(int n) {
    // Every second active soldier gets a bow, so archers are mixed with others; n archers need at
    // least 2n - 1 soldiers.
    const std::vector<int> s = activeSlots(*player);
    for (int i = 0; i < n; ++i) arm(s[static_cast<size_t>(2 * i)], WEAPON::BOW_AND_ARROW);
  }
  static float heightOf(const platform::Ref<platform::Transform>& t) { return t->position().y; }
  // The trap's volume grows over the whole army: every soldier enters it in the next physics step.
  void coverArmy() {
    // Centred on the trap at z = 50, a depth of 200 reaches from -50 to 150 and so takes in an
    // army at 35.
    volume->size = Vector3(100, 50, 200);
    frames(1);
  }

  // Not owned; it points into the trap made last and is null until trap() has run.
  platform::Collider* volume = nullptr;
};

TEST_F(Stalactites, FiveArchersUnderEightStalactitesLeaveThreeDangerousAndThreeKills) {
  standingArmy(12);
  watchDeaths();
  archers(5);
  StalactiteTrap& t = trap(8, 8);
  EXPECT_EQ(t.arrowsAmountTxt->text, "8");
  // A copy, because shot stalactites leave the trap's own list; it keeps the starting order for
  // the checks below.
  std::vector<platform::Ref<platform::Transform>> all = t.stalactiteTransforms;

  moveArmyTo(35);  // 15 away: the archers shoot; the shot ones fall, the others hang on
  frames(1);
  EXPECT_EQ(t.arrowsAmountTxt->text, "3");
  EXPECT_EQ(t.arrowsAmount, 3);
  ASSERT_EQ(t.stalactiteNoDamage.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(t.stalactiteNoDamage[i], all[i]) << "the first ones go first";
  frames(9);
  // One frame and nine more make ten: 8 - 18 * 10 / 60 = 5 for the five shot ones. The other three
  // stay at 8, as an army 15 away is too far to bring them down.
  for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(heightOf(all[i]), i < 5 ? 8 - 18 * 10 * kDt : 8, 1e-4f) << i;

  coverArmy();  // the stalactites need not have fallen for the volume to kill
  // Eight kills less five archers leaves three, so 12 - 3 = 9 soldiers remain.
  EXPECT_EQ(player->currentActiveChildren, 9);
  EXPECT_EQ(deathCauses(true), std::vector<units::DeathCause>(3, units::DeathCause::stalactite));
  EXPECT_EQ(t.arrowsAmount, 0);
  EXPECT_EQ(t.arrowsAmountTxt->text, "3") << "kills do not change the label";
}

// Six archers find only four stalactites, so four shots count: the kills go from 13 to 9, not to
// 7.
TEST_F(Stalactites, ArchersBeyondTheStalactitesChangeNothing) {
  standingArmy(12);
  archers(6);
  StalactiteTrap& t = trap(4, 13);
  moveArmyTo(35);
  frames(1);
  EXPECT_EQ(t.stalactiteNoDamage.size(), 4u);
  EXPECT_TRUE(t.stalactiteTransforms.empty());
  EXPECT_EQ(t.arrowsAmountTxt->text, "0");
  EXPECT_EQ(t.arrowsAmount, 9);
}

TEST_F(Stalactites, ACountUsedUpByArchersKillsNobody) {
  standingArmy(10);
  archers(5);
  StalactiteTrap& t = trap(8, 3);
  moveArmyTo(35);
  frames(1);
  // 3 - 5 = -2: the count may go below zero, and a negative count must kill as little as zero
  // does.
  EXPECT_EQ(t.arrowsAmount, -2);
  coverArmy();
  EXPECT_EQ(player->currentActiveChildren, 10);
}

TEST_F(Stalactites, TheDangerousOnesFallOnlyWhileTheArmyIsWithinTen) {
  standingArmy(3);
  StalactiteTrap& t = trap(3, 13);
  const auto& s = t.stalactiteTransforms;
  moveArmyTo(41);  // 9 away
  frames(30);
  // 30 frames are half a second, so the fall is 9 units and ends at -1; the height is not held at
  // the ground.
  EXPECT_NEAR(heightOf(s[0]), 8 - 18 * 30 * kDt, 1e-4f);
  moveArmyTo(20);  // 30 away
  frames(30);
  // Out of range the fall stops where it was, without a reset to 8.
  EXPECT_NEAR(heightOf(s[0]), 8 - 18 * 30 * kDt, 1e-4f);
  EXPECT_EQ(t.arrowsAmountTxt->text, "3");
}

TEST_F(Stalactites, OnlyPlayerSoldiersDieAndOnlyWhileTheTrapCanKill) {
  standingArmy(2);
  CrowdPositioner& enemies = army({.aliveStart = 1, .position = Vector3(0, 0, 200), .name = "EnemyFlock", .soldierTag = "Enemy"});
  frames(1);
  struct Case {
    const char* what;
    bool enemy;
    bool touched;
    int count;
    bool dies;
  };
  const Case cases[] = {
      {"a player soldier", false, false, 1, true},
      {"an enemy soldier", true, false, 5, false},
      {"a trap that has touched a player", false, true, 5, false},
      {"a used-up count", false, false, 0, false},
  };
  StalactiteTrap& t = trap(2, 0);
  // One trap serves all the cases, so each sets the flag and the count afresh.
  for (const Case& c : cases) {
    CrowdPositioner& side = c.enemy ? enemies : *player;
    // Read again in each case, since the first one kills a player soldier and the later ones need
    // a living one.
    const int slot = activeSlots(side).front();
    FlockBase& soldier = flockAt(side, slot);
    t.hasTouchedAPlayer = c.touched;
    t.arrowsAmount = c.count;
    // The handler is called directly, so the outcome depends on the tag, flag and count alone and
    // not on physics.
    t.onTriggerEntry(*soldier.gameObject().getComponent<platform::Collider>());
    EXPECT_EQ(!soldier.gameObject().activeSelf(), c.dies) << c.what;
    EXPECT_EQ(t.arrowsAmount, c.dies ? c.count - 1 : c.count) << c.what;
  }
}

}  // namespace
}  // namespace army_test
