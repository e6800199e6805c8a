// The arrow wall: its store of arrows, the order in which it aims them, the halt with shield
// bearers sent ahead, release and sinking, the touch that switches it off, and what a level may ask.
#include <algorithm>

#include "platform/scene_loader.h"
#include "traps/arrow_wall_trap.h"
#include "traps/trap_fixture.h"
#include "units/arrow.h"

namespace army_test {
namespace {

using traps::ArrowWallTrap;
using units::ArrowsDamageController;

// Builds a wall in front of the army that TrapFixture provides. Tests place the army at a chosen
// distance, run frames and read the wall's state, the arrows' targets and the survivors. Most need
// standingArmy() first, and wall() already runs one frame, so the wall is set up when it returns.
class ArrowWall : public TrapFixture {
 protected:
  // With these defaults an army 15 away is within setUpDistance and only gets aimed at; at 9 it is
  // within attackDistance too and the arrows are released.
  struct WallSettings {
    float z = 100;
    int arrows = 10;
    float setUpDistance = 20;
    int attackDistance = 10;
  };

  // A wall across the track with 32 arrow positions on its face, a label and a trigger volume.
  ArrowWallTrap& wall(const WallSettings& s) {
    // The arrow is built detached and turned into a template, so it serves as the pattern for the
    // wall's copies and does not stand in the scene as an arrow of its own.
    GameObject& arrow = engine.createDetached("Arrow");
    arrow.addComponent<ArrowsDamageController>().speed = 40;
    engine.makeTemplate(arrow);
    GameObject& dust = engine.createDetached("WallDust");
    engine.makeTemplate(dust);

    GameObject& go = engine.createObject("ArrowWall");
    go.transform().setPosition(Vector3(0, 0, s.z));
    // Kept so that a test can enlarge the volume later and make the wall touch the army without
    // moving either.
    wallVolume = &trigger(go, Vector3(20, 4, 1));
    GameObject& slotsRoot = engine.createObject("Slots", &go.transform());
    // Lays the positions out in four rows of eight. Position 0 is at x -3.5, y 1; position 31 has
    // 31 % 8 = 7 and 31 / 8 = 3, which gives x 3.5, y 4. The z of -0.5 puts them on the side the
    // army comes from.
    for (int i = 0; i < ArrowWallTrap::kArrowPool; ++i)
      engine.createObject("Slot", &slotsRoot.transform())
          .transform()
          .setLocalPosition(Vector3(static_cast<float>(i % 8) - 3.5f, 1.0f + static_cast<float>(i / 8), -0.5f));
    // The trap is added after its slots exist, and its fields are filled before the first frame,
    // in which it reads them to place the arrows.
    auto& w = go.addComponent<ArrowWallTrap>();
    w.arrowPref = &arrow;
    w.deathEffect = &dust;
    w.arrowsAmount = s.arrows;
    w.setUpDistance = s.setUpDistance;
    w.attackDistance = s.attackDistance;
    w.arrowsSlot = &slotsRoot;
    w.arrowsAmountText = &label(go);
    frames(1);  // the wall's set-up
    return w;
  }

  static ArrowsDamageController& flightOf(const ArrowWallTrap& w, size_t i) {
    return *w.allActiveArrows[i]->getComponent<ArrowsDamageController>();
  }
  // The pool index of the soldier arrow i is aimed at, or -1 for none.
  int aimOf(const ArrowWallTrap& w, size_t i) {
    // Compares transforms by address. The target may be null, before aiming for instance, so t is
    // tested before it is compared.
    const platform::Transform* t = flightOf(w, i).target.get();
    for (size_t k = 0; k < player->children.size(); ++k)
      if (t && t == &player->children[k]->transform()) return static_cast<int>(k);
    return -1;
  }

