// Plays a replay back on an engine: loads its level as the recording did, hands each frame its
// recorded input, screen size and frame time, and compares the state hashes it meets with the
// recorded ones. It stops at the first one that differs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/outcome.h"
#include "platform/engine.h"
#include "replay/replay_file.h"

namespace replay {

struct Mismatch {
  long long frame = 0;  // 1-based, within the run
  std::string what;     // "state hash 1a2b... recorded, 3c4d... replayed", or the outcome that differs
};

class Playback : public platform::EngineService {
 public:
  explicit Playback(platform::Engine& engine);

  // Loads the replay's level (after the level played before it, when the recording had one)
  // from the engine's build list. False, with the reason, when this build cannot play it: the
  // level is not in the build, or its files are not the ones recorded.
  bool begin(const Replay& replay, std::string& error);

  // Hands the engine the next frame's input and screen size and returns its frame time; none
  // once every frame has run or a hash differed. Step the engine with it before the next call.
  std::optional<float> next();
  // The frame time next() will hand out, without handing it out.
  std::optional<float> upcomingFrameTime() const;

  long long framesPlayed() const { return played_; }
  long long frameCount() const { return static_cast<long long>(replay_.frames.size()); }
  // Every frame ran; with an ending, the end hash and outcome were checked too.
  bool done() const { return played_ == frameCount(); }
  const std::optional<Mismatch>& mismatch() const { return mismatch_; }
  // Hashes compared so far that were equal (the end included).
  long long hashesMatched() const { return matched_; }
  const Replay& replay() const { return replay_; }
  // The state hash after the last frame that was compared (every 60th, and the last of all).
  std::optional<uint64_t> lastHash() const { return lastHash_; }
  // The replayed level's end, watched since begin(); null before.
  const game::LevelOutcome* outcome() const { return outcome_ ? &*outcome_ : nullptr; }

  void endFrame() override;
  void beforeLevelLoad() override;

 private:
  platform::Engine& engine_;
  Replay replay_;
  long long played_ = 0;
  long long stepped_ = 0;  // frames whose end this playback has seen
  long long matched_ = 0;
  bool arming_ = false;  // the next level load is the replay's own
  std::optional<Mismatch> mismatch_;
  std::optional<uint64_t> lastHash_;
  std::optional<game::LevelOutcome> outcome_;
};

}  // namespace replay
