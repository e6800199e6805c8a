#include "app.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "game/state_hash.h"
#include "platform/effects.h"
#include "platform/input.h"
#include "platform/rendering.h"
#include "platform/scene_loader.h"
#include "platform/ui.h"
#include "platform/value.h"
#include "ui/play_state.h"
#include "ui/level_choice.h"

namespace phalanx_app {

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// A data file by its path from the repository: from the working directory, else from the
// source tree this binary was built from.
std::string dataPath(const std::string& relative) {
  if (std::filesystem::exists(relative)) return relative;
  const std::filesystem::path built = std::filesystem::path(PHALANX_SOURCE_DIR) / relative;
  return std::filesystem::exists(built) ? built.string() : std::string();
}

// Loads the build list and starts its levels with `startLevels` (level o.level, or a replay's),
// or shows the scene file.
bool loadScene(platform::Engine& engine, const Options& o, std::string& error,
               const std::function<bool(std::string&)>& startLevels) {
  std::vector<platform::LoadError> errors;
  std::string file = o.scene;
  if (file.empty()) {
    const std::string build = dataPath("levels/build.json");
    if (!build.empty()) {
      std::vector<std::string> levels;
      if (!platform::readBuildList(build, levels, error)) return false;
      if (o.level > static_cast<int>(levels.size())) {
        error = "there is no level " + std::to_string(o.level) + " (" + build + " lists " +
                std::to_string(levels.size()) + ")";
        return false;
      }
      engine.buildList() = levels;
      // A player who named no level chooses one first, also when the random pilot steers for
      // them; a named level, the look-ahead autopilot touring the game, or a replay plays
      // straight away.
      ui::LevelChoice::offerAtStart = !o.levelNamed && (!o.bot || o.randomBot) && o.replay.empty();
      return startLevels(error);
    }
    if (!o.replay.empty()) {
      error = "a replay needs levels/build.json";
      return false;
    }
    // No levels yet: the demo scene shows every kind of thing the renderer draws.
    file = dataPath("levels/demo/demo.json");
    if (file.empty()) {
      error = "found neither levels/build.json nor levels/demo/demo.json";
      return false;
    }
  }
  if (platform::SceneLoader(engine).loadFile(file, errors)) return true;
  for (const platform::LoadError& e : errors) error += e.text() + "\n";
  return false;
}

}  // namespace

void App::keepReplays(std::string folder, size_t count, std::function<void(const std::string&, bool)> saved) {
  replayFolder_ = std::move(folder);
  replayCount_ = count;
  replaySaved_ = std::move(saved);
}

bool App::startReplay(std::string& error) {
  std::string bytes;
  if (!replay::readFile(options_.replay, bytes, error)) return false;
  switch (replay::read(bytes, recording_, error)) {
    case replay::ReadStatus::whole: break;
    case replay::ReadStatus::malformed: return error = options_.replay + ": " + error, false;
    case replay::ReadStatus::truncated:
      if (recording_.frames.empty()) return error = options_.replay + ": " + error, false;
      std::fprintf(stderr, "phalanx: %s: %s; playing its %zu whole frames\n", options_.replay.c_str(), error.c_str(),
                   recording_.frames.size());
      break;
  }
  return true;
}

// The window for a replay: the recorded screen's shape, its longer side as the fitted window's.
static void replayWindowSize(const replay::Frame& first, int& width, int& height) {
  if (first.screenWidth < 1 || first.screenHeight < 1) return;
  const float w = first.screenWidth, h = first.screenHeight;
  const float longer = static_cast<float>(std::max(width, height));
  width = static_cast<int>(std::lround(w >= h ? longer : longer * w / h));
  height = static_cast<int>(std::lround(w >= h ? longer * h / w : longer));
}