  platform::Collider* wallVolume = nullptr;
};

// The wall makes its full store of 32 arrows whatever the level asks for and activates the first
// arrowsAmount of them. Their controllers stay disabled, which keeps the arrows on the wall until
// release.
TEST_F(ArrowWall, SetUpPlacesArrowsAmountOfItsThirtyTwoCopiesOnTheSlotsAndShowsTheCount) {
  standingArmy(5);
  ArrowWallTrap& w = wall({.arrows = 12});
  ASSERT_EQ(w.arrows.size(), 32u);
  ASSERT_EQ(w.allActiveArrows.size(), 12u);
  ASSERT_EQ(w.slots.size(), 32u);
  for (size_t i = 0; i < w.arrows.size(); ++i) {
    const GameObject& a = *w.arrows[i];
    EXPECT_EQ(a.transform().parent(), &w.transform());
    EXPECT_FALSE(a.getComponent<ArrowsDamageController>()->enabled());
    EXPECT_EQ(a.activeSelf(), i < 12) << "arrow " << i;
    if (i < 12) {
      // The active list has the same order as the store, so index i means the same arrow, and the
      // same slot, in both.
      EXPECT_EQ(w.allActiveArrows[i].get(), &a);
      EXPECT_EQ(a.transform().position(), w.slots[i]->position());
    }
  }
  EXPECT_EQ(w.arrowsAmountText->text, "12");
}

TEST_F(ArrowWall, ShieldBearersDrawTheFirstArrowsThenTheOthersThenTheShieldBearersAgain) {
  standingArmy(7);
  const std::vector<int> s = activeSlots(*player);
  ASSERT_EQ(s.size(), 7u);
  for (int k : {s[1], s[4], s[6]}) arm(k, WEAPON::SHIELD);
  ArrowWallTrap& w = wall({.arrows = 10});
  LogCapture log;
  moveArmyTo(w.transform().position().z - 15);  // within setUpDistance, not yet attackDistance
  frames(1);

  ASSERT_TRUE(w.setUped);
  EXPECT_FALSE(w.attack);
  // Shield bearers come first, from the highest entry down: 6, 4, 1. The others follow in the same
  // direction: 5, 3, 2, 0. That uses seven arrows, and the remaining three go to 6, 4 and 1 again.
  const std::vector<int> expected = {s[6], s[4], s[1], s[5], s[3], s[2], s[0], s[6], s[4], s[1]};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(aimOf(w, i), expected[i]) << "arrow " << i;
  ASSERT_EQ(log.lines.size(), 3u);  // one line per second arrow at a shield bearer
  EXPECT_NE(log.lines[0].find(": second arrow 4"), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[2].find(": second arrow 6"), std::string::npos) << log.lines[2];

  // The army halts and its shield bearers walk ahead for 1.5 s.
  EXPECT_EQ(leader().unitState, units::FlockUnitState::FIGHTING);
  for (int k : {s[1], s[4], s[6]})
    EXPECT_NE(flockAt(*player, k).targetDifference, flockAt(*player, k).initialTargetDifference);
  EXPECT_EQ(flockAt(*player, s[0]).targetDifference, flockAt(*player, s[0]).initialTargetDifference);
  // At 60 frames a second 1.5 s is 90 frames. The checks after 85 and 95 frames lie on either side
  // of it, so the test does not depend on the exact frame.
  frames(85);
  EXPECT_EQ(leader().unitState, units::FlockUnitState::FIGHTING);
  frames(10);
  EXPECT_EQ(leader().unitState, units::FlockUnitState::WALKING);
  for (int k : {s[1], s[4], s[6]})
    EXPECT_EQ(flockAt(*player, k).targetDifference, flockAt(*player, k).initialTargetDifference);
}

TEST_F(ArrowWall, TwentyUnshieldedSoldiersAgainstEightArrowsLoseTheirEightHighestEntriesAndDoNotHalt) {
  standingArmy(20);
  // Deaths have to be watched before the arrows fly for their causes to be recorded.
  watchDeaths();
  const std::vector<int> s = activeSlots(*player);
  ArrowWallTrap& w = wall({.arrows = 8});
  moveArmyTo(w.transform().position().z - 15);
  frames(1);
  // Arrow 0 takes entry 19 and arrow 7 takes entry 12, which leaves entries 0 to 11 alive, as
  // checked below.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(aimOf(w, i), s[19 - i]) << "arrow " << i;
  EXPECT_EQ(leader().unitState, units::FlockUnitState::WALKING);
  // Without a shield bearer there is no halt, and so no GoBack is scheduled to end one.
  EXPECT_FALSE(engine.isInvoking(w, "GoBack"));

  moveArmyTo(w.transform().position().z - 9);
  frames(90);
  EXPECT_EQ(player->currentActiveChildren, 12);
  for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(alive(s[i]), i < 12) << "slot " << s[i];
  EXPECT_EQ(deathCauses(true), std::vector<units::DeathCause>(8, units::DeathCause::arrowWall));
}

TEST_F(ArrowWall, AnArmyArrivingWithinBothRangesInOneFrameIsAimedAtAndShot) {
  standingArmy(7);
  ArrowWallTrap& w = wall({.arrows = 10});
  moveArmyTo(w.transform().position().z - 5);
  frames(1);
  EXPECT_TRUE(w.attack);
  EXPECT_TRUE(w.setUped);
  // Aiming has to come before release within the same frame. In the opposite order the arrows
  // would leave without targets and vanish, as in the next test.
  for (size_t i = 0; i < 10; ++i) EXPECT_TRUE(flightOf(w, i).enabled()) << "arrow " << i;
  EXPECT_NE(engine.find("WallDust"), nullptr);
  frames(60);
  EXPECT_EQ(player->currentActiveChildren, 0);
}

TEST_F(ArrowWall, ArrowsReleasedBeforeTheyHaveTargetsVanishAndHurtNobody) {
  standingArmy(7);
  // The distances are swapped here: at 8 the army is within attackDistance but not yet within
  // setUpDistance, so release comes before aiming.
  ArrowWallTrap& w = wall({.arrows = 10, .setUpDistance = 5, .attackDistance = 10});
  moveArmyTo(w.transform().position().z - 8);
  frames(2);
  EXPECT_TRUE(w.attack);
  EXPECT_FALSE(w.setUped);
  for (size_t i = 0; i < 10; ++i) EXPECT_FALSE(w.allActiveArrows[i]->activeSelf()) << "arrow " << i;
  // At 4 the wall does aim, but its arrows are already gone, so all seven soldiers live.
  moveArmyTo(w.transform().position().z - 4);
  frames(60);
  EXPECT_TRUE(w.setUped);
  EXPECT_EQ(player->currentActiveChildren, 7);
}

TEST_F(ArrowWall, TheLabelEmptiesAndTheWallSinksByAFixedHeightInEveryFrameTheArmyIsClose) {
  standingArmy(3);
  ArrowWallTrap& w = wall({.arrows = 8});
  const float startY = w.transform().position().y;
  moveArmyTo(w.transform().position().z - 15);
  frames(3);
  EXPECT_EQ(w.arrowsAmountText->text, "8");
  EXPECT_FLOAT_EQ(w.transform().position().y, startY);

  moveArmyTo(w.transform().position().z - 9);
  frames(1);
  EXPECT_EQ(w.arrowsAmountText->text, "");
  // The wall sinks 0.3 a frame, so one normal frame and two long ones make 0.9. Scaled by time,
  // each long frame would count three times and the total would be 2.1.
  frames(2, 1.0f / 20.0f);  // a longer frame sinks it no further
  EXPECT_NEAR(w.transform().position().y, startY - 0.9f, 1e-5f);

  // Once the army is out of range the wall stops where it is: it does not rise again, and the
  // label stays empty.
  moveArmyTo(w.transform().position().z - 30);
  frames(5);
  EXPECT_NEAR(w.transform().position().y, startY - 0.9f, 1e-5f);
  EXPECT_EQ(w.arrowsAmountText->text, "");
}

TEST_F(ArrowWall, ASoldierTouchingTheWallFirstLeavesItsArrowsUnreleasedForGood) {
  standingArmy(5);
  ArrowWallTrap& w = wall({.arrows = 8});
  moveArmyTo(w.transform().position().z - 15);
  frames(1);
  ASSERT_TRUE(w.setUped);
  wallVolume->size = Vector3(100, 20, 100);  // the wall's volume now reaches the army
  frames(1);
  EXPECT_FALSE(w.enabled());

  const float y = w.transform().position().y;
  // At 5 an enabled wall would release its arrows and start to sink. The unchanged height, label
  // and army show that a touch ends all of that.
  moveArmyTo(w.transform().position().z - 5);
  frames(60);
  EXPECT_FALSE(w.attack);
  for (size_t i = 0; i < 8; ++i) EXPECT_FALSE(flightOf(w, i).enabled()) << "arrow " << i;
  EXPECT_EQ(player->currentActiveChildren, 5);
  EXPECT_EQ(w.transform().position().y, y);
  EXPECT_EQ(w.arrowsAmountText->text, "8");
}

// Disabling the component does not cancel a call already scheduled on it. If it did, the army
// would stay halted with its shield bearers out in front.
TEST_F(ArrowWall, TheScheduledGoBackStillRunsAfterTheWallSwitchedItselfOff) {
  standingArmy(4);
  const std::vector<int> s = activeSlots(*player);
  arm(s[0], WEAPON::SHIELD);
  ArrowWallTrap& w = wall({.arrows = 8});
  LogCapture log;
  moveArmyTo(w.transform().position().z - 15);
  frames(1);
  ASSERT_EQ(leader().unitState, units::FlockUnitState::FIGHTING);
  wallVolume->size = Vector3(100, 20, 100);
  frames(1);
  ASSERT_FALSE(w.enabled());
  frames(95);
  EXPECT_EQ(leader().unitState, units::FlockUnitState::WALKING);
  EXPECT_EQ(flockAt(*player, s[0]).targetDifference, flockAt(*player, s[0]).initialTargetDifference);
}

// ---- what a level may ask of the wall

nlohmann::json wallScene(int arrows, int positions, bool arrowHasController = true, bool withArrowPref = true) {
  nlohmann::json slots = nlohmann::json::array();
  for (int i = 0; i < positions; ++i) slots.push_back({{"name", "Slot" + std::to_string(i)}});
  nlohmann::json arrow = {{"components", nlohmann::json::array()}};
  if (arrowHasController) arrow["components"].push_back({{"type", "ArrowsDamageController"}, {"speed", 40}});
  nlohmann::json trap = {{"type", "ArrowWallTrap"}, {"arrowsAmount", arrows}, {"arrowsSlot", {{"ref", "./Slots"}}}};
  if (withArrowPref) trap["arrowPref"] = {{"template", "Arrow"}};
  // In these nested braces a list of pairs that each start with a string becomes an object; the
  // additional pair of braces around "objects" and "children" makes them arrays of one.
  return {{"format", 1},
          {"templates", {{"Arrow", arrow}}},
          {"objects", {{{"name", "ArrowWall"},
                        {"components", {trap}},
                        {"children", {{{"name", "Slots"}, {"children", slots}}}}}}}};
}

TEST(ArrowWallLevel, AWallBeyondItsStoreOrItsPositionsIsRefusedAtLoad) {
  game::registerAllTypes();
  struct Case {
    const char* what;
    nlohmann::json scene;
    const char* field;  // empty: loads
    const char* message;
  };
  // Each faulty scene breaks one rule. The 33 arrows get 40 positions, so only the store can
  // refuse them, and the 10 arrows on 8 positions are well within the store. The case with 32
  // arrows sits exactly on the limit.
  const Case cases[] = {
      {"eight arrows on eight positions", wallScene(8, 8), "", ""},
      {"thirty-two arrows", wallScene(32, 32), "", ""},
      {"thirty-three arrows", wallScene(33, 40), "ArrowWallTrap.arrowsAmount", "at most 32 arrows"},
      {"fewer positions than arrows", wallScene(10, 8), "ArrowWallTrap.arrowsSlot", "has 8 arrow positions"},
      {"an arrow that cannot fly", wallScene(8, 8, false), "ArrowWallTrap.arrowPref", "needs an ArrowsDamageController"},
      {"no arrow template", wallScene(8, 8, true, false), "ArrowWallTrap.arrowPref", "required"},
  };
  for (const Case& c : cases) {
    // A fresh engine for each case, so that roots left by one scene cannot show up in the check
    // for the next.
    platform::Engine engine;
    platform::SceneLoader loader(engine);
    std::vector<platform::LoadError> errors;
    const bool ok = loader.loadJson(c.scene, "wall.json", ".", errors);
    if (std::string(c.field).empty()) {
      EXPECT_TRUE(ok) << c.what << ": " << (errors.empty() ? "" : errors[0].text());
      continue;
    }
    EXPECT_FALSE(ok) << c.what;
    // A refused scene must leave no objects behind, not even those without a fault.
    EXPECT_TRUE(engine.roots().empty()) << c.what;
    // Other errors may be reported alongside; one of them has to match in object, field and
    // message together.
    const bool named = std::any_of(errors.begin(), errors.end(), [&](const platform::LoadError& e) {
      return e.objectPath == "ArrowWall" && e.field == c.field && e.message.find(c.message) != std::string::npos;
    });
    EXPECT_TRUE(named) << c.what << ": " << (errors.empty() ? "no error" : errors[0].text());
  }
}

}  // namespace
}  // namespace army_test
