// The determinism guard: every level played twice by the look-ahead autopilot gives the same
// state hashes (every object's pose, every soldier's state, every 60 frames), equal to the
// values kept in data/state_hashes.json. A change that alters them changes what the game does;
// update the kept values only on purpose (the failure prints the new entry), saying why in the
// commit message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "feature_gate/player_army.h"
#include "game/register_types.h"
#include "game/state_hash.h"
#include "tools/play.h"
#include "tools/trace.h"
#include "units/flock_base.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(PHALANX_TEST_DATA) / "..";

std::vector<std::string> playHashes(int level) {
  game::registerAllTypes();
  platform::Engine engine;
  tools::PlayOptions options;
  options.level = std::to_string(level);
  options.build = (kRoot / "levels" / "build.json").string();
  options.hashes = true;
  const tools::PlayOutcome outcome = tools::playLevel(engine, options);
  EXPECT_EQ(outcome.result, tools::PlayResult::complete) << "level " << level;
  std::vector<std::string> hashes;
  for (uint64_t h : outcome.hashes) hashes.push_back(game::hashText(h));
  return hashes;
}

std::vector<std::string> keptHashes(int level) {
  std::ifstream in(fs::path(PHALANX_TEST_DATA) / "levels" / "data" / "state_hashes.json");
  const nlohmann::json kept = nlohmann::json::parse(in);
  EXPECT_EQ(kept.at("interval").get<long long>(), game::kStateHashInterval);
  for (const auto& entry : kept.at("levels"))
    if (entry.at("level").get<int>() == level) return entry.at("hashes").get<std::vector<std::string>>();
  ADD_FAILURE() << "no kept hashes for level " << level;
  return {};
}

// The first 60-frame mark where the lists part, for a message that says where a run went astray.
std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) return "they part at frame " + std::to_string(static_cast<long long>(i + 1) * game::kStateHashInterval);
  return "one run is longer: " + std::to_string(a.size()) + " against " + std::to_string(b.size()) + " hashes";
}

class DeterminismGuard : public ::testing::TestWithParam<int> {};

TEST_P(DeterminismGuard, TwoRunsMatchEachOtherAndTheKeptHashes) {
  const int level = GetParam();
  const std::vector<std::string> first = playHashes(level);
  const std::vector<std::string> second = playHashes(level);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second) << "level " << level << " played twice in one process differs: "
                           << firstDifference(first, second);
  const std::vector<std::string> kept = keptHashes(level);
  EXPECT_EQ(first, kept) << "level " << level << " no longer plays as kept (" << firstDifference(first, kept)
                         << "). If the change is meant, replace its entry in tests/levels/data/state_hashes.json by\n"
                         << nlohmann::json{{"level", level}, {"hashes", first}}.dump();
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, DeterminismGuard, ::testing::Values(1, 2, 3, 4, 5));

// The hash sees one soldier's field and one object's pose, and nothing that is not state.
TEST(StateHash, SeesASoldierFieldAndAPose) {
  game::registerAllTypes();
  platform::Engine engine;
  tools::PlayOptions options;
  options.level = "1";
  options.build = (kRoot / "levels" / "build.json").string();
  options.maxFrames = 1;
  tools::playLevel(engine, options);
  const uint64_t start = game::stateHash(engine);
  EXPECT_EQ(game::stateHash(engine), start) << "reading the state changes nothing";

  platform::GameObject* army = feature_gate::findPlayerArmy(engine);
  ASSERT_NE(army, nullptr);
  units::FlockBase* soldier = army->getComponentInChildren<units::FlockBase>();
  ASSERT_NE(soldier, nullptr);
  soldier->life += 0.5f;
  EXPECT_NE(game::stateHash(engine), start);
  soldier->life -= 0.5f;
  EXPECT_EQ(game::stateHash(engine), start);

  platform::Transform& track = engine.roots().back()->transform();
  track.setLocalPosition(track.localPosition() + platform::Vector3(0, 0, 1e-3f));
  EXPECT_NE(game::stateHash(engine), start);
}

// The trace lists a soldier's whole state the first time, and afterwards only what moved.
TEST(SoldierTrace, FirstLineWholeThenOnlyChanges) {
  game::registerAllTypes();
  // A name of this process's own: test runs side by side share the temporary folder.
  const fs::path file = fs::path(::testing::TempDir()) / ("level0-" + std::to_string(::getpid()) + ".trace");
  {
    tools::SoldierTrace trace(file.string());
    trace.begin("level 0");
    platform::Engine engine;
    tools::PlayOptions options;
    options.level = "1";
    options.build = (kRoot / "levels" / "build.json").string();
    options.maxFrames = 3;
    options.afterFrame = [&](const platform::Engine& e) { trace.record(e); };
    tools::playLevel(engine, options);
  }
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  fs::remove(file);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "# level 0");
  EXPECT_EQ(lines[1].rfind("1 #0 path=TargetPlayerFlock/", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find(" FlockBase.life="), std::string::npos) << lines[1];
  bool laterLineForSoldier0 = false;
  for (const std::string& line : lines) {
    if (line.rfind("3 #0 ", 0) != 0) continue;
    laterLineForSoldier0 = true;
    EXPECT_EQ(line.find("path="), std::string::npos) << "unchanged entries are left out: " << line;
    EXPECT_EQ(line.find("FlockBase.life="), std::string::npos) << line;
  }
  EXPECT_TRUE(laterLineForSoldier0) << "the running soldier moves every frame";
  EXPECT_THROW(tools::SoldierTrace((fs::path(::testing::TempDir()) / "no-such-folder" / "t").string()),
               tools::TraceError);
}

}  // namespace