void App::startRecording() {
  if (replayFolder_.empty()) return;  // no data folder: play unrecorded
  replays_ = std::make_unique<replay::ReplayFolder>(replayFolder_, replayCount_, replaySaved_);
  replay::RecorderSettings settings;
  settings.pilot = !options_.bot ? "person" : options_.randomBot ? "random" : "lookahead";
  // Measured runs and pilots play the same game every time (a pilot's --seed seeds the game as
  // phalanx-sim play seeds it); a person's play differs from run to run, as it would.
  settings.seed = options_.seed;
  if (options_.frames == 0 && !options_.bot) {
    settings.nextSeed = [] {
      return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
    };
  }
  settings.sink = replays_->sink();
  recorder_ = &engine_.service<replay::Recorder>();
  recorder_->start(std::move(settings));
}

bool App::start(const Options& options, std::string& error) {
  options_ = options;
  if (!options_.replay.empty() && !startReplay(error)) return false;
  const bool fitted = options_.width == 0 || options_.height == 0;
  if (fitted) platform::window::Window::portraitSizeForScreen(options_.width, options_.height);
  if (fitted && !recording_.frames.empty())
    replayWindowSize(recording_.frames.front(), options_.width, options_.height);
  pilot_ = bot::Autopilot(options_.randomBot ? bot::Mode::random : bot::Mode::lookahead, options_.seed);
  if (botWaitsForTouch_) pilot_.leaveStartToPlayer();
  // Seeded as phalanx-sim play seeds its runs, so a pilot plays here the game it plays there.
  engine_.random().reseed(options_.seed);
  // The scene first, so a bad one is refused before any window opens; its components see the
  // screen size the window will have.
  engine_.screen() = {static_cast<float>(options_.width), static_cast<float>(options_.height)};
  const auto startLevels = [this](std::string& problem) {
    if (!options_.replay.empty()) {
      playback_ = &engine_.service<replay::Playback>();
      if (playback_->begin(recording_, problem)) return true;
      problem = options_.replay + ": " + problem;
      return false;
    }
    // A level reloaded by --watch starts a run of its own.
    startRecording();
    platform::installLevelLoader(engine_);
    engine_.loadLevel(options_.level - 1);
    engine_.performPendingLoad();
    return true;
  };
  if (!loadScene(engine_, options_, error, startLevels)) return false;
  // The sound setting the player chose last time.
  settingsPath_ = defaultSettingsPath();
  loadSettings(settingsPath_, settings_);
  engine_.service<platform::SoundSettings>().muted = settings_.muted;
  // Measured runs go as fast as they can; play follows the display.
  if (!window_.open(options_.width, options_.height, "Phalanx", options_.frames == 0, error)) return false;
  std::string fontError;
  if (!font_.load(platform::font::defaultFontPath(), fontError))
    std::fprintf(stderr, "phalanx: %s; text will not show\n", fontError.c_str());
  if (!renderer_.init(font_, error)) return false;
  // A replay draws once per shown frame however many recorded frames it runs; play draws the
  // last of the fixed steps a shown frame runs.
  if (!playback_) {
    engine_.drawHook = [this] {
      if (drawStep_) draw(engine_.time().frameTime);
    };
  }
  if (!options_.soundLog.empty()) {
    soundLog_ = std::fopen(options_.soundLog.c_str(), "w");
    if (!soundLog_) return error = "cannot write the sound log " + options_.soundLog, false;
    std::fprintf(soundLog_, "{\"muted\": %s}\n", settings_.muted ? "true" : "false");
    audio_.onVoiceStarted = [this](const std::string& clip) {
      std::fprintf(soundLog_, "{\"frame\": %lld, \"time\": %.3f, \"clip\": \"%s\"}\n", frame_,
                   engine_.time().unscaledTime, clip.c_str());
    };
  }
  if (!options_.scene.empty()) loadScenesAsLevels();
  if (options_.watch) startWatching();
#ifdef PHALANX_INSPECTOR
  std::string inspectorError;
  if (!inspector_.start(window_.handle(), platform::font::defaultFontPath(), inspectorError))
    std::fprintf(stderr, "phalanx: %s; no inspector\n", inspectorError.c_str());
  inspector_.setOpen(options_.inspect);
#endif
  return true;
}

