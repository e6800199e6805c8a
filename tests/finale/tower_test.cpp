// The tower finale: the climb's preparations and per-soldier states, the tower top's places,
// burst and panel, the short-climb close, and the end camera's path.
#include <gtest/gtest.h>

#include <cmath>

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "finale/tower/camera_end_movement.h"
#include "finale/tower/climb_tower.h"
#include "finale/tower/tower_climb_end.h"
#include "finale/tower/tower_top_end.h"
#include "finale_fixture.h"
#include "platform/effects.h"
#include "platform/rendering.h"

namespace finale_test {
namespace {

using finale::CameraEndMovement;
using finale::CLIMBING_STATE;
using finale::ClimbTower;
using finale::TowerTopEnd;

// The army waits at the origin and a test hands it the door's collider, which starts the climb.
// From then on units[i] and ucvList[i] describe the same soldier, and tests follow or overwrite
// the records to reach a given stage. The markers' positions act as world positions: the door line
// is expected at z = 40 although the tower object stands at 300.
class Tower : public FinaleFixture {
 protected:
  void build(int soldiers, int pool = 127) {
    army_ = &playerArmy(soldiers, Vector3(), pool);
    climb_ = &army_->gameObject().addComponent<ClimbTower>();
    climb_->forwardVelocity = 20;
    GameObject& mover = objectAt("CameraMover", Vector3(0, 20, -20));
    camera_ = &mover.addComponent<CameraEndMovement>();
    // Off until the army enters the tower, so that a test can see the entry switch it on.
    camera_->setEnabled(false);
    climb_->moveCamera = camera_;

    tower_ = &objectAt("Tower", Vector3(0, 0, 300));
    // The two lines a soldier passes run from x = -4 to 4 at the door and from -2 to 2 at the
    // stairs. The centre marker, 5 beyond the stair line, is the axis the climb circles.
    objectAt("Left_Pos", Vector3(-4, 0, 40), &tower_->transform());
    objectAt("Right_Pos", Vector3(4, 0, 40), &tower_->transform());
    objectAt("Left_Stair_Pos", Vector3(-2, 0, 45), &tower_->transform());
    objectAt("Right_Stair_Pos", Vector3(2, 0, 45), &tower_->transform());
    objectAt("Center_Pos", Vector3(0, 0, 50), &tower_->transform());
    // The door must be a child of the tower: the climb is handed the door's collider and finds the
    // markers through its parent.
    door_ = &objectAt("Door", Vector3(0, 0, 300), &tower_->transform());
    door_->setTag("Tower");
    door_->addComponent<Collider>().isTrigger = true;
    start();
  }

  // at() throws for an index out of range, so a climb that took too few soldiers fails the test
  // instead of reading stray memory. The list is filled by the entry.
  GameObject& soldier(size_t i) { return *climb_->units.at(i); }
  const finale::UnitsClimbingValues& record(size_t i) { return climb_->ucvList.at(i); }
  // Only the sideways place changes. The offsets follow the order of the active soldiers, and
  // there may be no more of them than soldiers.
  void placeSideways(const std::vector<float>& offsets) {
    auto active = army_->getActiveChildren();
    for (size_t i = 0; i < offsets.size(); ++i) {
      Vector3 p = active[i]->transform().localPosition();
      active[i]->transform().setLocalPosition(Vector3(offsets[i], p.y, p.z));
    }
  }

