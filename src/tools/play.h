// phalanx-sim play: one level played headless by the autopilot, its outcome as one JSON line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bot/autopilot.h"
#include "game/outcome.h"
#include "platform/engine.h"

namespace tools {

using PlayResult = game::LevelResult;

struct PlayOutcome {
  PlayResult result = PlayResult::timeout;
  double gameTime = 0;  // seconds of game time when the level ended
  long long frames = 0;
  int coins = 0;     // the HUD's count
  int soldiers = 0;  // the player's army's count
  float z = 0;       // how far down the track the army's object got (world z)
  int buildIndex = 0;       // the level played
  bool leftByNext = false;  // the panel's Next button was pressed at the end
  bool reported = false;    // and the game's analytics client received the level's report
  // With PlayOptions::hashes: game::stateHash() after every kStateHashInterval-th frame.
  std::vector<uint64_t> hashes;
};

struct PlayOptions {
  std::string level;  // a build index into `build`, or a level file
  std::string build = "levels/build.json";
  bot::Mode mode = bot::Mode::lookahead;
  uint64_t seed = 1;
  float dt = 1.0f / 60.0f;
  long long maxFrames = 60LL * 240;  // four minutes of frames: no level should run that long
  bool hashes = false;
  // Called after every frame (the per-soldier trace, the death map).
  std::function<void(const platform::Engine&)> afterFrame;
  // The game's analytics client (event log, delivery by the settings) instead of a recording
  // one, and Next pressed at the end of a completed level.
  bool analytics = false;
  // Levels played in a row, each left by its panel's Next button (which loads the next).
  int levels = 1;
};

using LevelOutcome = game::LevelOutcome;

// The outcome line's content for a finished play.
game::RunReport runReport(const PlayOptions& options, const PlayOutcome& r);

// Loads the level on `engine` and plays it to its end or to the frame limit; with analytics or
// more levels to come, a completed level is left by its Next button. Throws std::runtime_error
// for a build or level that cannot be played.
PlayOutcome playLevel(platform::Engine& engine, const PlayOptions& options);
// The same for the level `engine` has loaded already.
PlayOutcome playLoadedLevel(platform::Engine& engine, const PlayOptions& options, bool leaveByNext);

// `phalanx-sim play all --bot`: the whole game from the first level, each level played to its
// end and left through its level-complete panel's button, pressed as a tap, until the game is
// back at the first level. A line per level; 0 when every level completed and the round closed,
// 1 otherwise, 2 for a build that cannot be played.
int playAllCommand(PlayOptions options, std::ostream& out, std::ostream& err);

// "A-B" as a range of seeds, at most 10001 of them; false for anything else.
bool parseSeedRange(const std::string& text, uint64_t& first, uint64_t& last);
// A whole number of at most 18 digits; false for anything else.
bool parseWholeNumber(const std::string& text, uint64_t& out);

// `phalanx-sim play LEVEL --bot [random] [--seed N] [--build FILE] [--frames N] [--trace FILE]
// [--hashes] [--levels N] [--analytics] [--record FILE]`.
int playCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tools
