/*
 * Follows an engine through its service hooks and turns each level run into replay bytes held by
 * one Writer. beforeLevelLoad() seeds the generator and starts a blank header; the first
 * beginFrame() after it completes that header and creates the writer. From then on beginFrame()
 * captures what the frame starts with and endFrame() writes it, so the two must alternate. A
 * result, a pending level load or finish() closes the run, and the sink then gets the ended bytes.
 */
#include "replay/recorder.h"

#include <chrono>
#include <ctime>
#include <filesystem>

#include "game/outcome.h"
#include "game/state_hash.h"
#include "platform/input.h"
#include "platform/rendering.h"
#include "platform/scene_loader.h"
#include "replay/build_id.h"

namespace replay {

namespace {

std::string utcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace

std::string buildId() { return kBuildId; }

Recorder::Recorder(platform::Engine& engine) : engine_(engine) {
  // Input first, so that its frame start (which takes the frame's feed) runs before ours.
  engine.service<platform::Input>();
  // The header's level hash is taken from what the loader read: reading the level again would
  // cost as much as parsing it, and could find a file edited since it loaded.
  engine.service<platform::LoadedSceneWatch>().heard = [this](const std::string& file,
                                                               const platform::scene::SceneSources& sources) {
    // The hash is kept only between beforeLevelLoad() and the run's first frame; scenes heard at
    // other times are ignored.
    if (!runPending_) return;
    loadedFile_ = file;
    loadedHash_ = levelHash(sources);
  };
}

void Recorder::start(RecorderSettings settings) { settings_ = std::move(settings); }

void Recorder::beforeLevelLoad() {
  // Until start() has given settings, level loads pass untouched and the generator is not
  // reseeded.
  if (!settings_) return;
  const uint64_t seed = settings_->nextSeed ? settings_->nextSeed() : settings_->seed;
  engine_.random().reseed(seed);
  header_ = Header{};
  header_.build = buildId();
  header_.seed = seed;
  header_.pilot = settings_->pilot;
  header_.start.time = engine_.time();
  header_.start.previousLevel = levelLoadedBefore_ ? engine_.currentBuildIndex() : -1;
  levelLoadedBefore_ = true;
  runPending_ = true;
  loadedFile_.clear();
  // With no writer recording() is false, so finish() does nothing until the new level's first
  // frame.
  writer_.reset();
  ended_ = false;
}

void Recorder::beginFrame() {
  if (runPending_) {
    // Cleared before the early return below, so a level outside the build list is skipped once and
    // not looked up again each frame.
    runPending_ = false;
    const int index = engine_.currentBuildIndex();
    const std::vector<std::string>& levels = engine_.buildList();
    if (index < 0 || static_cast<size_t>(index) >= levels.size()) return;  // not a level of the build
    std::string error;
    const std::string& file = levels[static_cast<size_t>(index)];
    header_.levelIndex = index;
    header_.levelFile = std::filesystem::path(file).filename().string();
    header_.levelHash = file == loadedFile_ ? loadedHash_ : levelHash(file, error);
    header_.recorded = utcNow();
    // The writer turns the header into text as it is constructed, so every header field must be
    // set by now.
    writer_.emplace(header_);
    outcome_.emplace(engine_);
  }
  if (!recording()) return;
  frame_.dt = engine_.time().unscaledFrameTime;
  frame_.input = engine_.service<platform::Input>().frameFeed();
  frame_.screenWidth = engine_.screen().width;
  frame_.screenHeight = engine_.screen().height;
  // frame_ is reused, so a hash left from an earlier frame would be written again.
  frame_.hash.reset();
}

void Recorder::endFrame() {
  if (!recording()) return;
  // frames() does not count this frame yet, hence the + 1 for its 1-based number.
  if ((writer_->frames() + 1) % game::kStateHashInterval == 0) frame_.hash = game::stateHash(engine_);
  writer_->frame(frame_);
  // The result is tested before the pending load, so a level that ends in the frame that asks for
  // a reload keeps its real result.
  if (const std::optional<game::LevelResult> r = outcome_->now())
    end(game::resultName(*r), frame_.hash);
  else if (engine_.levelLoadPending())
    end("unfinished", frame_.hash);  // Restart or a level choice before the level ended
  else if (frame_.hash)
    report(nullptr);
}

void Recorder::finish(const std::string& result) {
  if (recording()) end(result, std::nullopt);
}

// Reuses the last frame's hash when it has one, otherwise hashes the state as it is now.
void Recorder::end(const std::string& result, std::optional<uint64_t> hash) {
  Ending e;
  e.frames = writer_->frames();
  e.hash = hash ? *hash : game::stateHash(engine_);
  e.result = result;
  e.gameTime = engine_.time().gameTime;
  const game::LevelFigures figures = game::levelFigures(engine_, *outcome_);
  e.coins = figures.coins;
  e.soldiers = figures.soldiers;
  writer_->end(e);
  ended_ = true;
  report(&e);
}

void Recorder::report(const Ending* ending) {
  if (!settings_->sink) return;
  // The run handed over only refers to this local string, so a sink that keeps the bytes must copy
  // them.
  const std::string bytes = writer_->bytes();
  settings_->sink(RecordedRun{header_, bytes, ending});
}

}  // namespace replay