  crowd::CrowdPositioner* army_ = nullptr;
  ClimbTower* climb_ = nullptr;
  CameraEndMovement* camera_ = nullptr;
  GameObject* tower_ = nullptr;
  GameObject* door_ = nullptr;
};

TEST_F(Tower, OneSoldierInTheMiddleWalksToTheMiddleOfBothLines) {
  build(1);
  placeSideways({0});
  enter(*climb_, *door_);
  // A lone soldier at 0 still gets a span from -1 to 1, so its fraction is (0 + 1) / 2 = 0.5
  // rather than a division by zero.
  EXPECT_FLOAT_EQ(climb_->max_left, -1);
  EXPECT_FLOAT_EQ(climb_->max_right, 1);
  ASSERT_EQ(climb_->units.size(), 1u);
  EXPECT_FLOAT_EQ(record(0).xUnitDist, 0.5f);
  const float y = soldier(0).transform().localPosition().y;
  EXPECT_EQ(record(0).targetPos, Vector3(0, y, 40));
  EXPECT_EQ(record(0)._CS, CLIMBING_STATE::GOING_TO_DOOR);
  // Both loops share this counter, so a soldier that never arrives ends them after about 200
  // frames and fails the next check instead of hanging the test.
  int frame = 0;
  while (record(0)._CS == CLIMBING_STATE::GOING_TO_DOOR && frame++ < 200) frames(1);
  EXPECT_EQ(record(0)._CS, CLIMBING_STATE::GOING_TO_STAIRS);
  // The fraction of 0.5 is used again on the stair line: half way from -2 to 2 is 0.
  EXPECT_EQ(record(0).targetPos, Vector3(0, soldier(0).transform().localPosition().y, 45));
  while (record(0)._CS == CLIMBING_STATE::GOING_TO_STAIRS && frame++ < 200) frames(1);
  EXPECT_EQ(record(0)._CS, CLIMBING_STATE::CLIMBING_STAIRS);
  EXPECT_FLOAT_EQ(soldier(0).transform().position().x, 0);  // the middle of the stair line
  EXPECT_FLOAT_EQ(soldier(0).transform().position().z, 45);
}

TEST_F(Tower, DoorPlacesKeepTheSidewaysOrder) {
  build(3);
  placeSideways({-3, 0, 2});
  enter(*climb_, *door_);
  EXPECT_FLOAT_EQ(climb_->max_left, -3);
  EXPECT_FLOAT_EQ(climb_->max_right, 2);
  // The span is -3 to 2, so the middle soldier is at (0 + 3) / 5 = 0.6 of it, and on the door line
  // at -4 + 8 x 0.6 = 0.8. The outer two land on the markers themselves.
  const float d[] = {0, 0.6f, 1};
  const float x[] = {-4, 0.8f, 4};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(record(i).xUnitDist, d[i]);
    EXPECT_NEAR(record(i).targetPos.x, x[i], 1e-5);
    EXPECT_FLOAT_EQ(record(i).targetPos.z, 40);
  }
}

TEST_F(Tower, ASoldierOnItsDoorPlaceGoesOnInTheFirstFrame) {
  build(1);
  placeSideways({0});
  GameObject& s = *army_->getActiveChildren()[0];
  // Already on the place it will be given, so there is no distance to cover; arrival must be
  // noticed in the first frame and the stair target set at once.
  s.transform().setPosition(Vector3(0, s.transform().localPosition().y, 40));
  enter(*climb_, *door_);
  frames(1);
  EXPECT_EQ(record(0)._CS, CLIMBING_STATE::GOING_TO_STAIRS);
  EXPECT_EQ(record(0).targetPos, Vector3(0, s.transform().localPosition().y, 45));
}

TEST_F(Tower, TheClimbRisesAndCirclesUntilTheTowerHeight) {
  build(1);
  climb_->yVelocity = 2;
  climb_->angleVelocity = 90;
  climb_->towerHeight = 10;
  // The entry comes before the set-up below because it creates the records, and after the tower
  // height is set because it adds that height to the target.
  enter(*climb_, *door_);
  GameObject& s = soldier(0);
  s.transform().setPosition(Vector3(0, 0, 45));  // 5 in front of the centre's -z side
  s.transform().setRotation(platform::Quaternion::identity());
  // Writing the record directly skips the walk to the stairs. The fraction and the flag start at
  // values that leaving the stairs must change, as checked below.
  climb_->ucvList[0] = {CLIMBING_STATE::CLIMBING_STAIRS, 0.5f, false, Vector3()};

  int onStairs = 0;
  while (record(0)._CS == CLIMBING_STATE::CLIMBING_STAIRS && onStairs < 1000) {
    frames(1);
    ++onStairs;
  }
  // Rising 10 at 2 per second takes 5 s, or 300 frames; the tolerance covers the frame that
  // rounding may add or save.
  EXPECT_NEAR(onStairs, 301, 1);  // a little over 5 s
  EXPECT_TRUE(record(0).leftClimbing);
  EXPECT_FLOAT_EQ(record(0).xUnitDist, 0);
  const Vector3 p = s.transform().position();
  // An exact comparison: the last step must end on the tower's height and not overshoot it.
  EXPECT_EQ(p.y, 10.0f);
  // About one and a quarter turns, clockwise from above: -z towards -x first.
  const float turned = 90.0f * static_cast<float>(onStairs) / 60.0f;
  const Vector3 expected =
      Vector3(0, 0, 50) + platform::Quaternion::angleAxis(turned, Vector3::up()) * Vector3(0, 0, -5);
  EXPECT_NEAR(p.x, expected.x, 2e-3);
  EXPECT_NEAR(p.z, expected.z, 2e-3);
  // The soldier turns by the same angle as it circles, so it keeps facing the same way relative to
  // the tower.
  EXPECT_LT(platform::Quaternion::angle(s.transform().rotation(), platform::Quaternion::angleAxis(turned, Vector3::up())), 0.05f);

  // Off the stairs the climb leaves it alone.
  s.transform().setPosition(Vector3(1, 2, 3));
  frames(30);
  EXPECT_EQ(s.transform().position(), Vector3(1, 2, 3));
}

TEST_F(Tower, EveryEntryRaisesTheHeightAndRestartsTheRecords) {
  build(2);
  climb_->towerHeight = 12;
  enter(*climb_, *door_);
  EXPECT_FLOAT_EQ(climb_->nextTowerHeight, 12);
  // Changed by hand so that the second entry has something to reset. The height adds up instead,
  // 12 + 12 = 24, as for a second tower on top of the first.
  climb_->ucvList[0]._CS = CLIMBING_STATE::LEAVING_CLIMBING;
  enter(*climb_, *door_);
  EXPECT_FLOAT_EQ(climb_->nextTowerHeight, 24);
  EXPECT_EQ(record(0)._CS, CLIMBING_STATE::GOING_TO_DOOR);
}

TEST_F(Tower, TheArmyStopsAndThePoolsLastSlotStaysBehind) {
  build(5, 5);
  // With the last slot active as well, its absence from the climb cannot be put down to its being
  // hidden.
  for (const auto& child : army_->children) child->setActive(true);  // the whole pool in play
  enter(*climb_, *door_);
  EXPECT_TRUE(climb_->enteringTower);
  EXPECT_TRUE(camera_->enabled());
  EXPECT_FALSE(army_->enabled());
  EXPECT_FALSE(army_->getComponent<crowd::TargetMovement>()->enabled());
  ASSERT_EQ(climb_->units.size(), 4u);
  // The climbers keep the pool's order, and their own movement is switched off so that it does not
  // compete with the climb.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(climb_->units[i].get(), army_->children[i].get());
    EXPECT_FALSE(soldier(i).getComponent<units::FlockBase>()->enabled());
  }
  EXPECT_TRUE(army_->children[4]->getComponent<units::FlockBase>()->enabled());
}

