// The shipped level files load cleanly, broken copies of one are refused with a message that
// names the object and the field, and the game reports progress whichever level it starts at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <typeindex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "game/register_types.h"
#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/scene_loader.h"
#include "platform/ui.h"
#include "support/temp_folder.h"
#include "ui/level_choice.h"
#include "ui/manager.h"
#include "ui/next_level.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kLevels = fs::path(PHALANX_TEST_DATA) / ".." / "levels";

std::string problemsOf(const fs::path& file) {
  std::vector<platform::LoadError> errors;
  if (platform::validateSceneFile(file.string(), errors)) return "";
  std::string text;
  for (const auto& e : errors) text += e.text() + "\n";
  return text.empty() ? "refused without a message" : text;
}

json& object(json& level, const std::string& name) {
  for (json& o : level["objects"])
    if (o.value("name", "") == name) return o;
  throw std::runtime_error("level 1 has no object " + name);
}

json& component(json& object, const std::string& type) {
  for (json& c : object["components"])
    if (c["type"] == type) return c;
  throw std::runtime_error("no component " + type);
}

class LevelFiles : public ::testing::Test {
 protected:
  void SetUp() override { game::registerAllTypes(); }
};

TEST_F(LevelFiles, EveryLevelOfTheBuildLoads) {
  std::vector<std::string> levels;
  std::string error;
  ASSERT_TRUE(platform::readBuildList((kLevels / "build.json").string(), levels, error)) << error;
  ASSERT_EQ(levels.size(), 5u);
  for (const std::string& level : levels) EXPECT_EQ(problemsOf(level), "") << level;
}

struct Breakage {
  const char* what;
  std::function<void(json&)> apply;
  const char* message;  // a line the loader must print
};

TEST_F(LevelFiles, BrokenCopiesOfLevelOneAreRefused) {
  const std::vector<Breakage> table = {
      {"a reference that names nothing",
       [](json& l) { component(object(l, "pref_end_level"), "EndLevel")["unitAriete"] = {{"ref", "Unit_Ariet"}}; },
       "object 'pref_end_level', field 'EndLevel.unitAriete': reference \"Unit_Ariet\" names no object"},
      {"a value of the wrong type",
       [](json& l) { component(object(l, "TargetPlayerFlock"), "TargetMovement")["maxForwardSpeed"] = "fast"; },
       "object 'TargetPlayerFlock', field 'TargetMovement.maxForwardSpeed': expected a number, got \"fast\""},
      {"a pool larger than the formation",
       [](json& l) { component(object(l, "TargetPlayerFlock"), "CrowdPositioner")["maxPositions"] = 200; },
       "object 'TargetPlayerFlock', field 'CrowdPositioner.maxPositions': must be at most 127"},
      {"a misspelt field",
       [](json& l) { object(l, "Gates1")["children"][0]["components"][0]["quantityToAd"] = 5; },
       "object 'Gates1/Left', field 'Gate.quantityToAd': unknown field (did you mean \"quantityToAdd\"?)"},
      {"a required reference left out",
       [](json& l) { component(object(l, "LevelEnd"), "NextLevel").erase("endLevelPanel"); },
       "object 'LevelEnd', field 'NextLevel.endLevelPanel': required, but not set"},
      {"an unknown template",
       [](json& l) { object(l, "Enemies1")["template"] = "EnemyArmee"; },
       "object 'Enemies1', field 'template': "},
      // Values that once validated but leave nothing sensible to play.
      {"a gate adding more soldiers than a formation holds",
       [](json& l) { object(l, "Gates1")["children"][0]["components"][0]["quantityToAdd"] = 2147483647; },
       "object 'Gates1/Left', field 'Gate.quantityToAdd': must lie within -127 ... 127"},
      {"a gate taking away more than a formation holds",
       [](json& l) { object(l, "Gates1")["children"][0]["components"][0]["quantityToAdd"] = -2147483648LL; },
       "field 'Gate.quantityToAdd': must lie within -127 ... 127"},
      {"an army starting with more soldiers than its pool",
       [](json& l) { component(object(l, "TargetPlayerFlock"), "CrowdPositioner")["aliveStart"] = 100000; },
       "object 'TargetPlayerFlock', field 'CrowdPositioner.aliveStart': must lie within 0 ... "},
      {"a position far beyond the track",
       [](json& l) { object(l, "Gates1")["position"] = {0, 0, 3e38}; },
       "object 'Gates1', field 'position': each number must lie within -100000 ... 100000"},
      {"a scale far beyond the track",
       [](json& l) { object(l, "Gates1")["scale"] = {3e38, 1, 1}; },
       "object 'Gates1', field 'scale': each number must lie within -100000 ... 100000"},
      {"a collider larger than the level",
       [](json& l) { object(l, "Gates1")["components"].push_back({{"type", "Collider"}, {"shape", "sphere"}, {"radius", 3e38}}); },
       "object 'Gates1', field 'Collider.radius': must be at most 100000"},
      {"a duplicate key leaving the scene empty",
       [](json& l) { l["objects "] = json::array(); },  // renamed to a second "objects" below
       "duplicate key \"objects\" in the top-level object"},
  };
  std::ifstream in(kLevels / "level1.json");
  const json good = json::parse(in);
  const testing_support::TempFolder temp("phalanx-broken-levels");
  const fs::path& dir = temp.path();
  fs::copy(kLevels / "templates", dir / "templates", fs::copy_options::recursive);
  for (const Breakage& b : table) {
    json level = good;
    b.apply(level);
    const fs::path file = dir / "level1.json";
    std::string text = level.dump(1);
    // JSON values cannot hold a key twice; the text of the file can.
    if (size_t at = text.find("\"objects \""); at != std::string::npos) text.replace(at, 10, "\"objects\"");
    std::ofstream(file) << text;
    const std::string problems = problemsOf(file);
    EXPECT_NE(problems.find(b.message), std::string::npos) << b.what << "; the loader said:\n" << problems;
  }
}

