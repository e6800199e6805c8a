// The shipped level files load cleanly, and broken copies of one are refused with a message that
// names the object and the field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include <string>
#include <vector>

#include "game/register_types.h"
#include "platform/scene_loader.h"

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
      {"a duplicate key leaving the scene empty",
       [](json& l) { l["objects "] = json::array(); },  // renamed to a second "objects" below
       "duplicate key \"objects\" in the top-level object"},
  };
  std::ifstream in(kLevels / "level1.json");
  const json good = json::parse(in);
  const fs::path dir = fs::temp_directory_path() / ("phalanx_broken_levels_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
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
  fs::remove_all(dir);
}

}  // namespace