TEST_F(Tower, ATowerWithoutItsMarkersIsPassedBy) {
  build(3);
  // Destroyed at once, not at the end of a frame, so the marker is already gone when the army
  // enters.
  engine.destroyImmediate(tower_->transform().findChild("Center_Pos")->gameObject());
  enter(*climb_, *door_);
  GameObject loose("Loose");
  loose.setTag("Tower");
  loose.addComponent<Collider>();
  climb_->onTriggerEntry(colliderOf(loose));  // a volume with no parent
  EXPECT_FALSE(climb_->enteringTower);
  EXPECT_TRUE(army_->enabled());
  EXPECT_TRUE(climb_->units.empty());
}

// The tower top on its own, without an army: arrival() sends in soldiers one at a time. The burst
// hangs under the main camera and is never handed to the top, which has to find it.
class TowerTop : public FinaleFixture {
 protected:
  void SetUp() override {
    FinaleFixture::SetUp();
    GameObject& cam = objectAt("Main Camera", Vector3());
    cam.setTag("MainCamera");
    cam.addComponent<platform::Camera>();
    burst_ = &objectAt("Burst", Vector3(), &cam.transform()).addComponent<platform::ParticleEffect>();
    canvas_ = &objectAt("EndCanvas", Vector3());
    panel_ = &objectAt("Panel", Vector3(), &canvas_->transform());
    // Panel and canvas are both off, so showing the panel means switching on its parent as well.
    panel_->setActive(false);
    canvas_->setActive(false);
    GameObject& top = objectAt("TowerTop", Vector3(0, 39, 460));
    top_ = &top.addComponent<TowerTopEnd>();
    top_->panel = panel_;
    // This frame lets the top lay out its places before the first arrival.
    frames(1);
  }

