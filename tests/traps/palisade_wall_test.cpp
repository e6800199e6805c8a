// The palisade wall: the swordsmen's blows on game time, the army paying its way across the
// wall's line, sorting before the 15-unit test, and the unused SwordStopAttack.
#include <climits>

#include "traps/palisade_wall.h"
#include "traps/trap_fixture.h"

namespace army_test {
namespace {

using traps::PalisadeWallController;
using units::FlockUnitState;

// Each test puts an army in front of a wall at this z and steps the engine frame by frame, reading
// the wall's resistance, the leader's state and the soldiers left. The army must exist before it
// is armed or moved, since those helpers go through the fixture's player pointer, and swordsmen
// must be armed before arrive, which starts the attack. From there swordsmen wear the resistance
// down on game time, and what remains is paid in soldiers as they cross the line.
constexpr float kWallZ = 40;

class Palisade : public TrapFixture {
 protected:
  PalisadeWallController& wall(int resistance, int setUpDistance = 20) {
    // The name matters: broken() looks up "PalisadeDust" to tell that the death effect was
    // spawned.
    GameObject& dust = engine.createDetached("PalisadeDust");
    engine.makeTemplate(dust);
    GameObject& go = engine.createObject("Palisade");
    go.transform().setPosition(Vector3(0, 0, kWallZ));
    auto& w = go.addComponent<PalisadeWallController>();
    w.resistance = resistance;
    w.setUpDistance = setUpDistance;
    w.resistanceText = &label(go);
    w.deathEffect = &dust;
    // The fields are set before this frame; after it the label must already show the resistance.
    frames(1);
    return w;
  }
  void swordsmen(int n) {
    // The slots are indexed without a check, so n must not exceed the number of active soldiers.
    const std::vector<int> s = activeSlots(*player);
    for (int i = 0; i < n; ++i) arm(s[static_cast<size_t>(i)], WEAPON::SWORD);
  }
  // The army comes within 15 of the wall.
  void arrive(PalisadeWallController& w) {
    // 40 - 14.5 = 25.5, which leaves the army half a unit inside the 15-unit limit.
    moveArmyTo(kWallZ - 14.5f);
    frames(1);
    ASSERT_TRUE(w.attack);
  }
  // The leader walks on at a steady pace, so the soldiers cross the line row by row.
  void walkOn(int frameCount) {
    // Both speeds are set because standingArmy zeroed both.
    leader().constantForwardSpeed = leader().maxForwardSpeed = 5;
    frames(frameCount);
  }
  bool broken(const PalisadeWallController& w) { return !w.gameObject().activeSelf() && engine.find("PalisadeDust"); }
};

TEST_F(Palisade, EightSwordsmenKnockFivePointsOffATenthOfASecondApartAfterOneSecond) {
  standingArmy(10);
  swordsmen(8);
  PalisadeWallController& w = wall(5);
  EXPECT_EQ(w.resistanceText->text, "5");
  arrive(w);
  // Taken after arrive has run its frame, so times count from the end of the frame in which the
  // attack began.
  const double start = engine.time().gameTime;
  EXPECT_EQ(leader().unitState, FlockUnitState::FIGHTING);
  EXPECT_EQ(w.swordsTargets.size(), 8u);

  std::vector<double> falls;
  double brokenAt = -1;
  int last = w.resistance;
  for (int i = 0; i < 200 && brokenAt < 0; ++i) {
    frames(1);
    // One entry per frame in which the value changed; five entries for five points therefore also
    // show that no two blows shared a frame.
    if (w.resistance != last) falls.push_back(engine.time().gameTime - start);
    last = w.resistance;
    if (!w.gameObject().activeSelf()) brokenAt = engine.time().gameTime - start;
  }
  ASSERT_EQ(falls.size(), 5u);
  // The times are read at frame ends, so each may be off by one frame; the factor 1.01 leaves room
  // for rounding.
  for (size_t k = 0; k < 5; ++k) EXPECT_NEAR(falls[k], 1.0 + 0.1 * static_cast<double>(k), 1.01 * kDt) << "blow " << k;
  EXPECT_NEAR(brokenAt, 1.5, 1.01 * kDt);
  EXPECT_TRUE(broken(w));
  EXPECT_EQ(w.resistanceText->text, "0");
  EXPECT_EQ(leader().unitState, FlockUnitState::WALKING);
  EXPECT_EQ(player->currentActiveChildren, 10);
  for (int k : activeSlots(*player))
    EXPECT_EQ(flockAt(*player, k).targetDifference, flockAt(*player, k).initialTargetDifference);
}

// The sum is 10 - 3 = 7 left on the wall; of 12 soldiers one is felled by the test and seven pay,
// so 12 - 1 - 7 = 4 survive.
TEST_F(Palisade, ThreeSwordsmenLeaveSevenForTheFirstSevenCrossersOfTheLine) {
  standingArmy(12);
  swordsmen(3);
  PalisadeWallController& w = wall(10);
  arrive(w);
  // The first active slot is one that swordsmen() armed, and it falls only after arrive has had
  // the swordsmen sorted.
  flockAt(*player, activeSlots(*player).front()).getDamaged(99);  // a fallen swordsman still counts
  frames(75);  // 1.25 s: the three blows are in, the army still waits out the last 0.1 s
  EXPECT_EQ(w.resistance, 7);
  EXPECT_EQ(leader().unitState, FlockUnitState::FIGHTING);
  // Three blows end at 1.2 s and the wait at 1.3 s, so the checks at 1.25 s and 1.35 s lie on
  // either side of the release.
  frames(6);  // 1.35 s
  EXPECT_EQ(w.resistance, 7);
  EXPECT_EQ(leader().unitState, FlockUnitState::WALKING);
  EXPECT_TRUE(w.crowdPassing);
  EXPECT_EQ(player->currentActiveChildren, 11);

  walkOn(600);
  EXPECT_EQ(player->currentActiveChildren, 4);
  EXPECT_EQ(w.resistance, 0);
  EXPECT_TRUE(broken(w));
  for (int k : activeSlots(*player)) EXPECT_GT(soldierTransform(k)->position().z, kWallZ) << "survivors walked on";
}

TEST_F(Palisade, AnArmyWithoutSwordsmenIsNotHaltedAndPaysTheWholeResistance) {
  standingArmy(15);
  PalisadeWallController& w = wall(10);
  // With nobody to strike, passing begins in the arrival frame itself, and 15 - 10 = 5 soldiers
  // outlive the wall.
  arrive(w);
  EXPECT_EQ(leader().unitState, FlockUnitState::WALKING);
  EXPECT_TRUE(w.crowdPassing);
  walkOn(600);
  EXPECT_EQ(player->currentActiveChildren, 5);
  EXPECT_TRUE(broken(w));
}

TEST_F(Palisade, FourSoldiersAgainstSixAllDieAndTheWallStands) {
  standingArmy(4);
  // Must come before the first death, or the causes checked below would not be kept.
  watchDeaths();
  PalisadeWallController& w = wall(6);
  arrive(w);
  walkOn(600);
  EXPECT_EQ(player->currentActiveChildren, 0);
  EXPECT_EQ(deathCauses(true), std::vector<units::DeathCause>(4, units::DeathCause::palisade));
  // Each death takes one point: 6 - 4 = 2, and the label follows.
  EXPECT_EQ(w.resistance, 2);
  EXPECT_EQ(w.resistanceText->text, "2");
  EXPECT_TRUE(w.gameObject().activeSelf());
}

TEST_F(Palisade, SoldiersCrossingInOneFramePayInTheOrderPassingBegan) {
  standingArmy(5);
  PalisadeWallController& w = wall(3);
  arrive(w);
  const std::vector<int> s = activeSlots(*player);
  // Fatal on a mismatch, because the loop below indexes five entries.
  ASSERT_EQ(w.passingUnits.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(w.passingUnits[i].get(), soldierTransform(s[i]));
  moveArmyTo(kWallZ + 10);  // the whole army is over the line at once
  frames(1);
  // The resistance of 3 takes the first three in passing order; the last two find the wall already
  // paid for.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(alive(s[i]), i >= 3) << "slot " << s[i];
  EXPECT_TRUE(broken(w));
}

TEST_F(Palisade, SwordsmenAreSortedInTimeOnlyWhenSetUpDistanceReachesFifteen) {
  struct Case {
    int setUpDistance;
    bool halted;
  };
  // The army arrives 14.5 away. With 15 or 20 it is already inside setUpDistance, so the swordsmen
  // are sorted before the attack test in the same frame; with 14 the attack starts while the list
  // is still empty, and the army walks on.
  for (const Case c : {Case{20, true}, Case{15, true}, Case{14, false}, Case{5, false}}) {
    SCOPED_TRACE(c.setUpDistance);
    standingArmy(6);
    swordsmen(3);
    PalisadeWallController& w = wall(10, c.setUpDistance);
    arrive(w);
    EXPECT_EQ(leader().unitState, c.halted ? FlockUnitState::FIGHTING : FlockUnitState::WALKING);
    EXPECT_EQ(w.crowdPassing, !c.halted);
    EXPECT_EQ(w.swordsTargets.size(), c.halted ? 3u : 0u);
    // Wall and army both go, so that the next case meets only its own.
    engine.destroyImmediate(w.gameObject());
    engine.destroyImmediate(player->gameObject());
  }
}

TEST_F(Palisade, AWallWithNoResistanceBreaksWhenPassingBeginsKillingNobody) {
  standingArmy(5);
  PalisadeWallController& w = wall(0);
  arrive(w);
  EXPECT_TRUE(broken(w));
  EXPECT_EQ(player->currentActiveChildren, 5);
}

TEST_F(Palisade, SwordStopAttackPaysOneMoreThanTheResistanceAndRemovesTheWall) {
  struct Case {
    int resistance;
    int survivors;
  };
  // With 2, three of five soldiers die and the count ends at -1. A negative count kills nobody and
  // stays as it was. INT32_MAX is the value where adding one would overflow an int; it must still
  // end at -1 with all five dead.
  for (const Case c : {Case{2, 2}, Case{-3, 5}, Case{INT32_MAX, 0}}) {
    SCOPED_TRACE(c.resistance);
    standingArmy(5);
    PalisadeWallController& w = wall(c.resistance);
    w.SwordStopAttack();
    EXPECT_EQ(player->currentActiveChildren, c.survivors);
    EXPECT_EQ(w.resistance, c.resistance < 0 ? c.resistance : -1);
    // The label shows 0 even though the resistance itself is negative by now.
    EXPECT_EQ(w.resistanceText->text, "0");
    frames(1);
    EXPECT_EQ(engine.find("Palisade"), nullptr);
    engine.destroyImmediate(player->gameObject());
  }
}

}  // namespace
}  // namespace army_test
