// A soldier's set-up and activation, the walking step with its wiggle and facing, growing in,
// and falling off the track.
#include <cmath>

#include "support/army_fixture.h"

namespace army_test {
namespace {

// Steps real armies frame by frame and compares soldiers with positions, speeds and directions
// worked out by hand. A soldier is first set up on its slot, then walks towards that slot plus a
// small circular wiggle, turns to its motion or to a resting direction, and falls when nothing is
// beneath it. Tests that are not about falling mostly lay ground() first, since otherwise the
// soldier would drop. Many run a frame before touching a soldier, so that set-up has filled in its
// target and slot offset.
constexpr float kTwoPi = 6.2831855f;

class Motion : public ArmyFixture {
 protected:
  // Where the wiggle puts the slot in the frame after dancingDelay = d.
  static Vector3 wiggle(const Vector3& slot, float d) {
    // The frame advances dancingDelay before using it, hence the added kDt. For d = 0.3 the phase
    // is 114 degrees, which shifts the slot by about +0.23 in x and -0.08 in z.
    const float phase = kTwoPi * (d + kDt);
    return Vector3(slot.x + 0.25f * std::sin(phase), slot.y, slot.z + 0.2f * std::cos(phase));
  }
  static void expectFacing(const platform::Transform& t, Vector3 forward) {
    const Vector3 f = t.forward();
    // Normalised here so that callers can pass plain directions such as (1, 0, 1).
    forward = forward.normalized();
    EXPECT_NEAR(f.x, forward.x, 1e-4f);
    EXPECT_NEAR(f.y, forward.y, 1e-4f);
    EXPECT_NEAR(f.z, forward.z, 1e-4f);
  }
};

TEST_F(Motion, SetUpTakesTheSlotWhereTheSoldierStands) {
  ground();
  CrowdPositioner& cp = army({.position = Vector3(1, 0, 4)});
  frames(1);
  FlockBase& f = flockAt(cp, 13);  // not in play yet
  EXPECT_EQ(f.target.get(), nullptr);
  FlockBase& s = flockAt(cp, 9);
  EXPECT_EQ(s.target.get(), &cp.transform());
  // An offset from the army, not a place in the world: the army stands at (1, 0, 4), so a world
  // position would not match.
  EXPECT_EQ(s.targetDifference, cp.positions[9]);
  EXPECT_EQ(s.initialTargetDifference, cp.positions[9]);
  EXPECT_EQ(s.crowdPositioner.get(), &cp);
  EXPECT_TRUE(s.isPlayer);
  EXPECT_GE(s.dancingDelay, 0.0f);
  // The upper limit leaves room for the one frame that has already advanced the value.
  EXPECT_LE(s.dancingDelay, kTwoPi + kDt);
  EXPECT_EQ(s.animator->currentState(), "CharacterIdle");
  const float speed = s.animator->getFloat("AnimationVelocity");
  EXPECT_GE(speed, 2.0f);
  EXPECT_LE(speed, 4.0f);
  EXPECT_EQ(s.rg.get(), s.gameObject().getComponent<platform::RigidBody>());
}

TEST_F(Motion, ActivationPutsAReusedSoldierOnItsSlotWithItsArrowAtRest) {
  ground();
  CrowdPositioner& cp = army({});
  frames(2);
  FlockBase& f = flockAt(cp, 4);
  cp.RemoveArmy(4);
  // The army moves on while the soldier is out, so returning it to the place it left would fail.
  cp.transform().setPosition(Vector3(0, 0, 20));
  f.arrow->setLocalPosition(Vector3(0, 1, 1));
  f.life = 0.5f;
  // The freed slot 4 is used again, so f is the soldier that comes back. No frame runs before the
  // checks: AddArmy itself must reset position, arrow and life.
  cp.AddArmy(1, WEAPON::FIST);
  EXPECT_EQ(f.transform().position(), Vector3(0, 0, 20) + cp.positions[4]);
  EXPECT_EQ(f.arrow->localPosition(), FlockBase::kArrowRest);
  EXPECT_EQ(f.life, f.initialLife);
}

TEST_F(Motion, ASoldierOnItsWigglingSlotTakesNoStepAndFacesAhead) {
  ground();
  CrowdPositioner& cp = army({.aliveStart = 1});
  frames(1);
  FlockBase& f = flockAt(cp, 0);
  f.dancingDelay = 0.3f;
  // Worked out before the frame for the delay just set, so the soldier already stands where the
  // frame will want it.
  const Vector3 spot = wiggle(cp.transform().position() + f.targetDifference, 0.3f);
  f.transform().setPosition(spot);
  frames(1);
  EXPECT_EQ(f.transform().position(), spot);
  expectFacing(f.transform(), Vector3(0, 0, 1));
}

TEST_F(Motion, AFarSoldierClosesOnBothAxesAtOnceAndTurnsToItsMotion) {
  ground();
  CrowdPositioner& cp = army({.aliveStart = 1});
  frames(1);
  FlockBase& f = flockAt(cp, 0);
  f.transform().setPosition(Vector3(-5, 0, -5));
  frames(1);
  const Vector3 p = f.transform().position();
  // Each axis closes at 8 units per second on its own, about 0.133 a frame, so a diagonal step is
  // longer, about 0.189.
  EXPECT_FLOAT_EQ(p.x, -5 + 8 * kDt);
  EXPECT_FLOAT_EQ(p.z, -5 + 8 * kDt);
  EXPECT_GT(Vector3::distance(p, Vector3(-5, 0, -5)), 0.1f);
  expectFacing(f.transform(), Vector3(1, 0, 1));  // more than one unit off: fully along the motion
  EXPECT_EQ(f.rg->constraints, platform::RigidBodyConstraints::freezeRotation);
  // The step goes straight into the position; the body carries no velocity from it.
  EXPECT_EQ(f.rg->velocity, Vector3::zero());
}

TEST_F(Motion, ASlotOutsideTheLaneBandIsNeverReached) {
  ground();
  CrowdPositioner& cp = army({.aliveStart = 1});
  frames(1);
  FlockBase& f = flockAt(cp, 0);
  f.targetDifference = Vector3(20, 0, 0);
  // At 8 units per second four seconds allow 32 units, so the soldier stops at 12 because of the
  // band and not for lack of time.
  frames(60 * 4);
  EXPECT_EQ(f.transform().position().x, 12.0f);
  cp.LerpXMovementCenter = -3;
  cp.xMovementCenter = -3;
  f.targetDifference = Vector3(-30, 0, 0);
  frames(60 * 6);
  // The band reaches 12 to either side of its centre: -3 - 12 = -15. The way from 12 is 27 units,
  // and six seconds allow 48.
  EXPECT_EQ(f.transform().position().x, -15.0f);
}

TEST_F(Motion, RestingFacingLeansWithTheJoystickForPlayersAndFacesThePlayerForEnemies) {
  ground();
  CrowdPositioner& foe = army({.aliveStart = 1, .position = Vector3(0, 0, 30), .name = "Foe", .soldierTag = "Enemy"});
  CrowdPositioner& cp = army({.aliveStart = 1, .leader = true});
  auto* tm = cp.gameObject().getComponent<TargetMovement>();
  tm->setEnabled(false);  // holds its value instead of reading the joystick
  tm->joystickHorizontal = 1;
  frames(1);
  // No touch starts the level in this test, so time is set running by hand.
  engine.time().timeScale = 1;
  frames(3);
  EXPECT_EQ(flockAt(cp, 0).targetMovement.get(), tm);
  EXPECT_FALSE(flockAt(foe, 0).isPlayer);
  expectFacing(flockAt(cp, 0).transform(), Vector3(1, 0, 1));
  // The enemy stands at z = 30 and the player's army at the origin, so facing the player means
  // looking along -z.
  expectFacing(flockAt(foe, 0).transform(), Vector3(0, 0, -1));
}

TEST_F(Motion, SoldiersAddedAfterTheFirstSecondGrowInBeforeTheyCanFall) {
  CrowdPositioner& cp = army({.aliveStart = 0});  // no ground anywhere
  frames(30);                                     // 0.5 s
  cp.AddArmy(1, WEAPON::FIST);
  FlockBase& early = flockAt(cp, 0);
  EXPECT_EQ(early.transform().localScale(), Vector3::one());

  frames(60);  // 1.5 s
  cp.AddArmy(1, WEAPON::FIST);
  // The early soldier has fallen for about a second, to roughly -7.6, and is still in play, so the
  // new one gets slot 1.
  FlockBase& late = flockAt(cp, 1);
  ASSERT_EQ(late.transform().localScale(), Vector3(0.1f, 0.1f, 0.1f));
  frames(1);
  // Lerp by 4 dt, then a move of 2 dt along the diagonal towards full size.
  const Vector3 once = Vector3::moveTowards(Vector3::lerp(Vector3(0.1f, 0.1f, 0.1f), Vector3::one(), 4 * kDt),
                                            Vector3::one(), 2 * kDt);
  // On each axis the lerp gives 0.1 + 0.9 * 4/60 = 0.16 and the move adds 0.033 / sqrt(3), about
  // 0.019. The lerp alone would only approach full size; the move lets it arrive.
  EXPECT_EQ(late.transform().localScale(), once);
  int growing = 1;
  // The count starts at 1 for the frame already run, and the limit of 120 ends the loop if growth
  // stalls.
  while (late.transform().localScale().x < 1.0f && growing < 120) {
    EXPECT_EQ(late.transform().position().y, 0.0f);
    EXPECT_FALSE(late.isFalling);
    frames(1);
    ++growing;
  }
  EXPECT_LT(growing, 60);  // full size within a second
  frames(1);
  EXPECT_TRUE(late.isFalling);
  EXPECT_LT(late.transform().position().y, 0.0f);
}

TEST_F(Motion, OffTheTrackASoldierFallsAt15PerSecondSquaredAndDiesBelowMinus20) {
  CrowdPositioner& cp = army({.aliveStart = 1});
  engine.service<units::Casualties>().watch();
  frames(1);  // set-up, and the first frame of the fall
  FlockBase& f = flockAt(cp, 0);
  frames(59);
  EXPECT_NEAR(f.currentFallSpeed, 15.0f, 1e-3f);  // after one second
  EXPECT_TRUE(f.isFalling);
  EXPECT_TRUE(f.animator->getBool("Falling"));
  // Speed grows before the position moves, so frame k drops 15 * k * kDt * kDt. Summed over 60
  // frames this is 7.625, not the 7.5 of continuous motion.
  EXPECT_NEAR(f.transform().position().y, -15.0f * (60 * 61 / 2) * kDt * kDt, 1e-3f);
  int more = 0;
  while (f.gameObject().activeSelf() && more < 120) {
    frames(1);
    ++more;
  }
  EXPECT_FALSE(f.gameObject().activeSelf());
  EXPECT_LT(f.transform().position().y, -20.0f);
  // The last step before death is only about 0.4 long, so the soldier cannot end far below the
  // limit.
  EXPECT_GT(f.transform().position().y, -21.0f);
  EXPECT_EQ(cp.currentActiveChildren, 0);
  // Kept for the death map: one fall, where it happened.
  const auto& deaths = engine.service<units::Casualties>().list();
  ASSERT_EQ(deaths.size(), 1u);
  EXPECT_EQ(deaths[0].cause, units::DeathCause::fall);
  EXPECT_TRUE(deaths[0].player);
  EXPECT_EQ(deaths[0].position.x, f.transform().position().x);
}

TEST_F(Motion, GroundAndOtherSoldiersHoldASoldierUp) {
  ground();
  CrowdPositioner& cp = army({.aliveStart = 1});
  // This soldier stands 2.5 under the one above and holds it up, while it has nothing beneath
  // itself and falls.
  CrowdPositioner& below = army({.aliveStart = 1, .position = Vector3(60, -2.5f, 0), .name = "Below"});
  CrowdPositioner& above = army({.aliveStart = 1, .position = Vector3(60, 0, 0), .name = "Above"});
  frames(2);
  EXPECT_FALSE(flockAt(cp, 0).isFalling);
  EXPECT_EQ(flockAt(cp, 0).transform().position().y, 0.0f);
  EXPECT_FALSE(flockAt(above, 0).isFalling);
  EXPECT_TRUE(flockAt(below, 0).isFalling);
}

TEST_F(Motion, AnUnknownStateNeitherWalksNorFightsButStillFalls) {
  CrowdPositioner& cp = army({.aliveStart = 1});
  frames(1);
  FlockBase& f = flockAt(cp, 0);
  f.unitState = static_cast<units::FlockUnitState>(5);
  // Moved and hurt by hand, so that a walking step or a heal would show.
  f.transform().setPosition(Vector3(3, 0, 3));
  f.life = 0.5f;
  frames(1);
  EXPECT_EQ(f.transform().position().x, 3.0f);
  EXPECT_EQ(f.transform().position().z, 3.0f);
  EXPECT_LT(f.transform().position().y, 0.0f);
  EXPECT_EQ(f.life, 0.5f);  // only the walking branch heals
}

}  // namespace
}  // namespace army_test
