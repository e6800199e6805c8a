// The carried ram: carriers taken at the end trigger, the ram completed in order or in reverse,
// the ram object waiting and running, the end camera, and the carriers' walk back to the army.
#include <gtest/gtest.h>

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "finale/carried_ram/end_level.h"
#include "finale/carried_ram/ram_run_end.h"
#include "finale/carried_ram/unit_ariete_controller.h"
#include "finale/player_movers.h"
#include "finale_fixture.h"
#include "platform/rendering.h"

namespace finale_test {
namespace {

using finale::EndLevel;
using finale::PlayerFindEnd;
using finale::PlayerFindTower;
using finale::UnitArieteController;

class RamFormation : public FinaleFixture {
 protected:
  // A carried-ram level: the army standing just behind the end trigger, the ram object, a
  // level-complete trigger ahead (inactive) and the end camera under the ram.
  void build(int soldiers) {
    army_ = &playerArmy(soldiers, Vector3(0, 0, 285));
    GameObject& segment = templateObject("Segment");
    segment.transform().setPosition(Vector3(0, 0.7f, 0));

    ram_ = &objectAt("Unit_Ariete", Vector3(0, 0, 280));
    auto& box = ram_->addComponent<Collider>();
    box.center = Vector3(0, 1, 0);
    box.size = Vector3(4, 2, 40);
    ram_->addComponent<platform::RigidBody>().isKinematic = true;
    head_ = &ram_->addComponent<platform::MeshRenderer>();
    head_->mesh = "ramHead";
    head_->setEnabled(false);
    controller_ = &ram_->addComponent<UnitArieteController>();
    controller_->setEnabled(false);
    controller_->speed = 6;
    camera_ = &objectAt("CameraEnd", Vector3(0, 305, 250), &ram_->transform());

    nextLevel_ = &objectAt("LevelComplete", Vector3(0, 0, 350));
    nextLevel_->setActive(false);

    GameObject& trigger = objectAt("pref_end_level", Vector3(0, 0, 290));
    end_ = &trigger.addComponent<EndLevel>();
    end_->ariete = &segment;
    end_->target = &army_->gameObject();
    end_->unitAriete = ram_;
    end_->nextLevel = nextLevel_;
    end_->endPosition.resize(40);
    controller_->nextLevel = nextLevel_;
    controller_->cameraEnd = &camera_->transform();
    controller_->endLevelScript = end_;
    start();
  }

  std::vector<GameObject*> soldiers() { return army_->getActiveChildren(); }
  PlayerFindTower& towerWalk(size_t i) { return *end_->unitList[i]->getComponent<PlayerFindTower>(); }
  PlayerFindEnd& slotWalk(size_t i) { return *end_->unitList[i]->getComponent<PlayerFindEnd>(); }
  void expectHandedOver() {
    EXPECT_FALSE(army_->enabled());
    EXPECT_FALSE(army_->getComponent<crowd::TargetMovement>()->enabled());
    EXPECT_EQ(army_->transform().parent(), &ram_->transform());
    EXPECT_TRUE(controller_->enabled());
  }

