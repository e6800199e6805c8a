// The death map's records and table, on runs made up by hand.
#include <gtest/gtest.h>

#include "tools/deathmap.h"

using namespace tools;
using units::DeathCause;

namespace {

// A count of -1, at a gate or at the finale, means that the run never got there.
RunRecord run(uint64_t seed, PlayResult result, float endZ, std::vector<int> gates, int finale,
              std::vector<units::Casualty> deaths = {}) {
  RunRecord r;
  r.seed = seed;
  r.result = result;
  r.endZ = endZ;
  r.aliveAtGates = std::move(gates);
  r.aliveAtFinale = finale;
  r.deaths = std::move(deaths);
  return r;
}

// The landmarks lie at z 40, 80, 95, 160 and 270, the trap between the two gate pairs. The
// distances in the tests below are measured against these.
LevelLayout layout() {
  LevelLayout l;
  l.gatePairs = {{40, "Gates1", {}}, {95, "Gates2", {}}};
  l.traps = {{-6, 80, "stalactites"}};
  l.enemies = {{0, 160, "5"}};
  l.finale = LayoutMark{0, 270, "End"};
  return l;
}

TEST(DeathmapRecord, ALineReadsBackAsTheSameRun) {
  // The fractions .25 and .5 are exact in binary, so the values read back can be compared with ==.
  const RunRecord r = run(42, PlayResult::lost, 151.5f, {10, -1}, -1,
                          {{{-6.25f, 0, 80.5f}, DeathCause::stalactite, true}, {{1, 0, 150}, DeathCause::fight, true}});
  RunRecord back;
  ASSERT_TRUE(RunRecord::parse(r.toLine(), back)) << r.toLine();
  EXPECT_EQ(back.seed, 42u);
  EXPECT_EQ(back.result, PlayResult::lost);
  EXPECT_EQ(back.endZ, 151.5f);
  EXPECT_EQ(back.aliveAtGates, (std::vector<int>{10, -1}));
  EXPECT_EQ(back.aliveAtFinale, -1);
  ASSERT_EQ(back.deaths.size(), 2u);
  EXPECT_EQ(back.deaths[0].cause, DeathCause::stalactite);
  EXPECT_EQ(back.deaths[0].position.x, -6.25f);
  EXPECT_EQ(back.deaths[0].position.z, 80.5f);
  EXPECT_EQ(back.deaths[1].cause, DeathCause::fight);
}

TEST(DeathmapRecord, BrokenLinesAreRefused) {
  // After the empty line and the wrong first word, each line spoils one thing: an unknown result
  // or cause, or a count that promises more than follows. The last one announces two deaths and
  // gives one.
  const char* const lines[] = {"", "walk 1 0 0 -1 0 0", "run 1 3 0 -1 0 0", "run 1 0 0 -1 2 5", "run 1 0 0 -1 0 1 1 2 9",
                               "run 1 0 0 -1 0 2 1 2 0"};
  for (const char* line : lines) {
    RunRecord r;
    EXPECT_FALSE(RunRecord::parse(line, r)) << line;
  }
}

TEST(DeathmapTable, CountsEndingsAndQuartilesOfTheSoldiersAlive) {
  // Runs with -1 are left out of a row. Gates2 has 14, 15 and 20, and quartiles are interpolated
  // between neighbours: halfway from 14 to 15 is 14.5, halfway from 15 to 20 is 17.5. The finale
  // has 12 and 30, giving a median of 21. Only lost runs enter the table of endings, but deaths
  // count from completed runs too.
  const std::vector<RunRecord> runs = {
      run(1, PlayResult::complete, 300, {10, 20}, 30, {{{0, 0, 150}, DeathCause::fight, true}}),
      run(2, PlayResult::lost, 158, {10, 14}, -1, {{{-6, 0, 80}, DeathCause::stalactite, true}}),
      run(3, PlayResult::lost, 90, {10, -1}, -1, {{{3, 0, 88}, DeathCause::fall, true}}),
      run(4, PlayResult::complete, 300, {10, 15}, 12),
      run(5, PlayResult::timeout, 20, {-1, -1}, -1),
  };
  const std::string t = deathmapTable("Level 1", layout(), runs);
  EXPECT_EQ(t,
            "### Level 1\n\n"
            "| runs | completed | lost | timed out |\n|---|---|---|---|\n| 5 | 2 | 2 | 1 |\n\n"
            "| where lost runs ended | runs |\n|---|---|\n"
            "| at Gates2 (z 95) | 1 |\n| at enemy army (z 160) | 1 |\n\n"
            "| soldiers alive at | runs that got there | median | quartiles |\n|---|---|---|---|\n"
            "| Gates1 (z 40) | 4 of 5 | 10 | 10 - 10 |\n"
            "| Gates2 (z 95) | 3 of 5 | 15 | 14.5 - 17.5 |\n"
            "| the finale (z 270) | 2 of 5 | 21 | 16.5 - 25.5 |\n\n"
            "| deaths by cause | soldiers |\n|---|---|\n| fight | 1 |\n| stalactite | 1 |\n| fall | 1 |\n");
}

TEST(DeathmapTable, SectionsAreNamedByTheNearestLandmark) {
  // From z 70 the trap at 80 is 10 away and Gates2 at 95 is 25 away, so the trap gives the name.
  // Places before the first landmark or past the last still take the nearest one, and a layout
  // without landmarks leaves the bare z.
  const LevelLayout l = layout();
  EXPECT_EQ(sectionAt(l, 10), "at Gates1 (z 40)");
  EXPECT_EQ(sectionAt(l, 70), "at stalactites (z 80)");
  EXPECT_EQ(sectionAt(l, 150), "at enemy army (z 160)");
  EXPECT_EQ(sectionAt(l, 500), "at finale (z 270)");
  EXPECT_EQ(sectionAt(LevelLayout{}, 12), "z 12");
}

}  // namespace
