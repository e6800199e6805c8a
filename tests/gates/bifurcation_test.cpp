// Junction markers: which way a marker moves the army's lane, once, and an army running through
// a fork and out of it again.
#include <string>

#include "gates/bifurcation.h"
#include "support/army_fixture.h"

namespace army_test {
namespace {

using gates::Bifurcation;

class Junction : public ArmyFixture {
 protected:
  // The two branches of a fork, siblings under one track object.
  struct Fork {
    GameObject* left;
    GameObject* right;
  };
  Fork fork(float leftX = -13.5f, float rightX = 13.5f) {
    GameObject& track = engine.createObject("Fork");
    GameObject& left = engine.createObject("LeftBranch", &track.transform());
    left.transform().setLocalPosition(Vector3(leftX, 0, 0));
    GameObject& right = engine.createObject("RightBranch", &track.transform());
    right.transform().setLocalPosition(Vector3(rightX, 0, 0));
    return {&left, &right};
  }

  // A marker with a trigger `width` across, `localX` inside its parent.
  Bifurcation& marker(GameObject& parent, GameObject& otherPath, float localX, float z, bool finish = false,
                      float width = 14) {
    GameObject& m = engine.createDetached(finish ? "Finish" : "Start");
    m.transform().setParent(&parent.transform(), false);
    m.transform().setLocalPosition(Vector3(localX, 1, z));
    auto& trigger = m.addComponent<platform::Collider>();
    trigger.isTrigger = true;
    trigger.size = Vector3(width, 4, 1);
    Bifurcation& b = m.addComponent<Bifurcation>();
    b.otherPath = &otherPath.transform();
    b.isFinishLine = finish;
    engine.addToScene(m, &parent.transform());
    return b;
  }

  platform::Collider& soldierOf(const CrowdPositioner& cp) {
    return *cp.children[static_cast<size_t>(activeSlots(cp).front())]->getComponent<platform::Collider>();
  }
};

TEST_F(Junction, ShiftFollowsTheSidesOfTheTwoBranches) {
  struct Case {
    float markerX, otherX;
    bool finish;
    float shift;
  } const cases[] = {
      {13.5f, -13.5f, false, 13.5f},  {-13.5f, 13.5f, false, -13.5f},
      {13.5f, -13.5f, true, -13.5f},  {-13.5f, 13.5f, true, 13.5f},
      {2.0f, 2.0f, false, -13.5f},    {2.0f, 2.0f, true, 13.5f},  // d = 0 is not greater than 0
      {0.001f, 0.0f, false, 13.5f},
  };
  CrowdPositioner& cp = army({.pool = 19, .aliveStart = 3, .leader = true});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.markerX) + " vs " + std::to_string(c.otherX) + (c.finish ? " finish" : " start"));
    GameObject& track = engine.createObject("Track");
    GameObject& other = engine.createObject("Other", &track.transform());
    other.transform().setLocalPosition(Vector3(c.otherX, 0, 0));
    Bifurcation& b = marker(track, other, c.markerX, 500, c.finish);  // out of the army's reach
    frames(1);
    EXPECT_EQ(b.targetMovement.get(), cp.gameObject().getComponent<TargetMovement>());
    cp.xMovementCenter = 1.0f;
    b.onTriggerEntry(soldierOf(cp));
    EXPECT_EQ(cp.xMovementCenter, 1.0f + c.shift);
    EXPECT_FALSE(other.activeSelf());
    EXPECT_TRUE(b.hasBeenActivated);
  }
}

TEST_F(Junction, ActsOnceAndOnlyForThePlayersSoldiers) {
  CrowdPositioner& cp = army({.pool = 19, .aliveStart = 3, .leader = true});
  CrowdPositioner& enemy = army({.pool = 19, .aliveStart = 3, .name = "EnemyFlock", .soldierTag = "Enemy"});
  Fork f = fork();
  Bifurcation& start = marker(*f.right, *f.left, 0, 10);
  frames(1);

  start.onTriggerEntry(soldierOf(enemy));
  EXPECT_EQ(cp.xMovementCenter, 0.0f);
  EXPECT_TRUE(f.left->activeSelf());
  EXPECT_FALSE(start.hasBeenActivated);

  start.onTriggerEntry(soldierOf(cp));
  start.onTriggerEntry(soldierOf(cp));
  EXPECT_EQ(cp.xMovementCenter, 13.5f);
  EXPECT_FALSE(f.left->activeSelf());

  // The finish marker's other branch is already gone; removing it again changes nothing.
  Bifurcation& finish = marker(*f.right, *f.left, 0, 40, true);
  frames(1);
  finish.onTriggerEntry(soldierOf(cp));
  EXPECT_EQ(cp.xMovementCenter, 0.0f);
  EXPECT_FALSE(f.left->activeSelf());
  EXPECT_TRUE(f.right->activeSelf());
}