// Loads the build's level `index` as the apps do when the game starts, and runs its first frame.
void startAt(platform::Engine& engine, const std::vector<std::string>& levels, int index) {
  engine.buildList() = levels;
  platform::installLevelLoader(engine);
  engine.loadLevel(index);
  engine.performPendingLoad();
  engine.step(1.0f / 60);
}

// A game started at any level (the window app's --level, the page's ?level=) has its one manager
// from the start: the first completed level is reported, and the levels loaded after it bring no
// second manager.
TEST_F(LevelFiles, EveryLevelHoldsTheManagerAndTheGameKeepsOne) {
  std::vector<std::string> levels;
  std::string error;
  ASSERT_TRUE(platform::readBuildList((kLevels / "build.json").string(), levels, error)) << error;
  for (int start = 0; start < static_cast<int>(levels.size()); ++start) {
    SCOPED_TRACE("started at build index " + std::to_string(start));
    auto recording = std::make_unique<platform::RecordingAnalytics>();
    platform::RecordingAnalytics* analytics = recording.get();
    ui::Manager::instance = nullptr;
    platform::Engine engine;
    engine.setAnalytics(std::move(recording));
    startAt(engine, levels, start);
    const platform::Ref<ui::Manager> manager = ui::Manager::instance;
    ASSERT_TRUE(manager);
    EXPECT_TRUE(analytics->initialized);

    // The level-complete trigger owns the panel's button; it waits inactive in the ram levels.
    platform::GameObject* end = engine.findIncludingInactive("LevelEnd");
    ASSERT_NE(end, nullptr);
    end->setActive(true);
    engine.step(1.0f / 60);
    end->getComponent<ui::NextLevel>()->GoToNextLevel();
    engine.step(1.0f / 60);  // loads the next level at the frame's end: its manager copy goes
    engine.step(1.0f / 60);  // at the end of this one
    ASSERT_EQ(analytics->events.size(), 1u);
    EXPECT_EQ(analytics->events[0].text, "Level: " + std::to_string(start));
    EXPECT_EQ(engine.currentBuildIndex(), (start + 1) % static_cast<int>(levels.size()));
    EXPECT_EQ(ui::Manager::instance.get(), manager.get());
    EXPECT_EQ(engine.findObjectsOfType<ui::Manager>().size(), 1u);
  }
}

