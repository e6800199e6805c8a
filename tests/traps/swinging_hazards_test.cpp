// The swinging axe's pendulum and blade, the fan's steady turn, and the soldiers of both sides
// they kill.
#include <cmath>

#include "traps/swinging_hazards.h"
#include "traps/trap_fixture.h"

namespace army_test {
namespace {

using traps::Fan;
using traps::SwingingAxe;

// The local z angle as a signed swing angle, -180 ... 180.
float swingAngle(const platform::Transform& t) {
  // Angles read back from 0 up to 360, so a swing to -30 arrives as 330 and becomes -30 again
  // here; 30 stays 30.
  const float z = t.localEulerAngles().z;
  return z >= 180 ? z - 360 : z;
}

// Builds bare hazards with no army, so that the motion tests see rotation alone; the last test
// adds armies and its own colliders. Neither builder runs a frame, which lets a test change
// further fields before the component first updates.
class Hazards : public TrapFixture {
 protected:
  SwingingAxe& pendulum(float initialRot, float obsVelocity = 0) {
    GameObject& go = engine.createObject("Pendulum");
    go.transform().setPosition(Vector3(0, 9, 30));
    GameObject& blade = engine.createObject("Blade", &go.transform());
    // The blade hangs 8 below a pivot at height 9, so it follows the pivot's swing as a child.
    blade.transform().setLocalPosition(Vector3(0, -8, 0));
    auto& a = go.addComponent<SwingingAxe>();
    a.initialRot = initialRot;
    a.obsVelocity = obsVelocity;
    a.axe = &blade.transform();
    return a;
  }
  Fan& fan(float obsVelocity, bool clockwise, float initialRot = 0) {
    GameObject& go = engine.createObject("Fan");
    auto& f = go.addComponent<Fan>();
    f.obsVelocity = obsVelocity;
    f.clockwise = clockwise;
    f.initialRot = initialRot;
    return f;
  }
};

// The pull is a constant 100 degrees per second squared towards rest. From 60 = 100 * t * t / 2
// the first quarter takes sqrt(1.2), about 1.095 s; the far end comes after two such quarters and
// the full period after four, about 4.38 s.
TEST_F(Hazards, AnAxeReleasedAtSixtyDegreesSwingsToMinusSixtyAndBackInAbout4Point38Seconds) {
  SwingingAxe& a = pendulum(60);
  a.axeRotSpeed = 90;
  platform::Transform& t = a.transform();
  frames(1);
  double crossedRest = -1, turnedBack = -1, period = -1;
  float lowest = 0;
  float previousVelocity = a.obsVelocity;
  // The limit of 600 frames, ten seconds, ends the loop if the axe never completes a swing; period
  // then stays -1 and its check fails.
  for (int i = 0; i < 600 && period < 0; ++i) {
    const float before = swingAngle(t);
    frames(1);
    const double now = engine.time().gameTime;
    lowest = std::min(lowest, swingAngle(t));
    if (crossedRest < 0 && before > 0 && swingAngle(t) <= 0) crossedRest = now;
    // The speed turns from negative to positive at the far end, near -60.
    if (previousVelocity < 0 && a.obsVelocity >= 0 && turnedBack < 0) turnedBack = now;
    // The opposite change marks the return to the starting side; it counts only after turnedBack,
    // so the order of the swing is checked too.
    if (turnedBack > 0 && previousVelocity > 0 && a.obsVelocity <= 0) period = now;
    previousVelocity = a.obsVelocity;
  }
  EXPECT_NEAR(crossedRest, std::sqrt(1.2), 0.03);
  EXPECT_NEAR(lowest, -60, 1.5);
  EXPECT_NEAR(turnedBack, 2 * std::sqrt(1.2), 0.05);
  EXPECT_NEAR(period, 4 * std::sqrt(1.2), 0.08);
  // The blade spins at its own rate about its up axis, and the pivot stays put.
  EXPECT_NEAR(a.axe->localEulerAngles().y, std::fmod(90 * static_cast<float>(engine.time().gameTime), 360.0f), 0.5f);
  // The pivot is pushed 3 to the side, and one frame must bring it back to where it was made.
  t.setPosition(Vector3(3, 9, 30));
  frames(1);
  EXPECT_EQ(t.position(), Vector3(0, 9, 30));
}

TEST_F(Hazards, TheAxeFirstAcceleratesBackTowardsRestFromEitherSideAndAwayFromExactlyZero) {
  struct Case {
    float initialRot;
    float readBack;
    float firstSign;
  };
  // At exactly zero there is no side to return from, and the expected first push is positive. The
  // -30 case reads back as 330, so it also shows that the side is not judged from the raw angle.
  for (const Case c : {Case{0, 0, 1}, Case{-30, 330, 1}, Case{30, 30, -1}}) {
    SCOPED_TRACE(c.initialRot);
    SwingingAxe& a = pendulum(c.initialRot);
    a.transform().setLocalEulerAngles(Vector3(5, 0, 0));  // x and y angles are kept
    frames(1);
    // One frame of acceleration gives 100 / 60, about 1.67 degrees per second, with the sign of
    // the case.
    EXPECT_NEAR(a.obsVelocity, c.firstSign * 100 * kDt, 1e-5f);
    EXPECT_NEAR(a.transform().localEulerAngles().x, 5, 1e-3f);
    engine.destroyImmediate(a.gameObject());
    SwingingAxe& fresh = pendulum(c.initialRot);
    // Without acceleration the axe has no speed after one frame, so the angle read is the starting
    // angle itself.
    fresh.acceleration = 0;
    frames(1);
    EXPECT_NEAR(fresh.transform().localEulerAngles().z, c.readBack, 1e-3f);
    engine.destroyImmediate(fresh.gameObject());
  }
}

TEST_F(Hazards, AFanAtNinetyTurnsAQuarterTurnEachSecondInItsDirection) {
  Fan& negative = fan(90, true, 10);
  Fan& positive = fan(90, false, 10);
  // 60 frames are one second, a turn of 90 degrees: 10 - 90 = -80, read back as 280, and 10 + 90 =
  // 100.
  frames(60);
  EXPECT_NEAR(negative.transform().localEulerAngles().z, 280, 0.05f);
  EXPECT_NEAR(positive.transform().localEulerAngles().z, 100, 0.05f);
}

TEST_F(Hazards, SoldiersOfBothSidesDieOnTheAxesVolumeAndTheFansSolidContactOnly) {
  ground();
  CrowdPositioner& players = army({.aliveStart = 5, .position = Vector3(0, 0, 0)});
  CrowdPositioner& enemies = army({.aliveStart = 5, .position = Vector3(0, 0, 20), .name = "EnemyFlock", .soldierTag = "Enemy"});
  // Watching starts before any hazard exists, so the lists at the end hold all the deaths these
  // cases cause.
  watchDeaths();
  frames(30);
  struct Case {
    const char* what;
    bool axe;
    bool triggerVolume;
    bool enemy;
    bool dies;
  };
  const Case cases[] = {
      {"a player soldier on the axe", true, true, false, true},
      {"an enemy soldier on the axe", true, true, true, true},
      {"a player soldier on the fan", false, false, false, true},
      {"an enemy soldier on the fan", false, false, true, true},
      {"a soldier in a fan's trigger volume", false, true, false, false},
  };
  for (const Case& c : cases) {
    CrowdPositioner& side = c.enemy ? enemies : players;
    // Looked up anew in each case, because the soldier of an earlier case may be dead.
    const int slot = activeSlots(side).front();
    GameObject& soldier = *side.children[static_cast<size_t>(slot)];
    GameObject& hazard = engine.createObject("Hazard");
    hazard.transform().setPosition(soldier.transform().position() + Vector3(0, 1, 0));
    if (c.axe) hazard.addComponent<SwingingAxe>();
    else hazard.addComponent<Fan>();
    auto& volume = hazard.addComponent<platform::Collider>();
    volume.size = Vector3(0.4f, 0.4f, 0.4f);
    // The axe cases use a trigger and the deadly fan cases a solid box; the last case gives a fan
    // a trigger, which must kill nobody.
    volume.isTrigger = c.triggerVolume;
    frames(2);
    EXPECT_EQ(!soldier.activeSelf(), c.dies) << c.what;
    // Removed before the next case, so that an old hazard cannot kill the next soldier.
    engine.destroyImmediate(hazard);
  }
  using units::DeathCause;
  // Each side loses one soldier to the axe and then one to the fan. The outer parentheses keep the
  // comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(deathCauses(true), (std::vector<DeathCause>{DeathCause::axe, DeathCause::fan}));
  EXPECT_EQ(deathCauses(false), (std::vector<DeathCause>{DeathCause::axe, DeathCause::fan}));
}

}  // namespace
}  // namespace army_test
