// The leader point: the first touch, the speed ramp, the joystick clamp, the camera and the
// fight switch.
#include <algorithm>

#include "support/army_fixture.h"

namespace army_test {
namespace {

class LeaderPoint : public ArmyFixture {
 protected:
  CrowdPositioner& player(Vector3 at = {}) {
    ground();
    return army({.position = at, .leader = true});
  }
  // The leader point, tied to its army as set-up would for tests that skip the frame loop.
  TargetMovement& leader(CrowdPositioner& cp) {
    TargetMovement& tm = *cp.gameObject().getComponent<TargetMovement>();
    if (!tm.crowdPositioner) tm.crowdPositioner = &cp;
    return tm;
  }
  // Set-up, then the first touch; the frame after it runs at time scale 1.
  void startRunning() {
    frames(1);
    touch();
    frames(1);
  }
  platform::Input& input() { return engine.service<platform::Input>(); }
  void touch() { input().setPointer(true, 10, 10); }
  GameObject& camera(Vector3 at) {
    GameObject& cam = engine.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<platform::Camera>();
    cam.transform().setPosition(at);
    return cam;
  }
};

TEST_F(LeaderPoint, TheLevelWaitsForTheFirstTouch) {
  CrowdPositioner& cp = player();
  TargetMovement& tm = leader(cp);
  tm.maxForwardSpeed = 10;
  EXPECT_EQ(TargetMovement::instance.get(), &tm);
  frames(30);
  EXPECT_EQ(engine.time().timeScale, 0.0f);
  EXPECT_EQ(cp.transform().position(), Vector3::zero());
  EXPECT_TRUE(tm.dragToMove->activeSelf());

  touch();
  frames(1);
  EXPECT_EQ(engine.time().timeScale, 1.0f);
  EXPECT_FALSE(tm.dragToMove->activeSelf());
  // Whatever paused the game, the next touch resumes it.
  engine.time().timeScale = 0;
  frames(2);
  EXPECT_EQ(engine.time().timeScale, 1.0f);
}

TEST_F(LeaderPoint, WhatStartsTheLevel) {
  // A finger held, a click of one frame (a tap quicker than a frame arrives as one) and a
  // steering key start it; a key that does not steer does not.
  struct Case {
    const char* what;
    void (*act)(platform::Input&);
    bool starts;
  };
  const Case cases[] = {
      {"finger", [](platform::Input& in) { in.setPointer(true, 10, 10); }, true},
      {"click", [](platform::Input& in) { in.click(10, 10); }, true},
      {"left arrow", [](platform::Input& in) { in.setKey(platform::Key::left, true); }, true},
      {"D", [](platform::Input& in) { in.setKey(platform::Key::d, true); }, true},
      {"escape", [](platform::Input& in) { in.setKey(platform::Key::escape, true); }, false},
      {"nothing", [](platform::Input&) {}, false},
  };
  leader(player()).maxForwardSpeed = 10;
  frames(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Everything let go, the game paused again as at a level's start.
    input().setPointer(false, 0, 0);
    for (int k = 0; k < static_cast<int>(platform::Key::count); ++k) input().setKey(static_cast<platform::Key>(k), false);
    engine.time().timeScale = 0;
    frames(2);
    ASSERT_EQ(engine.time().timeScale, 0.0f);
    c.act(input());
    frames(1);
    EXPECT_EQ(engine.time().timeScale, c.starts ? 1.0f : 0.0f);
  }
}

TEST_F(LeaderPoint, CruisingSpeedRampsAndTheStepUsesTheSpeedBeforeTheRamp) {
  struct Case {
    float start, max;
    float firstStep;  // z after the first moving frame
    float speedAfter;
  };
  const Case cases[] = {
      {3, 0, 3 * kDt, 0},              // a level that leaves the maximum at 0 stops
      {3, 10, 3 * kDt, 3 + 5 * kDt},   // climbs at accel per second
      {12, 10, 12 * kDt, 10},          // drops to the maximum at once
      {10, 10, 10 * kDt, 10},
  };
  ground();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    CrowdPositioner& cp = army({.position = Vector3(0, 0, 0), .leader = true, .name = "P" + std::to_string(c.start)});
    TargetMovement& tm = leader(cp);
    frames(1);  // set-up pauses the level
    engine.time().timeScale = 1;
    tm.constantForwardSpeed = c.start;
    tm.maxForwardSpeed = c.max;
    frames(1);
    EXPECT_FLOAT_EQ(cp.transform().position().z, c.firstStep);
    EXPECT_FLOAT_EQ(tm.constantForwardSpeed, c.speedAfter);
    cp.gameObject().setActive(false);
  }
}

TEST_F(LeaderPoint, JoystickMovesSidewaysInsideTheLane) {
  CrowdPositioner& cp = player();
  TargetMovement& tm = leader(cp);
  tm.maxForwardSpeed = 3;
  startRunning();
  input().setScriptedJoystick(true, 1, 0);
  frames(2);
  const float x = cp.transform().position().x;
  EXPECT_GT(x, 0.0f);
  EXPECT_LE(x, 6 * kDt * 2 + 1e-5f);
  EXPECT_EQ(tm.joystickHorizontal, 1.0f);
  frames(60 * 5);
  // The army stops where its rightmost soldier meets the lane's edge: soldiers stand up to 2 (and
  // their wiggle) right of it, and clamp themselves to 12.
  const float hi = [&] {
    float m = 0;
    for (auto& c : cp.children)
      if (c->activeSelf()) m = std::max(m, c->transform().localPosition().x);
    return m;
  }();
  EXPECT_NEAR(cp.transform().position().x, 10.0f, 0.3f);
  for (auto& c : cp.children) {
    if (c->activeSelf()) {
      EXPECT_LE(c->transform().position().x, 12.0f);
    }
  }
  input().setScriptedJoystick(true, 0, 0);
  frames(1);
  EXPECT_LE(cp.transform().position().x, tm.maximumX);
  EXPECT_GE(tm.maximumX, 12.0f - hi - 0.3f);
  // At rest and well inside the lane the leader point keeps its x.
  cp.transform().setPosition(Vector3(0, 0, cp.transform().position().z));
  frames(1);
  EXPECT_EQ(cp.transform().position().x, 0.0f);
}

TEST_F(LeaderPoint, CameraFollowsTheLaneWhileWalkingAndNarrowsInAFight) {
  GameObject& cam = camera(Vector3(0, 10, -10));
  CrowdPositioner& cp = player();
  TargetMovement& tm = leader(cp);
  tm.maxForwardSpeed = 3;
  startRunning();
  cp.LerpXMovementCenter = 2;
  cp.xMovementCenter = 2;
  frames(1);
  EXPECT_EQ(cam.transform().position().x, 2.0f);
  EXPECT_EQ(cam.transform().position().y, 10.0f);
  auto* lens = cam.getComponent<platform::Camera>();
  EXPECT_EQ(lens->fieldOfView, 60.0f);

  tm.unitState = units::FlockUnitState::FIGHTING;  // a trap's hold: no army to look at
  const platform::Quaternion before = cam.transform().rotation();
  frames(1);
  EXPECT_FLOAT_EQ(lens->fieldOfView, platform::mathf::lerp(60, 40, 2 * kDt));
  EXPECT_EQ(cam.transform().rotation(), before);
}

struct SwitchCase {
  float distance;
  float laneGap;
  bool engages;
};

TEST_F(LeaderPoint, FightSwitchEngagesCloseInTheSameLaneOnly) {
  const SwitchCase cases[] = {{19.9f, 2.9f, true}, {20.0f, 0, false}, {10, 3.0f, false}, {19.9f, 0, true}};
  int i = 0;
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.distance);
    const float base = 1000.0f * static_cast<float>(i++);
    CrowdPositioner& cp = army({.position = Vector3(base, 0, 0), .leader = true, .name = "P" + std::to_string(i)});
    CrowdPositioner& foe = army({.position = Vector3(base, 0, c.distance), .name = "E" + std::to_string(i),
                                 .soldierTag = "Enemy"});
    foe.xMovementCenter = c.laneGap;
    TargetMovement& tm = leader(cp);
    tm.enemyCrowds = {&foe};
    tm.updateCurrentCrowdTarget();
    const auto want = c.engages ? units::FlockUnitState::FIGHTING : units::FlockUnitState::WALKING;
    EXPECT_EQ(tm.unitState, want);
    EXPECT_EQ(flockAt(cp, 0).unitState, want);
    EXPECT_EQ(flockAt(foe, 0).unitState, want);
    EXPECT_EQ(tm.currentCrowdToFight.get(), c.engages ? &foe.transform() : nullptr);
    EXPECT_EQ(tm.currentEnemyCrowdScript.get(), c.engages ? &foe : nullptr);
  }
}

