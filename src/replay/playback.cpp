/*
 * Replays a recorded run on an engine and stops at the first difference. begin() validates the
 * recording against the build's levels, then loads the level with the recorded clock and seed,
 * which beforeLevelLoad() puts in place. After that each frame is a pair of calls: next() feeds
 * the recorded input and screen size and returns the time step, and endFrame() compares the state
 * hash once the engine has run it. Once a mismatch is set, next() hands out nothing more.
 */
#include "replay/playback.h"

#include "game/outcome.h"
#include "game/state_hash.h"
#include "platform/input.h"
#include "platform/rendering.h"
#include "platform/scene_loader.h"

namespace replay {

namespace {

std::string joinErrors(const std::vector<platform::LoadError>& errors) {
  std::string text;
  for (const auto& e : errors) text += "\n  " + e.text();
  return text;
}

// A level of the build that loads; false with the reason.
bool levelInBuild(platform::Engine& engine, int index, const char* which, std::string& error) {
  const std::vector<std::string>& levels = engine.buildList();
  if (index < 0 || static_cast<size_t>(index) >= levels.size()) {
    error = std::string(which) + " has build index " + std::to_string(index) + ", and the build lists " +
            std::to_string(levels.size()) + " levels";
    return false;
  }
  std::vector<platform::LoadError> errors;
  if (!platform::SceneLoader(engine).checkFile(levels[static_cast<size_t>(index)], errors)) {
    error = levels[static_cast<size_t>(index)] + " is malformed:" + joinErrors(errors);
    return false;
  }
  return true;
}

}  // namespace

Playback::Playback(platform::Engine& engine) : engine_(engine) { engine.service<platform::Input>(); }

bool Playback::begin(const Replay& replay, std::string& error) {
  const Header& h = replay.header;
  if (!levelInBuild(engine_, h.levelIndex, "its level", error)) return false;
  const std::string& file = engine_.buildList()[static_cast<size_t>(h.levelIndex)];
  const std::string hash = levelHash(file, error);
  if (hash.empty()) return false;
  if (hash != h.levelHash) {
    error = "it was recorded on another version of level " + std::to_string(h.levelIndex + 1) + " (" + h.levelFile +
            " hashed " + h.levelHash + " then, " + file + " hashes " + hash + " now); record it again";
    return false;
  }
  if (h.start.previousLevel >= 0 && !levelInBuild(engine_, h.start.previousLevel, "the level before it", error))
    return false;
  // Every check that can fail comes before this point, so a refused recording leaves the previous
  // replay and its counters as they were.
  replay_ = replay;
  played_ = stepped_ = matched_ = 0;
  mismatch_.reset();
  lastHash_.reset();
  platform::installLevelLoader(engine_);
  // The objects a level keeps across loads stay where the previous level put them, so that
  // level is loaded first, as it was when the run began.
  if (h.start.previousLevel >= 0) {
    engine_.loadLevel(h.start.previousLevel);
    engine_.performPendingLoad();
  }
  // Armed only after the previous level has loaded, so that load cannot use up the one-time reset
  // of clock and seed.
  arming_ = true;
  engine_.loadLevel(h.levelIndex);
  engine_.performPendingLoad();
  outcome_.emplace(engine_);
  return true;
}

void Playback::beforeLevelLoad() {
  if (!arming_) return;
  arming_ = false;
  // As the recorder does at this point: the clock the run began with, the run's seed.
  engine_.time() = replay_.header.start.time;
  engine_.random().reseed(replay_.header.seed);
}

std::optional<float> Playback::next() {
  if (mismatch_ || done()) return std::nullopt;
  // played_ already counts this frame while it runs, which is why endFrame() looks at played_ - 1.
  const Frame& f = replay_.frames[static_cast<size_t>(played_++)];
  engine_.service<platform::Input>().setFeed(f.input);
  engine_.screen() = {f.screenWidth, f.screenHeight};
  return f.dt;
}

std::optional<float> Playback::upcomingFrameTime() const {
  if (mismatch_ || done()) return std::nullopt;
  return replay_.frames[static_cast<size_t>(played_)].dt;
}

void Playback::endFrame() {
  // After the third next(), played_ is 3 and stepped_ 2, so frames[2] is checked; a second call
  // finds both at 3 and returns.
  if (stepped_ == played_ || mismatch_) return;  // a frame this playback did not hand out
  stepped_ = played_;
  const Frame& f = replay_.frames[static_cast<size_t>(played_ - 1)];
  // Hashing is skipped for frames recorded without one, except at the end, where the ending may
  // still need it.
  if (!f.hash && !done()) return;
  const uint64_t now = game::stateHash(engine_);
  lastHash_ = now;
  const bool last = done() && replay_.ending;
  auto differs = [&](uint64_t recorded) {
    mismatch_ = Mismatch{played_, "state hash " + game::hashText(recorded) + " recorded, " + game::hashText(now) +
                                      " replayed"};
  };
  if (f.hash) {
    if (*f.hash != now) return differs(*f.hash);
    ++matched_;
  }
  if (!last) return;
  const Ending& e = *replay_.ending;
  // A final frame with its own hash is compared twice, so it can add 2 to matched_.
  if (e.hash != now) return differs(e.hash);
  ++matched_;
  const std::optional<game::LevelResult> outcome = outcome_->now();
  const std::string result = outcome ? game::resultName(*outcome) : "";
  const bool recordedEnd = e.result == "complete" || e.result == "lost";
  // A recorded "complete" or "lost" must come out the same; any other recorded result requires
  // that the replay has no outcome yet.
  if (recordedEnd ? result != e.result : !result.empty())
    mismatch_ = Mismatch{played_, "the recording ended " + e.result + ", the replay " +
                                      (result.empty() ? std::string("goes on") : "ended " + result)};
}

}  // namespace replay