// The window app without --level and the page without ?level= set the flag: the first level opens
// on the level-choice screen, and a press on "Level 3" where it shows loads level 3, which starts
// straight into play.
TEST_F(LevelFiles, AFirstStartWithoutANamedLevelOpensOnTheLevelChoice) {
  std::vector<std::string> levels;
  std::string error;
  ASSERT_TRUE(platform::readBuildList((kLevels / "build.json").string(), levels, error)) << error;
  platform::Engine engine;  // a new engine starts every class field afresh: set the flag after it
  ui::LevelChoice::offerAtStart = true;
  startAt(engine, levels, 0);
  platform::GameObject* screen = engine.findIncludingInactive("pref_canvas/LevelChoice");
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->activeInHierarchy());
  EXPECT_FALSE(ui::LevelChoice::offerAtStart) << "shown once, at the first start only";

  constexpr float kWidth = 1080, kHeight = 1920;
  platform::GameObject* three = engine.findIncludingInactive("pref_canvas/LevelChoice/Level3");
  ASSERT_NE(three, nullptr);
  const platform::Rect at = three->getComponent<platform::UIRect>()->screenRect(kWidth, kHeight);
  platform::UIButton* pressed = platform::hitTestButton(at.x + at.width / 2, at.y + at.height / 2, kWidth, kHeight);
  ASSERT_EQ(pressed, three->getComponent<platform::UIButton>());
  pressed->press();
  engine.step(1.0f / 60);
  EXPECT_EQ(engine.currentBuildIndex(), 2);
  screen = engine.findIncludingInactive("pref_canvas/LevelChoice");
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->activeInHierarchy());
}

// Every piece of the game stands in at least one level: each trap, gate form, finale and
// interface part, and an enemy army of each weapon.
TEST_F(LevelFiles, EveryPieceOfTheGameStandsInSomeLevel) {
  std::vector<std::string> levels;
  std::string error;
  ASSERT_TRUE(platform::readBuildList((kLevels / "build.json").string(), levels, error)) << error;
  std::map<std::string, std::set<int>> where;  // piece -> level numbers
  for (int index = 0; index < static_cast<int>(levels.size()); ++index) {
    platform::Engine engine;
    startAt(engine, levels, index);
    engine.visitScene([&](platform::GameObject& go) {
      for (const auto& c : go.components())
        if (const platform::TypeInfo* type = platform::registry().find(std::type_index(typeid(*c))))
          where[type->name].insert(index + 1);
      const char* const weapons[] = {"FIST", "BOW_AND_ARROW", "SWORD", "AXE", "SHIELD"};
      const auto* army = go.getComponent<crowd::CrowdPositioner>();
      const int weapon = army ? static_cast<int>(army->InitialWeapon) : -1;
      if (army && !go.getComponent<crowd::TargetMovement>() && weapon >= 0 && weapon < 5)
        where[std::string("enemy ") + weapons[weapon]].insert(index + 1);
      return true;
    });
  }
  const char* const pieces[] = {
      "Gate", "OldGate", "Bifurcation", "CoinController", "ArrowWallTrap", "StalactiteTrap",
      "PalisadeWallController", "SwingingAxe", "Fan", "EndLevel", "UnitArieteController", "RamRunEnd",
      "GoToAriete", "WallEndLevel", "MoveObj", "ClimbTower", "TowerTopEnd", "TowerClimbEnd",
      "CameraEndMovement", "NextLevel", "CanvasController", "CanvasManager", "LevelChoice", "Manager",
      "enemy BOW_AND_ARROW", "enemy SWORD", "enemy AXE", "enemy SHIELD"};
  for (const char* piece : pieces) EXPECT_FALSE(where[piece].empty()) << piece << " is in no level";
  EXPECT_EQ(where["Manager"].size(), levels.size()) << "every level brings the manager";
}

}  // namespace