App::~App() {
  if (soundLog_) std::fclose(soundLog_);
}

void App::finishRecording() {
  if (recorder_) recorder_->finish("unfinished");
}

ReplayStatus App::replayStatus() const {
  ReplayStatus r;
  if (!playback_) return r;
  r.active = true;
  r.frame = playback_->framesPlayed();
  r.frames = playback_->frameCount();
  r.state = playback_->mismatch() ? "differs" : playback_->done() ? "matched" : "playing";
  r.hash = playback_->lastHash() ? game::hashText(*playback_->lastHash()) : "";
  r.message = banner_;
  return r;
}

void App::loadScenesAsLevels() {
  // A scene has no build list: any level load (a restart, a level-complete button) loads it
  // again, taking the old one down the same way a level goes.
  const std::string file = options_.scene;
  engine_.levelLoader = [file](platform::Engine& e, int) {
    std::vector<platform::LoadError> errors;
    if (platform::SceneLoader(e).loadFile(file, errors)) return;
    for (const platform::LoadError& err : errors) std::fprintf(stderr, "phalanx: %s\n", err.text().c_str());
  };
}

void App::restartLevel() { engine_.loadLevel(options_.scene.empty() ? engine_.currentBuildIndex() : 0); }

void App::startWatching() {
  if (!options_.scene.empty()) {
    const std::string file = options_.scene;
    reload_.emplace([file] { return file; }, [this] { restartLevel(); });
    return;
  }
  reload_.emplace(
      [this] {
        const int i = engine_.currentBuildIndex();
        const auto& levels = engine_.buildList();
        return i >= 0 && static_cast<size_t>(i) < levels.size() ? levels[static_cast<size_t>(i)] : std::string();
      },
      [this] { restartLevel(); });
}

void App::drawMessages(int width, int height) {
  if (!reload_ || reload_->messages().empty()) return;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float size = std::max(13.0f, std::min(w, h) / 34.0f), pad = size * 0.6f;
  // Lines wrapped to the width, under a heading, on a dark band across the top.
  std::vector<std::string> lines{"This edit does not load; the last good version keeps running:"};
  for (const std::string& message : reload_->messages()) {
    std::string line;
    size_t start = 0;
    while (start <= message.size()) {
      size_t space = message.find(' ', start);
      if (space == std::string::npos) space = message.size();
      const std::string word = message.substr(start, space - start);
      const std::string tried = line.empty() ? "  " + word : line + " " + word;
      if (!line.empty() && font_.width(tried) * size > w - 2 * pad) {
        lines.push_back(line);
        line = "    " + word;
      } else {
        line = tried;
      }
      start = space + 1;
    }
    lines.push_back(line);
  }
  const float bandHeight = pad * 2 + size * 1.3f * static_cast<float>(lines.size());
  platform::gl::OverlayWriter out(list_.screen, font_);
  out.rect(0, h - bandHeight, w, bandHeight, {0.1f, 0.02f, 0.02f, 0.82f});
  for (size_t i = 0; i < lines.size(); ++i) {
    const float y = h - pad - size * 1.3f * (static_cast<float>(i) + 0.5f);
    const float x = pad + font_.width(lines[i]) * size / 2;
    out.text(lines[i], {x, y, 0}, {1, 0, 0}, {0, 1, 0}, size, i == 0 ? platform::Color{1, 0.8f, 0.3f, 1} : platform::Color{1, 1, 1, 1});
  }
}

void App::startSound() {
  if (soundTried_) return;
  soundTried_ = true;
  std::string error;
  if (!audio_.start(error)) std::fprintf(stderr, "phalanx: %s; playing without sound\n", error.c_str());
}

