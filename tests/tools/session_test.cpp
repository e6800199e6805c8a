// Whole runs from scenario files: seeding, scene and build problems, exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/register_types.h"
#include "support/temp_folder.h"
#include "test_components.h"
#include "tools/runner.h"

using namespace tools;

namespace {

// Takes scenario files through runScenarioFile as a whole and keeps the exit status and both
// output streams. Each test has its own folder, and files written there can refer to one another
// by bare name.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::registerTestTypes();
    game::registerAllTypes();
  }
  // Returns the full path for run(). Writing a name again replaces the file, which lets a table of
  // cases reuse "s.json".
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(folder.path() / name) << text;
    return folder.file(name);
  }
  // Without a seed the file's own applies. out and err are replaced on each call, so a test that
  // compares two runs must copy the first output.
  int run(const std::string& file, std::optional<uint64_t> seed = std::nullopt) {
    std::ostringstream o, e;
    int status = runScenarioFile(file, seed, o, e);
    out = o.str();
    err = e.str();
    return status;
  }
  testing_support::TempFolder folder{"phalanx-session"};
  std::string out, err;
};

// The mark stands without quotes, so that the seed put in its place is read as a JSON number.
const char kRolls[] = R"({"seed": %SEED%, "scene": {"format": 1, "name": "R", "objects": [
    {"name": "P", "components": [{"type": "Probe"}]}]},
  "steps": [{"call": "P:Probe.Roll"}, {"call": "P:Probe.Roll"}]})";

// Replaces the first mark, which is six characters long. The text must contain one: otherwise find
// returns npos and replace throws std::out_of_range.
std::string withSeed(const char* text, const std::string& seed) {
  std::string s = text;
  s.replace(s.find("%SEED%"), 6, seed);
  return s;
}

TEST_F(SessionTest, RunsAreDeterministicForASeed) {
  std::string seven = write("seven.json", withSeed(kRolls, "7"));
  ASSERT_EQ(run(seven), 0) << err;
  std::string first = out;
  ASSERT_EQ(run(seven), 0);
  EXPECT_EQ(out, first);
  ASSERT_EQ(run(seven, 8), 0);  // --seed overrides the file's
  EXPECT_NE(out, first);
  // A file with seed 8 must print the same as the file with seed 7 run under an override of 8,
  // which shows that the override replaces the seed completely.
  ASSERT_EQ(run(write("eight.json", withSeed(kRolls, "8"))), 0);
  std::string eight = out;
  ASSERT_EQ(run(seven, 8), 0);
  EXPECT_EQ(out, eight);
}

TEST_F(SessionTest, SceneAndBuildProblemsAreMalformed) {
  write("good.json", R"({"format": 1, "name": "G", "objects": []})");
  write("bad.json", R"({"format": 1, "name": "B", "objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
  // The broken level comes first: a build scenario that names no scene starts with level 0 and so
  // runs into it.
  write("build.json", R"({"levels": ["bad.json", "good.json"]})");
  const std::pair<const char*, const char*> cases[] = {
      {R"({"scene": "missing.json", "steps": []})", "missing.json"},
      {R"({"scene": "bad.json", "steps": []})", "unknown component type \"Nope\""},
      {R"({"build": "nobuild.json", "steps": []})", "nobuild.json"},
      {R"({"build": "build.json", "steps": []})", "bad.json is malformed"},  // level 0
      {R"({"scene": {"format": 1, "name": "I", "include": ["nothere.json"], "objects": []}, "steps": []})", "nothere.json"},
  };
  for (const auto& [scenario, message] : cases) {
    SCOPED_TRACE(scenario);
    // Status 2 stands for input that could not be used, whether the fault lies in the scenario,
    // the scene, the build or an include. The successful runs in these tests return 0.
    EXPECT_EQ(run(write("s.json", scenario)), 2);
    EXPECT_NE(err.find(message), std::string::npos) << err;
    EXPECT_EQ(out, "");  // nothing ran
  }
}

TEST_F(SessionTest, BuildLevelsKnowTheirIndex) {
  write("a.json", R"({"format": 1, "name": "A", "objects": []})");
  write("b.json", R"({"format": 1, "name": "B", "objects": []})");
  write("build.json", R"({"levels": ["a.json", "b.json"]})");
  // Naming b.json selects the second entry of "levels", hence index 1. The next run names no scene
  // and starts at index 0.
  EXPECT_EQ(run(write("s.json", R"({"build": "build.json", "scene": "b.json",
      "steps": [{"expect": "$buildIndex", "equals": 1}]})")), 0) << out << err;
  EXPECT_EQ(run(write("s.json", R"({"build": "build.json",
      "steps": [{"expect": "$buildIndex", "equals": 0}]})")), 0) << out << err;
  // A scene outside the build still loads; its build index is the engine's first.
  write("c.json", R"({"format": 1, "name": "C", "objects": []})");
  EXPECT_EQ(run(write("s.json", R"({"build": "build.json", "scene": "c.json",
      "steps": [{"expect": "$buildIndex", "equals": 0}]})")), 0) << out << err;
}

}  // namespace
