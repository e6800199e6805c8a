// How a level run stands: whether it has ended (lost or complete) and the figures a run reports.
// phalanx-sim play, the replays and the window app all read a run's end the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "finale/tower/tower_top_end.h"
#include "platform/engine.h"
#include "ui/canvas_controller.h"
#include "ui/next_level.h"

namespace game {

// timeout: stopped at a frame limit; unfinished: left before its end (Restart, a closed window).
enum class LevelResult { complete, lost, timeout, unfinished };

const char* resultName(LevelResult r);

// How the level stands after a frame: lost when the HUD shows its lose panel, complete when the
// level-complete panel shows (through the level-complete trigger or the tower top). The pieces
// are found once, when the watch is made after the level's load: a walk of the whole scene in
// every frame would cost more than the frame itself.
class LevelOutcome {
 public:
  explicit LevelOutcome(platform::Engine& engine);
  std::optional<LevelResult> now() const;
  // The HUD's coin count; 0 without a HUD.
  int coins() const;

 private:
  std::vector<platform::Ref<ui::CanvasController>> huds_;
  std::vector<platform::Ref<ui::NextLevel>> triggers_;
  std::vector<platform::Ref<finale::TowerTopEnd>> tops_;
};

struct LevelFigures {
  int coins = 0;     // the HUD's count
  int soldiers = 0;  // the player's army's count
};
LevelFigures levelFigures(platform::Engine& engine, const LevelOutcome& outcome);

// What a run reports when it ends, as phalanx-sim play and replay print it.
struct RunReport {
  int buildIndex = 0;
  std::string bot;  // "lookahead" or "random"; empty for a person's run
  uint64_t seed = 1;  // printed for the random pilot, whose run it decides
  std::optional<bool> reported;  // printed when given: the level's progress report was received
  LevelResult result = LevelResult::timeout;
  double gameTime = 0;
  long long frames = 0;
  LevelFigures figures;
  std::optional<float> z;  // printed when given: how far down the track the army got (world z)
  std::optional<std::vector<uint64_t>> hashes;  // printed when given: the state hash every 60 frames
};
// One JSON line: {"level": 0, "bot": "lookahead", "result": "complete", "time": 41.2, ...}.
std::string outcomeLine(const RunReport& r);

}  // namespace game