TEST_F(Junction, AMarkerOnARemovedBranchOrWithoutOneDoesNothing) {
  CrowdPositioner& cp = army({.pool = 19, .aliveStart = 3, .leader = true});
  Fork f = fork();
  Bifurcation& onRight = marker(*f.right, *f.left, 0, 10);
  Bifurcation& onLeft = marker(*f.left, *f.right, 0, 10);
  frames(1);
  // One soldier in both markers' triggers in the same physics step: the first removes the
  // second's branch, which then no longer counts.
  onRight.onTriggerEntry(soldierOf(cp));
  onLeft.onTriggerEntry(soldierOf(cp));
  EXPECT_EQ(cp.xMovementCenter, 13.5f);
  EXPECT_TRUE(f.right->activeSelf());
  EXPECT_FALSE(onLeft.hasBeenActivated);

  Fork g = fork();
  Bifurcation& orphan = marker(*g.right, *g.left, 0, 10);
  frames(1);
  engine.destroyImmediate(*g.left);
  orphan.onTriggerEntry(soldierOf(cp));
  EXPECT_EQ(cp.xMovementCenter, 13.5f);
  EXPECT_FALSE(orphan.hasBeenActivated);
}

// The army runs into the right branch of a fork and out of it again, steering right all along:
// its lane centre moves over and back by 13.5, smoothly, and the army's reach moves with it.
TEST_F(Junction, AnArmyThroughAForkFollowsItsLaneCentreSmoothly) {
  ground();
  CrowdPositioner& cp = army({.pool = 61, .aliveStart = 10, .position = Vector3(6, 0, 0), .leader = true});
  TargetMovement& tm = *cp.gameObject().getComponent<TargetMovement>();
  tm.maxForwardSpeed = 8;
  Fork f = fork();
  Bifurcation& start = marker(*f.right, *f.left, 0, 15);
  Bifurcation& finish = marker(*f.right, *f.left, 0, 75, true, 40);  // where the branches join
  frames(1);
  auto& input = engine.service<platform::Input>();
  input.setPointer(true, 10, 10);
  input.setScriptedJoystick(true, 1, 0);

  float previousCentre = 0;
  float widestBeforeFork = 0, widestInFork = 0;
  bool centreReached = false;
  for (int i = 0; i < 1500 && !finish.hasBeenActivated; ++i) {
    frames(1);
    const float x = cp.transform().position().x;
    EXPECT_LE(x, tm.maximumX + 1e-4f);
    const float step = cp.LerpXMovementCenter - previousCentre;
    EXPECT_GE(step, 0.0f);
    EXPECT_LE(step, 0.25f);  // no jump: the army is carried over, not moved
    previousCentre = cp.LerpXMovementCenter;
    if (!start.hasBeenActivated) widestBeforeFork = std::max(widestBeforeFork, x);
    else widestInFork = std::max(widestInFork, x);
    centreReached = centreReached || cp.LerpXMovementCenter == 13.5f;
  }
  ASSERT_TRUE(start.hasBeenActivated);
  EXPECT_FALSE(f.left->activeSelf());
  EXPECT_TRUE(centreReached);
  EXPECT_LE(widestBeforeFork, 12.0f);  // the lane's edge before the fork
  EXPECT_GT(widestInFork, 20.0f);      // well into the right branch

  // Out of the fork: the centre heads back as smoothly.
  ASSERT_TRUE(finish.hasBeenActivated);
  EXPECT_EQ(cp.xMovementCenter, 0.0f);
  previousCentre = cp.LerpXMovementCenter;
  for (int i = 0; i < 60; ++i) {
    frames(1);
    const float step = previousCentre - cp.LerpXMovementCenter;
    EXPECT_GE(step, 0.0f);
    EXPECT_LE(step, 0.25f);
    previousCentre = cp.LerpXMovementCenter;
  }
  EXPECT_LT(cp.LerpXMovementCenter, 13.5f);
}

}  // namespace
}  // namespace army_test
