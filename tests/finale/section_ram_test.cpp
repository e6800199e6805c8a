// The ram of sections: the assembly point's rows and sections, walls taking sections and
// breaking, the label's flash, the doors' swing, and the plain forward mover.
#include <gtest/gtest.h>

#include <cmath>

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "finale/ram_against_walls/go_to_ariete.h"
#include "finale/ram_against_walls/move_obj.h"
#include "finale/ram_against_walls/wall_end_level.h"
#include "finale_fixture.h"
#include "platform/effects.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "units/soldier.h"

namespace finale_test {
namespace {

using finale::GoToAriete;
using finale::WallEndLevel;

// Each test starts with build(), which makes the army and the hidden ram; until then ram_ is null
// and strike() and activeSections() would dereference it. The army's entry into the assembly point
// is then handed over with enter(*ram_, ...), which forms the ram, and strike() drives its
// sections into a wall one by one. A wall may be made before or after the ram is formed.
class SectionRam : public FinaleFixture {
 protected:
  // The army stands at x = 3, off the centre line, so that centring it shows as a change. The
  // ram's references are filled in before start(), after which its sections are expected to exist.
  void build(int soldiers) {
    army_ = &playerArmy(soldiers, Vector3(3, 0, 100));
    GameObject& section = templateObject("Section", "ArieteOrUnit");
    GameObject& holder = objectAt("RamHolder", Vector3(0, 0, 0));
    nextLevel_ = &objectAt("LevelComplete", Vector3(0, 0, 500));
    // Hidden here so that a test can tell that forming the ram is what turns it on.
    nextLevel_->setActive(false);
    // No volume: the tests hand the army's entry over themselves.
    GameObject& point = objectAt("AssemblyPoint", Vector3(0, 0, 100));
    ram_ = &point.addComponent<GoToAriete>();
    ram_->arieteParent = &holder.transform();
    ram_->arieteSectionPrefab = &section;
    ram_->nextLevel = nextLevel_;
    start();
  }

  // A wall of the given resistance with a hidden label, two closed doors and a hit effect.
  WallEndLevel& wall(int resistance, int amount = 3) {
    GameObject& effect = templateObject("Hit", "HitEffect");
    GameObject& go = objectAt("Wall", Vector3(0, 0, 200));
    go.addComponent<Collider>().isTrigger = true;
    auto& w = go.addComponent<WallEndLevel>();
    w.resistance = resistance;
    w.amount = amount;
    w.ramParticles = &effect;
    GameObject& label = objectAt("Label", Vector3(), &go.transform());
    w.amountTxt = &label.addComponent<platform::UIText>();
    w.leftDoor = &objectAt("LeftDoor", Vector3(-2, 0, 200), &go.transform()).transform();
    w.rightDoor = &objectAt("RightDoor", Vector3(2, 0, 200), &go.transform()).transform();
    // The wall gets one frame to set itself up: straight after this call the flash test reads the
    // text "5x" on a label that is no longer shown.
    frames(1);
    return w;
  }

  // Each strike takes the list's front section afresh, because a wall that accepts a section
  // removes it from the list and the next one moves up to the front.
  void strike(WallEndLevel& w, int times) {
    for (int i = 0; i < times; ++i) {
      // In a helper a failed ASSERT returns from strike() alone; the calling test carries on with
      // its own checks.
      ASSERT_FALSE(ram_->arieteSectionsList.empty());
      enter(w, *ram_->arieteSectionsList.front());
    }
  }

  int activeSections() const {
    int n = 0;
    // Empty handles are passed over, and a section under a hidden parent counts as hidden too.
    for (const auto& s : ram_->arieteSectionsList)
      if (s && s->activeInHierarchy()) ++n;
    return n;
  }

