// phalanx-sim deathmap: many bot runs of one level, where and why the player's soldiers died,
// drawn over a top view of the level, with a table of how the runs went.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bot/autopilot.h"
#include "tools/level_layout.h"
#include "tools/play.h"
#include "units/casualties.h"

namespace tools {

// One run as the death map keeps it.
struct RunRecord {
  uint64_t seed = 0;
  PlayResult result = PlayResult::timeout;
  float endZ = 0;                  // where the army's leader was when the run ended
  std::vector<int> aliveAtGates;   // per gate pair, soldiers when the leader reached it; -1 never
  int aliveAtFinale = -1;          // soldiers when the leader reached the finale; -1 never
  std::vector<units::Casualty> deaths;  // the player's soldiers only

  // One line of text (no newline), and back; parse returns false for a line that is not one.
  std::string toLine() const;
  static bool parse(const std::string& line, RunRecord& out);
};

struct DeathmapOptions {
  PlayOptions play;  // level, build, bot mode
  uint64_t firstSeed = 1, lastSeed = 1000;
  std::string out;   // the PNG
  int jobs = 0;      // worker processes; 0: one per core
};

// Plays one run and records it against the level's layout.
RunRecord recordRun(const DeathmapOptions& options, const LevelLayout& layout, uint64_t seed);

// The summary table as Markdown, the same text the picture shows.
std::string deathmapTable(const std::string& title, const LevelLayout& layout, const std::vector<RunRecord>& runs);

// `phalanx-sim deathmap LEVEL --runs N [--bot lookahead|random] [--seeds A-B] [--jobs N]
// [--build FILE] --out FILE.png`: 0 done, 2 bad arguments or a level that cannot be played.
int deathmapCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tools