void App::draw(float dt) {
  const Clock::time_point start = Clock::now();
  const int w = window_.pixelWidth(), h = window_.pixelHeight();
  drawer_.build(engine_, static_cast<float>(w), static_cast<float>(h), dt, list_);
  drawMessages(w, h);
  if (!banner_.empty()) {
    platform::gl::OverlayWriter overlay(list_.screen, font_);
    const float size = std::max(14.0f, static_cast<float>(std::min(w, h)) / 30.0f);
    // Across the bottom, clear of the HUD at the top.
    overlay.rect(0, 0, static_cast<float>(w), size * 2.2f, {0, 0, 0, 0.7f});
    overlay.text(banner_, {static_cast<float>(w) / 2, size * 1.1f, 0}, {1, 0, 0}, {0, 1, 0}, size, {1, 1, 1, 1});
  }
  stats_.prepare.add(msSince(start));
  // Handing the draws to GL; with a software driver this includes some of its own work.
  const Clock::time_point submit = Clock::now();
  renderer_.draw(list_, w, h);
#ifdef PHALANX_INSPECTOR
  inspector_.draw(engine_);
#endif
  stats_.submit.add(msSince(submit));
  stats_.maxDrawCalls = std::max(stats_.maxDrawCalls, renderer_.stats().drawCalls);
  stats_.maxTriangles = std::max(stats_.maxTriangles, renderer_.stats().triangles);
  stats_.peakSoldiers = std::max(stats_.peakSoldiers, list_.soldiers);
  if (keepPixels_) {
    pixels_ = renderer_.readPixels(w, h);
    pixelsWidth_ = w;
    pixelsHeight_ = h;
    keepPixels_ = false;
  }
}

bool App::inspectorRunsFrame() {
#ifdef PHALANX_INSPECTOR
  inspector_.beginFrame(engine_);
  if (inspector_.takeRestart()) restartLevel();
  speed_ = inspector_.speed();
  return inspector_.runsFrame();
#else
  return true;
#endif
}

void App::frame(double seconds) {
  const Clock::time_point start = Clock::now();
  platform::Input& input = engine_.service<platform::Input>();
#ifdef PHALANX_INSPECTOR
  // While it is open, the mouse belongs to it: a click picks an object, nothing is played.
  window_.holdPointer(inspector_.wantsPointer());
#endif
  window_.pollEvents(input);
  if (reload_) reload_->poll(engine_);
  engine_.screen() = {static_cast<float>(window_.pixelWidth()), static_cast<float>(window_.pixelHeight())};
  const bool runs = inspectorRunsFrame();
  if (playback_) {
    playbackFrame(static_cast<float>(seconds));
  } else if (runs) {
    if (window_.touched() || botStartsAlone()) startSound();
    owed_ += std::max(0.0, seconds) * options_.speed * static_cast<double>(speed_);
    // A hair of slack, so that frames of exactly kStep (measured runs, a 60 Hz display) step once.
    int steps = static_cast<int>(owed_ / static_cast<double>(kStep) + 1e-4);
    owed_ = std::max(0.0, owed_ - steps * static_cast<double>(kStep));
    if (steps > kMaxSteps * options_.speed) {
      steps = kMaxSteps * options_.speed;
      owed_ = 0;
    }
    for (int i = 0; i < steps; ++i) {
      if (options_.bot && (window_.touched() || !botWaitsForTouch_)) pilot_.steer(engine_);
      drawStep_ = i + 1 == steps;
      engine_.step(kStep);
    }
    if (steps == 0) draw(0);
  } else {
    if (window_.touched() || botStartsAlone()) startSound();
    draw(0);  // paused: the same scene, with the inspector over it
  }
  audio_.update(engine_);
  // A replay's taps on the mute button are the recorded player's, not a choice to keep.
  if (const bool muted = engine_.service<platform::SoundSettings>().muted; !playback_ && muted != settings_.muted) {
    settings_.muted = muted;
    if (!saveSettings(settingsPath_, settings_))
      std::fprintf(stderr, "phalanx: cannot write the preferences file %s\n", settingsPath_.c_str());
    else if (onSettingsSaved)
      onSettingsSaved();
  }
  window_.swapBuffers();
  stats_.frame.add(msSince(start));
  ++frame_;
}