  crowd::CrowdPositioner* army_ = nullptr;
  GameObject* nextLevel_ = nullptr;
  GoToAriete* ram_ = nullptr;
};

TEST_F(SectionRam, SetUpMakesThirtyHiddenSections) {
  // The army's size plays no part yet: thirty sections are made up front and stay hidden, and the
  // army's entry later decides how many are shown.
  build(5);
  EXPECT_EQ(GoToAriete::instance.get(), ram_);
  ASSERT_EQ(ram_->arieteSectionsList.size(), 30u);
  EXPECT_EQ(activeSections(), 0);
  // build() never sets this field, so the ram must have found the army by itself.
  EXPECT_EQ(ram_->targetPlayerFlock.get(), &army_->gameObject());
}

// A full row takes 8 soldiers, so fullRows is soldiers / 8 rounded down. The section count is 3 x
// soldiers / 4 rounded down, with the 30 prepared sections as the ceiling.
struct ArmyCase {
  int soldiers, fullRows, sections;
};

class ArmySize : public SectionRam, public ::testing::WithParamInterface<ArmyCase> {};

TEST_P(ArmySize, DecidesRowsAndSections) {
  const ArmyCase c = GetParam();
  build(c.soldiers);
  std::vector<GameObject*> soldiers = army_->getActiveChildren();
  std::vector<Vector3> before;
  // The places are noted before the entry, since soldiers left over from the last full row must
  // still have exactly these afterwards.
  for (GameObject* s : soldiers) before.push_back(s->getComponent<units::FlockBase>()->targetDifference);

  enter(*ram_, army_->gameObject());
  EXPECT_EQ(ram_->arieteCont, c.sections);
  EXPECT_EQ(activeSections(), c.sections);
  for (size_t k = 0; k < soldiers.size(); ++k) {
    const units::FlockBase& f = *soldiers[k]->getComponent<units::FlockBase>();
    // With 20 soldiers, indices 0 to 15 fill two rows; 16 to 19 go to the else branch and keep
    // both their old place and their speed of 8.
    if (k < static_cast<size_t>(c.fullRows) * 8) {
      const int col = static_cast<int>(k % 8), row = static_cast<int>(k / 8);
      // Columns are 2 apart, with 2 more added from the fifth on: column 3 lands at -2 and column
      // 4 at 2, leaving a gap of 4 in the middle for the ram.
      EXPECT_FLOAT_EQ(f.targetDifference.x, -8.0f + 2.0f * static_cast<float>(col) + (col >= 4 ? 2.0f : 0.0f));
      // Row 0 stands at 20, row 1 at 0 and row 2 at -20, relative to the army.
      EXPECT_FLOAT_EQ(f.targetDifference.z, 20.0f - 20.0f * static_cast<float>(row));
      EXPECT_FLOAT_EQ(f.targetDifference.y, before[k].y);
      EXPECT_FLOAT_EQ(f.horizontalSpeed, 50);
      EXPECT_FLOAT_EQ(f.verticalSpeed, 25);
    } else {
      EXPECT_EQ(f.targetDifference, before[k]) << k;
      EXPECT_FLOAT_EQ(f.horizontalSpeed, 8);
    }
  }
}

// 7 soldiers give 21 / 4 = 5 sections without filling a row, and 20 give 15. 40 give exactly 30,
// while 60 would give 45 and are held at 30.
INSTANTIATE_TEST_SUITE_P(Armies, ArmySize,
                         ::testing::Values(ArmyCase{7, 0, 5}, ArmyCase{20, 2, 15}, ArmyCase{40, 5, 30},
                                           ArmyCase{60, 7, 30}));

// Only full rows count for the middle. 8 soldiers have one row at 20, so it is (20 + 0) / 2 = 10;
// 40 have rows from 20 down to -60, so it is -20.
struct DrawnRanksCase {
  int soldiers;
  float middle;                // of the view: half way from the last row (or 0) to the front one
  std::vector<float> lastRank;  // the partial rank's columns, left to right as filled
};

class DrawnRanks : public SectionRam, public ::testing::WithParamInterface<DrawnRanksCase> {};

// The rows stand 20 apart along the ram; the soldiers are drawn closed up into ranks 2.5 apart
// round the view's middle, the partial rank filled from the ram outwards, after closing up
// over 0.6 s. Where they stand, and so the game, is untouched.
TEST_P(DrawnRanks, TheArmyIsDrawnInRanksAndFiles) {
  const DrawnRanksCase c = GetParam();
  build(c.soldiers);
  std::vector<GameObject*> soldiers = army_->getActiveChildren();
  GameObject& sword = *soldiers[0]->getComponent<units::Soldier>()->SwordGOs.front();
  // The sword gets a renderer before the army enters, so the last check can show that a held
  // object is shifted together with its holder.
  auto& held = sword.addComponent<platform::MeshRenderer>();
  enter(*ram_, army_->gameObject());
  // Read after the entry, which has just moved the full rows; the drawn offsets are relative to
  // these new places.
  std::vector<Vector3> stands;
  for (GameObject* s : soldiers) stands.push_back(s->getComponent<units::FlockBase>()->targetDifference);
  auto drawnAt = [&](size_t k) {
    return stands[k] + soldiers[k]->getComponent<platform::SkinnedMeshRenderer>()->drawnOffset;
  };
  frames(18);  // half way: the figures are on their way, none has jumped
  // The integer division is intended: 63 / 8 gives 7 full ranks, and a partial rank is added
  // separately below.
  const float fullRanks = static_cast<float>(c.soldiers / 8);
  const float ranks = fullRanks + (c.lastRank.empty() ? 0.0f : 1.0f);
  // The ranks are spread evenly round the middle. For 63 soldiers there are 8 ranks, so the first
  // is at -40 + 8.75 = -31.25 and the last 17.5 behind it, at -48.75.
  const float first = c.middle + 1.25f * (ranks - 1);
  const float last = first - 2.5f * (ranks - 1);
  const Vector3 halfway = soldiers.back()->getComponent<platform::SkinnedMeshRenderer>()->drawnOffset;
  const float fullWay = last - stands.back().z;
  // The bounds are wide so that the shape of the movement stays free. With 8 soldiers the way is
  // from 20 to 10, so the shift must be between 2 and 8 by now.
  EXPECT_GT(std::fabs(halfway.z), 0.2f * std::fabs(fullWay));
  EXPECT_LT(std::fabs(halfway.z), 0.8f * std::fabs(fullWay));
  // 48 frames make 0.8 s, past the 0.6 s that closing up takes.
  frames(30);
  for (size_t k = 0; k < soldiers.size(); ++k) {
    const size_t rank = k / 8;
    // When the army divides evenly by 8 no soldier reaches this rank, so the empty lastRank is
    // never indexed.
    const bool partial = rank == static_cast<size_t>(fullRanks);
    const float x = partial ? c.lastRank[k % 8]
                            : std::vector<float>{-8, -6, -4, -2, 2, 4, 6, 8}[k % 8];
    EXPECT_FLOAT_EQ(drawnAt(k).x, x) << k;
    EXPECT_FLOAT_EQ(drawnAt(k).z, first - 2.5f * static_cast<float>(rank)) << k;
    EXPECT_EQ(soldiers[k]->getComponent<units::FlockBase>()->targetDifference, stands[k]) << k;
  }
  EXPECT_EQ(held.drawnOffset, soldiers[0]->getComponent<platform::SkinnedMeshRenderer>()->drawnOffset);
}

INSTANTIATE_TEST_SUITE_P(Armies, DrawnRanks,
                         ::testing::Values(DrawnRanksCase{8, 10, {}}, DrawnRanksCase{26, 0, {-2, 2}},
                                           DrawnRanksCase{40, -20, {}},
                                           DrawnRanksCase{63, -40, {-2, 2, -4, 4, -6, 6, -8}}));

TEST_F(SectionRam, AnArmyTooSmallForARowIsDrawnWhereItStands) {
  // Seven is one short of a full row. The 40 frames run past the closing-up time, so a shift that
  // merely started late would still show.
  build(7);
  enter(*ram_, army_->gameObject());
  frames(40);
  for (GameObject* s : army_->getActiveChildren())
    EXPECT_EQ(s->getComponent<platform::SkinnedMeshRenderer>()->drawnOffset, Vector3());
}

TEST_F(SectionRam, TheArmyIsCentredSpedUpAndCarriesTheRam) {
  build(12);
  GameObject& flock = army_->gameObject();
  const Vector3 before = flock.transform().position();
  enter(*ram_, flock);
  EXPECT_FALSE(flock.transform().findChild("JoystickCanvas")->gameObject().activeSelf());
  // Only the sideways position is reset; height and progress along the track stay as they were.
  EXPECT_EQ(flock.transform().position(), Vector3(0, before.y, before.z));
  const auto& tm = *flock.getComponent<crowd::TargetMovement>();
  EXPECT_FLOAT_EQ(tm.maxForwardSpeed, 20);
  EXPECT_FLOAT_EQ(tm.constantForwardSpeed, 20);
  EXPECT_FLOAT_EQ(tm.forwardSpeed, 20);
  platform::Transform& holder = *ram_->arieteParent;
  EXPECT_EQ(holder.parent(), &flock.transform());
  EXPECT_EQ(holder.position(), Vector3(0, 1.5f, before.z + 30));  // 30 ahead of the leader point
  // 12 soldiers make 36 / 4 = 9 sections. They are 20 / 3 apart, so three sections span the
  // distance between two rows of soldiers.
  for (int d = 0; d < 9; ++d)
    EXPECT_EQ(ram_->arieteSectionsList[static_cast<size_t>(d)]->transform().localPosition(),
              Vector3(0, 0, -20.0f * static_cast<float>(d) / 3.0f));
  EXPECT_TRUE(nextLevel_->activeSelf());
  EXPECT_EQ(flock.getComponent<Collider>()->size, Vector3(1, 1, 40));
}

TEST_F(SectionRam, AWallOfThreeBreaksAgainstFiveSections) {
  build(7);
  enter(*ram_, army_->gameObject());
  WallEndLevel& w = wall(3);
  // The source joins after the wall's first frame and must still be heard when the wall breaks.
  auto& breach = w.gameObject().addComponent<platform::AudioSource>();
  strike(w, 2);
  EXPECT_TRUE(w.getComponent<Collider>()->enabled());
  EXPECT_FALSE(w.amountTxt->enabled());
  EXPECT_EQ(breach.playCount(), 0);  // heard only as the wall gives way
  strike(w, 1);
  EXPECT_EQ(breach.playCount(), 1);
  EXPECT_EQ(w.resistance, 0);
  EXPECT_FALSE(w.getComponent<Collider>()->enabled());
  EXPECT_TRUE(w.amountTxt->enabled());
  // Five sections less three strikes leave 2 in use, and the list shrinks from 30 to 27 because
  // struck sections leave it.
  EXPECT_EQ(ram_->arieteCont, 2);
  EXPECT_EQ(ram_->arieteSectionsList.size(), 27u);
  // What was the fourth section is now the front one.
  EXPECT_EQ(ram_->arieteSectionsList[0]->transform().localPosition(), Vector3(0, 0, 0));
  frames(1);
  // One effect for each accepted strike; the template they are copied from is not among those
  // found.
  EXPECT_EQ(engine.findAllWithTag("HitEffect").size(), 3u);
  EXPECT_EQ(activeSections(), 2);  // the struck ones are gone
}

TEST_F(SectionRam, AWallOfSixUsesUpFourSectionsAndStands) {
  build(6);  // (3 x 6) / 4 = 4 sections
  enter(*ram_, army_->gameObject());
  ASSERT_EQ(ram_->arieteCont, 4);
  WallEndLevel& w = wall(6);
  strike(w, 4);
  // All four sections are spent and 6 - 4 = 2 resistance remains, so the collider stays on. The
  // list still holds 26 hidden sections, so it is the count of zero, not an empty list, that stops
  // the next strike.
  EXPECT_EQ(ram_->arieteCont, 0);
  EXPECT_EQ(w.resistance, 2);
  EXPECT_TRUE(w.getComponent<Collider>()->enabled());
  // Struck again with nothing left: ignored.
  enter(w, *ram_->arieteSectionsList.front());
  EXPECT_EQ(ram_->arieteCont, 0);
  EXPECT_EQ(w.resistance, 2);
  EXPECT_EQ(ram_->arieteSectionsList.size(), 26u);
  frames(1);
  EXPECT_EQ(engine.findAllWithTag("HitEffect").size(), 4u);
}

TEST_F(SectionRam, StrikesThatCannotTakeASectionAreIgnored) {
  build(8);
  WallEndLevel& w = wall(2);
  GameObject& stray = templateObject("Stray", "ArieteOrUnit");
  // The copy carries the ram's tag, so the tag check cannot be what turns these two strikes away.
  GameObject& other = engine.instantiate(stray);
  // The ram was never formed: no section to take.
  enter(w, other);
  EXPECT_EQ(w.resistance, 2);
  // A level without an assembly point.
  GoToAriete::instance = nullptr;
  enter(w, other);
  EXPECT_EQ(w.resistance, 2);
  // Anything not tagged as the ram.
  GoToAriete::instance = ram_;
  // Now the ram is formed, with 24 / 4 = 6 sections, so the army's own strike can fail only
  // through its tag.
  enter(*ram_, army_->gameObject());
  enter(w, army_->gameObject());
  EXPECT_EQ(w.resistance, 2);
  EXPECT_EQ(ram_->arieteCont, 6);
  frames(1);
  EXPECT_TRUE(engine.findAllWithTag("HitEffect").empty());
}

TEST_F(SectionRam, LabelFlashesForAThirdOfASecondAndDoorsTurnFortyOneFrames) {
  build(8);
  enter(*ram_, army_->gameObject());
  WallEndLevel& w = wall(1, 5);
  EXPECT_EQ(w.amountTxt->text, "5x");
  EXPECT_FALSE(w.amountTxt->enabled());
  frames(10);
  EXPECT_FLOAT_EQ(w.leftDoor->localEulerAngles().z, 0);  // standing walls keep their doors shut
  strike(w, 1);
  EXPECT_TRUE(w.amountTxt->enabled());

  int turning = 0;
  // No frame has run since the strike, so this is still the closed angle and the first turn is
  // counted.
  float previous = w.leftDoor->localEulerAngles().z;
  for (int f = 1; f <= 90; ++f) {
    frames(1);
    const float now = w.leftDoor->localEulerAngles().z;
    if (now != previous) ++turning;
    previous = now;
    // 0.3 s is 18 frames of 1/60 s; the first call comes due in the 19th.
    if (f <= 17) {
      EXPECT_TRUE(w.amountTxt->enabled()) << f;
    }
    // Frames 18 and 19 are left unchecked, as rounding in the summed frame times may move the
    // switch by a frame.
    if (f >= 20) {
      EXPECT_FALSE(w.amountTxt->enabled()) << f;
    }
  }
  EXPECT_EQ(turning, 41);
  // 237 is 123 short of a full turn, which spread evenly over the 41 turning frames is 3 degrees a
  // frame.
  EXPECT_NEAR(w.leftDoor->localEulerAngles().z, 237, 1e-3);
  EXPECT_NEAR(w.rightDoor->localEulerAngles().z, 237, 1e-3);
}

TEST_F(SectionRam, ADoorOpenedPartwayNeverMoves) {
  build(8);
  enter(*ram_, army_->gameObject());
  WallEndLevel& w = wall(1);
  w.leftDoor->setLocalEulerAngles(Vector3(0, 0, 100));
  strike(w, 1);
  frames(10);
  EXPECT_NEAR(w.leftDoor->localEulerAngles().z, 100, 1e-3);
  // The right door was closed and still does not swing: one door standing partway open holds back
  // both.
  EXPECT_NEAR(w.rightDoor->localEulerAngles().z, 0, 1e-3);
}

TEST_F(SectionRam, SendAllForwardMovesEverySectionAThirdOfZDelta) {
  build(8);
  // 9 / 3 gives the expected step of 3. The ram has not been formed, so the section checked is a
  // hidden one and moves all the same.
  ram_->zDelta = 9;
  const Vector3 before = ram_->arieteSectionsList[5]->transform().localPosition();
  ram_->SendAllForward();
  EXPECT_EQ(ram_->arieteSectionsList[5]->transform().localPosition(), before + Vector3(0, 0, 3));
}

TEST(MoveObj, MovesForwardOnlyWhenMarked) {
  game::registerAllTypes();
  platform::Engine engine;
  GameObject& still = engine.createObject("Still");
  GameObject& moving = engine.createObject("Moving");
  auto& a = still.addComponent<finale::MoveObj>();
  auto& b = moving.addComponent<finale::MoveObj>();
  a.speed = b.speed = 6;
  // The mark is the one difference between the two objects; 60 steps of 1/60 s at speed 6 take the
  // marked one 6 units.
  b.unitArietCont = 1;
  for (int i = 0; i < 60; ++i) engine.step(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(still.transform().position().z, 0);
  EXPECT_NEAR(moving.transform().position().z, 6, 1e-4);
}

}  // namespace
}  // namespace finale_test