  GameObject& arrival(int i) {
    GameObject& s = objectAt("Soldier" + std::to_string(i), Vector3(0, 39, 440));
    s.setTag("Player");
    s.addComponent<Collider>();
    // The walk is disabled at first; being given a place is what enables it, so a soldier without
    // one stays still.
    s.addComponent<finale::PlayerFindEnd>().setEnabled(false);
    enter(*top_, s);
    return s;
  }

  platform::ParticleEffect* burst_ = nullptr;
  GameObject* canvas_ = nullptr;
  GameObject* panel_ = nullptr;
  TowerTopEnd* top_ = nullptr;
};

TEST_F(TowerTop, PlacesBurstAndPanelByArrival) {
  ASSERT_EQ(top_->topPositions.size(), 120u);
  // The checked places fit rows of ten, 3 apart from x = 12 to -15, with each row 2 behind the
  // last from z = 470. Place 120 is the tenth in the twelfth row: 470 - 2 x 11 = 448.
  EXPECT_EQ(top_->topPositions[119], Vector3(-15, 39, 448));
  const std::pair<int, Vector3> places[] = {{1, {12, 39, 470}}, {2, {9, 39, 470}}, {11, {12, 39, 468}}};
  for (int i = 1; i <= 121; ++i) {
    GameObject& s = arrival(i);
    auto& walk = *s.getComponent<finale::PlayerFindEnd>();
    for (const auto& [n, place] : places)
      if (n == i) {
        EXPECT_EQ(walk.targetPosition, place) << i;
      }
    if (i <= 120) {
      EXPECT_TRUE(walk.enabled()) << i;
    }
    // The burst plays once for each arrival up to the 75th, which also opens the panel; later
    // soldiers still get places but no burst.
    EXPECT_EQ(burst_->playCount(), std::min(i, 75)) << i;
    EXPECT_EQ(panel_->activeSelf(), i >= 75) << i;
    EXPECT_EQ(canvas_->activeSelf(), i >= 75) << i;
    if (i == 121) {
      // No place left: it stays where it stands.
      EXPECT_FALSE(walk.enabled());
      // The index stops at the number of places, so it never points past the end of the list for
      // long enough to be used.
      EXPECT_EQ(top_->topPositionsID, 120);
      frames(2);
      EXPECT_EQ(s.transform().position(), Vector3(0, 39, 440));
    }
  }
  GameObject stranger("Stranger");
  stranger.addComponent<Collider>();
  top_->onTriggerEntry(colliderOf(stranger));
  EXPECT_EQ(top_->topPositionsID, 120);
}