std::string App::stateJson() {
  const ui::PlayState s = ui::playState(engine_);
  auto number = [](double v) { return platform::formatFloat(static_cast<float>(std::round(v * 10) / 10)); };
  std::string json = "{\"level\": " + std::to_string(s.level) + ", \"panel\": ";
  json += s.panel == ui::ShownPanel::none ? std::string("null") : platform::quoteJson(ui::panelName(s.panel));
  json += std::string(", \"running\": ") + (engine_.time().timeScale > 0 ? "true" : "false");
  json += ", \"coins\": " + std::to_string(s.coins) + ", \"soldiers\": " + std::to_string(s.soldiers) +
          ", \"growing\": " + std::to_string(s.growing) + ", \"panelCoins\": " +
          (s.panelCoins.empty() ? std::string("null") : platform::quoteJson(s.panelCoins));
  const float w = engine_.screen().width, h = engine_.screen().height;
  double sx = 1, sy = 1;
  window_.unitsPerPixel(sx, sy);
  // The count label's place on the picture, for tests that click what a player sees.
  const platform::Camera* camera = platform::Camera::main();
  const platform::Vector3 at = camera && s.countShown ? camera->worldToViewportPoint(s.countPosition) : platform::Vector3();
  if (at.z > 0 && at.x >= 0 && at.x <= 1 && at.y >= 0 && at.y <= 1)
    json += ", \"count\": [" + number(at.x * w * sx) + ", " + number((1 - at.y) * h * sy) + "]";
  else
    json += ", \"count\": null";
  json += ", \"window\": [" + number(w * sx) + ", " + number(h * sy) + "], \"buttons\": [";
  bool first = true;
  for (const platform::ShownButton& b : platform::shownButtons(w, h)) {
    if (!(b.rect.width > 0 && b.rect.height > 0)) continue;
    json += first ? "" : ", ";
    first = false;
    json += "{\"name\": " + platform::quoteJson(b.button->gameObject().name()) + ", \"x\": " + number(b.rect.x * sx) +
            ", \"y\": " + number((h - b.rect.y - b.rect.height) * sy) + ", \"width\": " + number(b.rect.width * sx) +
            ", \"height\": " + number(b.rect.height * sy) + "}";
  }
  return json + "]}";
}

void App::playbackFrame(float dt) {
  if (window_.touched()) startSound();
  // The recorded frames that fit in this one, at `speed` times the recorded pace; a measured run
  // plays `speed` frames per frame.
  const int most = 8 * options_.speed;
  replayClock_ += options_.frames > 0 ? 0.0 : static_cast<double>(dt) * options_.speed;
  float played = 0;
  for (int ran = 0; ran < most; ++ran) {
    const std::optional<float> due = playback_->upcomingFrameTime();
    if (!due) break;
    if (options_.frames > 0 ? ran >= options_.speed : *due > replayClock_) break;
    replayClock_ -= *due;
    engine_.step(*playback_->next());
    played = engine_.time().frameTime;
  }
  replayClock_ = std::min(replayClock_, 0.25);  // a slow machine falls behind instead of racing
  draw(played);

  if (replayReported_) return;
  const ReplayStatus status = replayStatus();
  if (status.state == "differs") {
    const replay::Mismatch& m = *playback_->mismatch();
    banner_ = "Replay differs from its recording at frame " + std::to_string(m.frame);
    std::fprintf(stderr, "phalanx: %s: the replay differs from its recording at frame %lld: %s\n",
                 options_.replay.c_str(), m.frame, m.what.c_str());
  } else if (status.state == "matched") {
    const std::optional<replay::Ending>& e = recording_.ending;
    banner_ = "Replay ended: " + (e ? e->result : std::string("cut short")) + ", every hash equal";
    std::fprintf(stderr, "phalanx: %s: replayed %lld frames, every state hash equal\n", options_.replay.c_str(),
                 status.frames);
  } else {
    return;
  }
  replayReported_ = true;
}

}  // namespace phalanx_app
