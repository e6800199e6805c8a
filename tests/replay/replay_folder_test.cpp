// The folder of recent runs: each run's file named by date, level and outcome, rewritten while the
// run lasts, and only the newest kept.
#include <gtest/gtest.h>

#include <filesystem>

#include "replay/replay_folder.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

struct Folder : ::testing::Test {
  std::vector<std::string> names(const replay::ReplayFolder& f) {
    std::vector<std::string> out;
    for (const std::string& p : f.files()) out.push_back(fs::path(p).filename().string());
    return out;
  }
  testing_support::TempFolder temp{"phalanx-replay-folder"};
  // Must stay below temp: members are initialised in the order they are declared, and this one
  // calls temp.path().
  const fs::path dir = temp.path() / "replays";  // the replay folder makes it
};

// The start frame is what tells two runs of the same second and level apart. The level index
// counts from 0 and the file names from 1, so index 2 shows up as level3.
replay::Header run(const std::string& when, int level, long long startFrame) {
  replay::Header h;
  h.recorded = when;
  h.levelIndex = level;
  h.start.time.frameCount = startFrame;
  return h;
}

}  // namespace

TEST_F(Folder, ARunIsUnfinishedUntilItEndsThenTakesItsOutcome) {
  replay::ReplayFolder folder(dir.string(), 50);
  replay::RunSink sink = folder.sink();
  const replay::Header h = run("2026-12-24T07:30:05Z", 2, 0);
  // A null ending means that the run is still going on.
  sink({h, "first second", nullptr});
  EXPECT_EQ(names(folder), std::vector<std::string>{"2026-12-24_07-30-05_level3_unfinished.replay"});
  const replay::Ending lost{120, 1, "lost", 2, 0, 0};
  // The same header again means the same run: its file changes name and content, and the
  // unfinished one must be gone.
  sink({h, "the whole run", &lost});
  EXPECT_EQ(names(folder), std::vector<std::string>{"2026-12-24_07-30-05_level3_lost.replay"});
  std::string bytes, error;
  ASSERT_TRUE(replay::readFile(folder.files().front(), bytes, error)) << error;
  EXPECT_EQ(bytes, "the whole run");

  // Another run begun in the same second keeps apart; one left unfinished keeps that name.
  const replay::Header again = run("2026-12-24T07:30:05Z", 2, 120);
  sink({again, "second run", &lost});
  const replay::Header left = run("2026-12-24T07:31:00Z", 0, 240);
  const replay::Ending unfinished{30, 1, "unfinished", 1, 0, 0};
  sink({left, "third run", &unfinished});
  // The names come in text order, and '-' sorts before '.', so the second run's lost-2 stands
  // ahead of the first run's file.
  EXPECT_EQ(names(folder), (std::vector<std::string>{"2026-12-24_07-30-05_level3_lost-2.replay",
                                                     "2026-12-24_07-30-05_level3_lost.replay",
                                                     "2026-12-24_07-31-00_level1_unfinished.replay"}));
}

TEST_F(Folder, KeepsTheNewestRuns) {
  replay::ReplayFolder folder(dir.string(), 3);
  replay::RunSink sink = folder.sink();
  const replay::Ending complete{60, 1, "complete", 1, 0, 0};
  // Five runs, one second apart, go into a folder that keeps three, so those of seconds 00 and 01
  // must go. The index is pasted in as one digit of the seconds, which limits the loop to ten
  // runs.
  for (int i = 0; i < 5; ++i) {
    const replay::Header h = run("2026-12-24T08:00:0" + std::to_string(i) + "Z", i, i * 100);
    sink({h, "run", &complete});
  }
  EXPECT_EQ(names(folder), (std::vector<std::string>{"2026-12-24_08-00-02_level3_complete.replay",
                                                     "2026-12-24_08-00-03_level4_complete.replay",
                                                     "2026-12-24_08-00-04_level5_complete.replay"}));
}
