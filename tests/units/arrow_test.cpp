// The archer's flying arrow and the arrow wall's homing arrow.
#include "units/fight_fixture.h"

namespace army_test {
namespace {

// Checks two arrows that do their harm at different moments. The archer's arrow only shows a shot
// whose damage is already dealt: it flies to a fixed point and returns to its holder. The trap
// arrow follows a soldier's transform and does its harm on reaching it, or vanishes when that
// soldier is out of play. The tests hold soldiers still or move them by hand, so that the arrow's
// own steps decide the outcome.
constexpr float kSixteenth = 0.0625f;

class Arrows : public FightFixture {
 protected:
  // A trap arrow at `from`, fired at `soldier`.
  units::ArrowsDamageController& trapArrow(FlockBase& soldier, const Vector3& from, float speed = 40) {
    // The arrow starts under a parent so that a test can see it detach when it is spent.
    GameObject& store = engine.createObject("ArrowStore");
    GameObject& a = engine.createObject("TrapArrow", &store.transform());
    a.transform().setPosition(from);
    auto& arrow = a.addComponent<units::ArrowsDamageController>();
    arrow.speed = speed;
    arrow.target = &soldier.transform();
    return arrow;
  }
  // Frames until the arrow has gone, at most n.
  void flyOut(units::ArrowsDamageController& arrow, int n = 120) {
    // The limit keeps an arrow that never arrives from hanging the test. At speed 40 a distance of
    // 10 takes about a quarter of a second, far below 120 frames.
    for (int i = 0; i < n && arrow.gameObject().activeSelf(); ++i) frames(1);
  }
};

TEST_F(Arrows, TheArchersArrowLandsOnThePointOfTheShotAndGoesBackToItsHolder) {
  twoArmies(1, 1);
  startFight();
  FlockBase& archer = flockAt(*player, 0);
  FlockBase& target = hold(flockAt(*enemy, 0));
  archer.changeWeapon(WEAPON::BOW_AND_ARROW);
  archer.transform().setPosition(Vector3(0, 0, 5));
  target.transform().setPosition(Vector3(0, 0, 8));
  target.life = 100;
  units::ArrowDamage& shot = giveFlyingArrow(archer, 20);
  platform::Transform& holder = *shot.myParent;
  platform::Transform& flying = shot.transform();

  // Four frames of 0.0625 s add up to exactly 0.25 s, the hit moment of the attack cycle.
  frames(4, kSixteenth);  // the shot
  ASSERT_TRUE(shot.enabled());
  const Vector3 aim = target.transform().position();
  EXPECT_EQ(shot.target, aim);
  EXPECT_EQ(flying.parent(), nullptr);
  EXPECT_EQ(flying.localScale(), Vector3(5, 5, 1));
  EXPECT_FLOAT_EQ(target.life, 99);  // dealt at the shot, not on arrival

  // The opponent runs off; the arrow still flies to where it stood.
  target.transform().setPosition(Vector3(0, 0, 60));
  Vector3 last = flying.position();
  int flightFrames = 0;
  while (shot.enabled() && flightFrames < 60) {
    // The position is taken before each frame because the arrow is already back in its holder once
    // it is disabled. What remains is the last point in flight, at most one step of 20 * 0.0625 =
    // 1.25 from the aim.
    last = flying.position();
    frames(1, kSixteenth);
    ++flightFrames;
  }
  ASSERT_FALSE(shot.enabled());
  EXPECT_LE(Vector3::distance(last, aim), 20 * kSixteenth);  // the final step reached the point
  // More than one frame rules out an arrow that jumps straight to its point.
  EXPECT_GT(flightFrames, 1);
  EXPECT_EQ(flying.parent(), &holder);
  EXPECT_EQ(flying.localPosition(), Vector3::zero());
  EXPECT_EQ(flying.localScale(), Vector3::one());
  EXPECT_EQ(flying.rotation(), platform::Quaternion::identity());
  EXPECT_FLOAT_EQ(target.life, 99);
}

TEST_F(Arrows, TrapArrowsKillAShieldBearerAtTheSecondHitAndAnyOtherAtTheFirst) {
  twoArmies(2, 1);
  FlockBase& shield = hold(flockAt(*player, 0));
  FlockBase& fist = hold(flockAt(*player, 1));
  shield.changeWeapon(WEAPON::SHIELD);

  auto& first = trapArrow(shield, Vector3(0, 1, 10));
  flyOut(first);
  EXPECT_FALSE(first.gameObject().activeSelf());
  // The first hit costs a point of resistance and leaves the soldier in play; the second brings it
  // to 0 and takes the soldier out, so the army's count falls from 2 to 1.
  EXPECT_EQ(shield.obstacleResistance, 1);
  EXPECT_EQ(shield.life, 4);
  EXPECT_TRUE(shield.gameObject().activeSelf());

  auto& second = trapArrow(shield, Vector3(0, 1, 10));
  flyOut(second);
  EXPECT_EQ(shield.obstacleResistance, 0);
  EXPECT_FALSE(shield.gameObject().activeSelf());
  EXPECT_EQ(player->currentActiveChildren, 1);

  auto& third = trapArrow(fist, Vector3(3, 1, 10));
  flyOut(third);
  EXPECT_FALSE(fist.gameObject().activeSelf());
  EXPECT_EQ(player->currentActiveChildren, 0);
}

TEST_F(Arrows, ATrapArrowWhoseSoldierLeftPlayVanishesWithoutHurtingIt) {
  twoArmies(2, 1);
  FlockBase& soldier = hold(flockAt(*player, 1));
  auto& arrow = trapArrow(soldier, Vector3(0, 1, 30), 10);
  // At speed 10 two frames cover only a fraction of the distance, so the arrow is still in flight
  // when its soldier is removed.
  frames(2);
  ASSERT_TRUE(arrow.gameObject().activeSelf());
  player->RemoveArmy(1);
  const float life = soldier.life;
  frames(1);
  EXPECT_FALSE(arrow.gameObject().activeSelf());
  EXPECT_EQ(soldier.life, life);
  EXPECT_EQ(player->currentActiveChildren, 1);
  // Placed again, the soldier is not hit by the old arrow either.
  player->AddArmy(1, WEAPON::FIST);
  frames(60);
  EXPECT_TRUE(soldier.gameObject().activeSelf());
}

TEST_F(Arrows, ATrapArrowWithoutATargetVanishesInItsFirstFrameAndLeavesItsStore) {
  twoArmies(1, 1);
  auto& arrow = trapArrow(flockAt(*player, 0), Vector3(0, 1, 10));
  arrow.target = nullptr;
  frames(1);
  EXPECT_FALSE(arrow.gameObject().activeSelf());
  EXPECT_EQ(arrow.transform().parent(), nullptr);
}

TEST_F(Arrows, ASoldierRunningFasterThanTheArrowIsNeverHit) {
  twoArmies(1, 1);
  FlockBase& soldier = hold(flockAt(*player, 0));
  // The arrow starts 5 behind at speed 3 while the soldier runs at 6, so over two seconds the gap
  // grows to about 11. The arrow keeps chasing and stays active.
  auto& arrow = trapArrow(soldier, soldier.transform().position() - Vector3(0, 0, 5), 3);
  for (int i = 0; i < 120; ++i) {
    soldier.transform().translate(Vector3(0, 0, 6 * kDt));
    frames(1);
  }
  EXPECT_TRUE(arrow.gameObject().activeSelf());
  EXPECT_TRUE(soldier.gameObject().activeSelf());
  EXPECT_EQ(soldier.life, soldier.curLife);
}

}  // namespace
}  // namespace army_test