  crowd::CrowdPositioner* army_ = nullptr;
  GameObject* ram_ = nullptr;
  GameObject* camera_ = nullptr;
  GameObject* nextLevel_ = nullptr;
  EndLevel* end_ = nullptr;
  UnitArieteController* controller_ = nullptr;
  platform::MeshRenderer* head_ = nullptr;  // the ram's iron head, hidden until its first log
};

TEST_F(RamFormation, EndPositionsAreFourColumnsByTenRows) {
  build(1);
  ASSERT_EQ(end_->endPosition.size(), 40u);
  EXPECT_EQ(end_->endPosition[0], Vector3(6, 0, 410));
  EXPECT_EQ(end_->endPosition[3], Vector3(-3, 0, 410));
  EXPECT_EQ(end_->endPosition[4], Vector3(6, 0, 405));
  EXPECT_EQ(end_->endPosition[39], Vector3(-3, 0, 365));
  EXPECT_EQ(end_->cont, 40);
  EXPECT_EQ(end_->joystick.get(), engine.find("TargetPlayerFlock/JoystickCanvas"));
}

TEST_F(RamFormation, ArmyOfTenCompletesInOrderAndNeverShowsZero) {
  build(10);
  const auto army = soldiers();
  GameObject* joystick = end_->joystick.get();
  for (size_t k = 0; k < army.size(); ++k) {
    enter(*end_, *army[k]);
    EXPECT_GT(army_->currentActiveChildren, 0) << "after carrier " << k;
    EXPECT_TRUE(nextLevel_->activeSelf());
    EXPECT_EQ(controller_->unitArietCont, static_cast<int>(k) + 1);
  }
  EXPECT_FALSE(joystick->activeSelf());
  EXPECT_EQ(army_->currentActiveChildren, 10);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(towerWalk(i).towerEndPosition, end_->endPosition[i]) << i;
    EXPECT_TRUE(slotWalk(i).enabled());
    EXPECT_EQ(slotWalk(i).targetPosition, end_->unitPositionList[i]);
    EXPECT_EQ(end_->unitList[i]->transform().parent(), &ram_->transform());
    EXPECT_EQ(end_->arieteList[i]->transform().parent(), &ram_->transform());
  }
  expectHandedOver();
  EXPECT_EQ(nextLevel_->transform().position(), Vector3(0, 0, 350));
}

TEST_F(RamFormation, SlotsAndSegmentsOfTheFirstCarriers) {
  build(5);
  const auto army = soldiers();
  EXPECT_FALSE(head_->enabled());
  for (int k = 0; k < 3; ++k) {
    enter(*end_, *army[static_cast<size_t>(k)]);
    EXPECT_TRUE(head_->enabled()) << "after carrier " << k;
  }
  const Vector3 slots[] = {{1.3f, 0, 290}, {-1.3f, 0, 289}, {1.3f, 0, 288}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(end_->unitPositionList[i], slots[i]);
    EXPECT_EQ(end_->arieteList[i]->transform().position(), Vector3(0, 0.7f, slots[i].z));
    EXPECT_EQ(end_->arieteList[i]->transform().parent(), nullptr);  // bound only when the ram is complete
  }
  EXPECT_FLOAT_EQ(end_->unitPosition, 287);
  EXPECT_FLOAT_EQ(end_->side, -1.3f);
  EXPECT_TRUE(army_->enabled());  // still collecting
}

// 55 soldiers: 40 carriers, 15 stay with the army under the ram; exactly 40: the last carrier
// empties the army. Either way the ram is full and handed out in reverse.
class FullRam : public RamFormation, public ::testing::WithParamInterface<int> {};

TEST_P(FullRam, TakesFortyInReverseAndTheRestStay) {
  build(GetParam());
  const auto army = soldiers();
  for (GameObject* s : army) enter(*end_, *s);
  ASSERT_EQ(end_->unitList.size(), 40u);
  EXPECT_EQ(controller_->unitArietCont, 40);
  EXPECT_EQ(army_->currentActiveChildren, 40);
  EXPECT_EQ(nextLevel_->transform().position(), Vector3(0, 100, 0));
  EXPECT_EQ(towerWalk(0).towerEndPosition, end_->endPosition[39]);
  EXPECT_EQ(towerWalk(39).towerEndPosition, end_->endPosition[0]);
  expectHandedOver();
  for (size_t k = 40; k < army.size(); ++k) {
    EXPECT_EQ(army[k]->transform().parent(), &army_->transform());
    EXPECT_FALSE(army[k]->getComponent<PlayerFindEnd>()->enabled());
  }
}

INSTANTIATE_TEST_SUITE_P(Armies, FullRam, ::testing::Values(55, 40));

TEST_F(RamFormation, ACarrierPassingTheTriggerAgainIsNotTakenTwice) {
  build(3);
  GameObject* first = soldiers()[0];
  enter(*end_, *first);
  enter(*end_, *first);
  EXPECT_EQ(end_->unitList.size(), 1u);
  EXPECT_EQ(army_->currentActiveChildren, 2);
  EXPECT_EQ(controller_->unitArietCont, 1);
}

TEST_F(RamFormation, RamStartsWhenTheLastCarrierIsInItsSlot) {
  build(3);
  const auto army = soldiers();
  // The first carrier starts far off, so it is still walking when the ram sets off.
  army[0]->transform().setPosition(Vector3(0, 0, 200));
  for (GameObject* s : army) enter(*end_, *s);
  GameObject& last = *end_->unitList.back();
  const PlayerFindEnd& lastWalk = *last.getComponent<PlayerFindEnd>();

  int frame = 0;
  while (lastWalk.enabled() && frame < 200) {
    EXPECT_FALSE(controller_->startSpeed);
    EXPECT_FLOAT_EQ(ram_->transform().position().z, 280);
    frames(1);
    ++frame;
  }
  ASSERT_LT(frame, 200);
  frames(1);
  EXPECT_TRUE(controller_->startSpeed);
  EXPECT_GT(ram_->transform().position().z, 280);
  EXPECT_TRUE(slotWalk(0).enabled());  // the far carrier is still on its way
  // Taken off its formation: no steering, no fighting, no body.
  EXPECT_FALSE(last.getComponent<units::FlockBase>()->enabled());
  EXPECT_FALSE(last.getComponent<units::Soldier>()->enabled());
  EXPECT_EQ(last.getComponent<platform::RigidBody>(), nullptr);

  // It reaches its slot's fixed world point, then rides along with the ram, behind its slot.
  frames(150);
  ASSERT_FALSE(slotWalk(0).enabled());
  auto offset = [&] { return end_->unitList[0]->transform().position().z - ram_->transform().position().z; };
  const float riding = offset();
  EXPECT_LT(riding, end_->unitPositionList[0].z - 280 - 1);
  frames(60);
  EXPECT_NEAR(offset(), riding, 1e-3);
}

TEST_F(RamFormation, EachWaitingFrameSchedulesOneNextLevelCall) {
  build(1);
  nextLevel_->setActive(true);
  controller_->setEnabled(true);  // no carrier: the ram waits for ever
  frames(30);
  controller_->setEnabled(false);
  EXPECT_EQ(nextLevel_->transform().position(), Vector3(0, 0, 350));  // each call comes 0.5 s later
  frames(31);
  EXPECT_EQ(nextLevel_->transform().position(), Vector3(0, 0, 320));
  frames(30);
  EXPECT_EQ(nextLevel_->transform().position(), Vector3(0, 0, 320));
}

TEST_F(RamFormation, EndCameraComesDownToTwentyThreeSeventyFiveAndFollows) {
  build(1);
  camera_->transform().setLocalPosition(Vector3(0, 25, -30));
  controller_->setEnabled(true);
  const float expectedY[] = {24.75f, 24.5f, 24.25f, 24.0f, 23.75f, 23.75f, 23.75f};
  for (size_t f = 0; f < std::size(expectedY); ++f) {
    frames(1);
    EXPECT_FLOAT_EQ(camera_->transform().localPosition().y, expectedY[f]) << "frame " << f + 1;
  }
  // 38 from the collider's centre (both in the ram's own space), more than 20 with no carrier:
  // a quarter unit forward every frame.
  EXPECT_FLOAT_EQ(camera_->transform().localPosition().z, -30 + 7 * 0.25f);
  EXPECT_GE(controller_->distance, 20);
}

TEST_F(RamFormation, EndCameraSettlesTheCarriersPlusTwentyFromTheRam) {
  // The ram runs far down the track; the point, local to the ram, compares itself with the
  // collider's local centre, so it stops once it is closer than carriers + 20 and stays.
  build(10);
  for (GameObject* s : soldiers()) enter(*end_, *s);
  ASSERT_EQ(end_->unitList.size(), 10u);
  camera_->transform().setLocalPosition(Vector3(0, 25, -30));
  controller_->setEnabled(true);
  frames(300);
  const Vector3 settled = camera_->transform().localPosition();
  EXPECT_LT(controller_->distance, 30.0f);
  // The last step forward began 30 or more away.
  EXPECT_GE(Vector3::distance(settled - Vector3(0, 0, 0.25f), Vector3(0, 1, 0)), 30.0f);
  frames(120);
  EXPECT_EQ(camera_->transform().localPosition(), settled);
}

TEST_F(RamFormation, AtTheRunsEndTheCarriersRejoinTheArmy) {
  build(3);
  for (GameObject* s : soldiers()) enter(*end_, *s);
  GameObject& runEnd = objectAt("RamRunEnd", Vector3(0, 0, 330));
  auto& release = runEnd.addComponent<finale::RamRunEnd>();
  release.endLevel = end_;

  enter(release, *end_->unitList[0]);  // the ram is not running yet
  EXPECT_FALSE(release.hasBeenActivated);
  frames(120);
  ASSERT_TRUE(controller_->startSpeed);
  GameObject stranger("Stranger");
  stranger.addComponent<Collider>();
  release.onTriggerEntry(colliderOf(stranger));
  EXPECT_FALSE(release.hasBeenActivated);

  enter(release, *end_->unitList[1]);
  EXPECT_TRUE(release.hasBeenActivated);
  for (const auto& carrier : end_->unitList) {
    EXPECT_EQ(carrier->transform().parent(), nullptr);
    EXPECT_TRUE(carrier->getComponent<PlayerFindTower>()->enabled());
  }
  frames(600);
  GameObject& flock = army_->gameObject();
  EXPECT_FALSE(ram_->activeSelf());
  EXPECT_EQ(flock.transform().parent(), nullptr);
  EXPECT_TRUE(flock.activeInHierarchy());
  EXPECT_TRUE(flock.getComponent<crowd::TargetMovement>()->enabled());
  for (size_t i = 0; i < end_->unitList.size(); ++i) {
    GameObject& carrier = *end_->unitList[i];
    EXPECT_TRUE(carrier.activeInHierarchy()) << i;
    EXPECT_EQ(carrier.transform().parent(), &flock.transform()) << i;
    EXPECT_FALSE(carrier.getComponent<PlayerFindTower>()->enabled());
  }
}

}  // namespace
}  // namespace finale_test