// Three climbers reach a top that wants 75: the top never shows the panel, the close does once
// they all stand in their places.
TEST_F(Tower, AShortClimbClosesOnceEveryoneStandsOnTheTop) {
  build(3);
  GameObject& cam = objectAt("Main Camera", Vector3());
  cam.setTag("MainCamera");
  cam.addComponent<platform::Camera>();
  GameObject& canvas = objectAt("EndCanvas", Vector3());
  GameObject& panel = objectAt("Panel", Vector3(), &canvas.transform());
  panel.setActive(false);
  canvas.setActive(false);
  GameObject& topObject = objectAt("TowerTop", Vector3(0, 39, 460));
  auto& top = topObject.addComponent<TowerTopEnd>();
  top.panel = &panel;
  auto& close = topObject.addComponent<finale::TowerClimbEnd>();
  frames(1);
  // Neither reference was set here; the close has looked up both within the frame just run.
  EXPECT_EQ(close.climb.get(), climb_);
  EXPECT_EQ(close.towerTop.get(), &top);

  enter(*climb_, *door_);
  frames(5);
  EXPECT_FALSE(panel.activeSelf());  // still climbing
  for (size_t i = 0; i < 3; ++i) {
    // The entry has already created the records, so they can be moved on to the end of the climb.
    // Without this the close would go on waiting for climbers still on their way.
    climb_->ucvList[i] = {CLIMBING_STATE::LEAVING_CLIMBING, 0, true, Vector3()};
    // Each soldier starts 2 to the side and 4 short of its place, (10, 466) against (12, 470) for
    // the first. That is far enough to be still walking after 5 frames and near enough to have
    // arrived after 45.
    soldier(i).transform().setPosition(Vector3(10 - 3.0f * static_cast<float>(i), 39, 466));
  }
  for (size_t i = 0; i < 3; ++i) enter(top, soldier(i));
  frames(5);
  EXPECT_FALSE(panel.activeSelf());  // walking to their places
  frames(40);
  EXPECT_EQ(top.topPositionsID, 3);
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_TRUE(canvas.activeSelf());
  // Having shown the panel, the close switches itself off.
  EXPECT_FALSE(close.enabled());
}

TEST_F(FinaleFixture, EndCameraAdvancesPerMarkerAndHoldsAfterTheLast) {
  game::registerAllTypes();
  GameObject& mover = objectAt("CameraMover", Vector3(0, 0, 0));
  // The mover needs a collider and a body here because the markers are met through the engine's
  // own physics, not handed over with enter().
  mover.addComponent<Collider>().shape = platform::ColliderShape::sphere;
  mover.addComponent<platform::RigidBody>().isKinematic = true;
  auto& cam = mover.addComponent<CameraEndMovement>();
  cam.speedMove = 12;
  GameObject& a = objectAt("PointA", Vector3(0, 0, 10));
  GameObject& b = objectAt("PointB", Vector3(10, 0, 10));
  cam.movePoints = {&a.transform(), &b.transform()};
  auto marker = [&](const Vector3& at) {
    GameObject& m = objectAt("Marker", at);
    m.setTag("CameraPoint");
    m.addComponent<Collider>().isTrigger = true;
  };
  marker(Vector3(0, 0, 10));
  frames(30);  // 6 units at 12 per second
  EXPECT_EQ(cam.pointCont, 0);
  EXPECT_NEAR(mover.transform().position().z, 6, 1e-3);
  // A second half second makes 12 units in all, more than the 10 to the first point, so part of it
  // is spent on the way to B.
  frames(30);
  EXPECT_EQ(cam.pointCont, 1);  // passed the first marker, now heading for B
  EXPECT_GT(mover.transform().position().x, 0);
  // Two seconds at 12 per second are ample for the 10 units between the points, so the mover must
  // also stop there.
  frames(120);
  // B has no marker: the mover reaches it and stays.
  EXPECT_EQ(mover.transform().position(), Vector3(10, 0, 10));
  EXPECT_EQ(cam.pointCont, 1);
  // A marker past the last point leaves it holding where it is.
  cam.pointCont = 2;
  // The index now equals the number of points, so there is no target to read and the mover has to
  // keep its position.
  const Vector3 held = mover.transform().position();
  frames(30);
  EXPECT_EQ(mover.transform().position(), held);
}

}  // namespace
}  // namespace finale_test