TEST_F(LeaderPoint, EmptiedArmyReleasesTheFightAndHealsTheSoldiers) {
  CrowdPositioner& cp = player();
  CrowdPositioner& foe = army({.aliveStart = 1, .position = Vector3(0, 0, 10), .name = "Foe", .soldierTag = "Enemy"});
  TargetMovement& tm = leader(cp);
  tm.enemyCrowds = {&foe};
  tm.updateCurrentCrowdTarget();
  ASSERT_EQ(tm.unitState, units::FlockUnitState::FIGHTING);
  flockAt(cp, 0).life = 0.5f;
  foe.RemoveArmy(0);
  tm.updateCurrentCrowdTarget();
  EXPECT_EQ(tm.unitState, units::FlockUnitState::WALKING);
  EXPECT_FALSE(tm.currentCrowdToFight);
  EXPECT_FALSE(tm.currentEnemyCrowdScript);
  EXPECT_EQ(flockAt(cp, 0).unitState, units::FlockUnitState::WALKING);
  EXPECT_EQ(flockAt(cp, 0).life, flockAt(cp, 0).initialLife);
}

TEST_F(LeaderPoint, ClosestArmyIsTheFirstListedOnATie) {
  CrowdPositioner& cp = player();
  CrowdPositioner& left = army({.position = Vector3(-5, 0, 30), .name = "Left", .soldierTag = "Enemy"});
  CrowdPositioner& right = army({.position = Vector3(5, 0, 30), .name = "Right", .soldierTag = "Enemy"});
  CrowdPositioner& far = army({.position = Vector3(0, 0, 60), .name = "Far", .soldierTag = "Enemy"});
  TargetMovement& tm = leader(cp);
  tm.enemyCrowds = {&far, &right, &left};
  EXPECT_EQ(tm.closestCrowdPositioner(), &right);
  tm.enemyCrowds = {&left, &right};
  EXPECT_EQ(tm.closestCrowdPositioner(), &left);
  tm.enemyCrowds.clear();
  EXPECT_EQ(tm.closestCrowdPositioner(), nullptr);
  tm.updateCurrentCrowdTarget();
  EXPECT_EQ(tm.unitState, units::FlockUnitState::WALKING);
}

TEST_F(LeaderPoint, SetUpFindsEveryOtherArmy) {
  CrowdPositioner& cp = player();
  CrowdPositioner& foe = army({.position = Vector3(0, 0, 40), .name = "Foe", .soldierTag = "Enemy"});
  frames(1);
  TargetMovement& tm = leader(cp);
  ASSERT_EQ(tm.enemyCrowds.size(), 1u);
  EXPECT_EQ(tm.enemyCrowds[0].get(), &foe);
  EXPECT_EQ(tm.crowdPositioner.get(), &cp);
  EXPECT_EQ(cp.GetTargetMovement(), &tm);
  EXPECT_EQ(foe.GetTargetMovement(), nullptr);
}

}  // namespace
}  // namespace army_test
