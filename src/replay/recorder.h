// Records every level run of an engine as a replay. A run starts when a level loads (the
// recorder seeds the engine's random generator then) and ends at the frame the level is lost
// or completed, or when another level load cuts it short. Each frame is taken as it starts,
// from the input the frame read, so whatever feeds the input (devices, a pilot, a scenario) is
// recorded the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/outcome.h"
#include "platform/engine.h"
#include "replay/replay_file.h"

namespace replay {

// A run so far: `ending` is null while it goes on (every 60 frames the sink sees it grow).
struct RecordedRun {
  const Header& header;
  const std::string& bytes;
  const Ending* ending;
};
using RunSink = std::function<void(const RecordedRun&)>;

struct RecorderSettings {
  std::string pilot = "person";  // "person", "lookahead" or "random"
  // The seed of each run; without it every run is seeded with `seed`.
  platform::SmallFunction<uint64_t()> nextSeed;
  uint64_t seed = 1;
  RunSink sink;
};

// This build's id, as replays name their recorder: "phalanx <git revision> <native|web>".
std::string buildId();

class Recorder : public platform::EngineService {
 public:
  explicit Recorder(platform::Engine& engine);

  // Records every run from the next level load on.
  void start(RecorderSettings settings);
  // Ends the run in progress with `result` ("timeout" for a play stopped at its frame limit,
  // "unfinished" for a game closed mid-level); call between frames.
  void finish(const std::string& result);
  // A run is being recorded (started and not yet ended).
  bool recording() const { return writer_.has_value() && !ended_; }

  void beginFrame() override;
  void endFrame() override;
  void beforeLevelLoad() override;

 private:
  void end(const std::string& result, std::optional<uint64_t> hash);
  void report(const Ending* ending);

  platform::Engine& engine_;
  std::optional<RecorderSettings> settings_;
  bool levelLoadedBefore_ = false;
  bool runPending_ = false;  // a level loaded; its header is written at its first frame
  Header header_;
  std::optional<Writer> writer_;
  std::optional<game::LevelOutcome> outcome_;  // the run's level, watched from its first frame
  // The level hash of what the loader read for the pending run, with the file's name.
  std::string loadedFile_, loadedHash_;
  Frame frame_;
  bool ended_ = false;
};

}  // namespace replay
