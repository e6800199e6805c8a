// The game in a window, one frame at a time: what the desktop loop and the browser's frame
// callback share. Owns the engine, the window, the renderer and the sound.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bot/autopilot.h"
#include "live_reload.h"
#ifdef PHALANX_INSPECTOR
#include "platform/inspector/inspector.h"
#endif
#include "options.h"
#include "settings.h"
#include "platform/audio/audio.h"
#include "platform/engine.h"
#include "platform/gl/draw_list.h"
#include "platform/font/font.h"
#include "platform/gl/renderer.h"
#include "platform/gl/scene_drawer.h"
#include "platform/time_samples.h"
#include "platform/window/window.h"
#include "replay/playback.h"
#include "replay/recorder.h"
#include "replay/replay_folder.h"

namespace phalanx_app {

struct FrameStats {
  explicit FrameStats(size_t capacity) : frame(capacity), prepare(capacity), submit(capacity) {}
  platform::TimeSamples frame, prepare, submit;  // milliseconds
  int maxDrawCalls = 0, peakSoldiers = 0;
  long long maxTriangles = 0;
};

// Where a replay being played back stands, for the page and the tests.
struct ReplayStatus {
  bool active = false;     // --replay was given
  std::string state;       // "playing", "matched" (every frame ran, every hash equal) or "differs"
  long long frame = 0, frames = 0;
  std::string hash;        // the state hash after the last frame compared
  std::string message;
};

class App {
 public:
  // Keeps frame times for measured runs (all of them) or a rolling window of `statsCapacity`.
  explicit App(size_t statsCapacity = 0) : stats_(statsCapacity) {}
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Loads the level (or scene), opens the window and starts the renderer; false with a reason.
  bool start(const Options& options, std::string& error);
  // With --bot, the autopilot takes over only after the player's first touch (the page's tap),
  // and the sound waits for that touch or for startSound().
  void botWaitsForTouch() { botWaitsForTouch_ = true; }
  // Where each run's replay is kept and how many; `saved(path, ended)` follows each write. Call
  // before start(); the default keeps 50 in defaultReplayFolder().
  void keepReplays(std::string folder, size_t count, std::function<void(const std::string&, bool)> saved = {});
  // Ends the run being recorded as unfinished (the window is closing).
  void finishRecording();
  ReplayStatus replayStatus() const;
  // A run is being recorded (between a level's load and its end).
  bool recording() const { return recorder_ && recorder_->recording(); }
  // Opens the sound device; the game goes on silently when there is none.
  void startSound();
  // One displayed frame after `seconds` of real time: device input, then the game advanced in
  // fixed steps of kStep (as headless runs step it, so a level plays the same on every device
  // and at any display rate), the last step drawn, then sound. Time owed past kMaxSteps steps is
  // dropped (a stalled tab slows the game rather than jumping it); a frame that owes no step
  // redraws the same moment.
  void frame(double seconds);
  static constexpr float kStep = 1.0f / 60.0f;
  static constexpr int kMaxSteps = 20;
  // Called after the settings file was written (the page then saves its storage).
  std::function<void()> onSettingsSaved;
  // The frame about to run keeps its pixels (RGBA rows from the top) for keptPixels().
  void keepNextFrame() { keepPixels_ = true; }
  const std::vector<uint8_t>& keptPixels() const { return pixels_; }
  int keptWidth() const { return pixelsWidth_; }
  int keptHeight() const { return pixelsHeight_; }

  // What the player sees now, as one JSON object: the level (1-5), the panel ("lose",
  // "complete" or null), whether the game runs (not paused for a first touch or a panel), the
  // HUD's coins, the army's soldiers and how many are still growing in, the coins the complete
  // panel shows, the window's size and each button a press can reach with its rectangle, all in
  // window units from the top left (CSS pixels on the page). For the page's window.phalanx and
  // the --report lines.
  std::string stateJson();

  bool shouldClose() const { return window_.shouldClose(); }
  // Takes the window off the screen while the app finishes its last work.
  void hideWindow() { window_.hide(); }
  long long frames() const { return frame_; }
  const FrameStats& stats() const { return stats_; }
  platform::Engine& engine() { return engine_; }
  const platform::window::Window& window() const { return window_; }
  // With --watch: what reloads the level, and the messages it shows; nullptr without.
  const LiveReload* liveReload() const { return reload_ ? &*reload_ : nullptr; }

 private:
  void draw(float dt);
  void startWatching();
  bool startReplay(std::string& error);
  void startRecording();
  void playbackFrame(float dt);
  // Scenes load through the level load too, so a restart (or a button's level load) works.
  void loadScenesAsLevels();
  void restartLevel();
  // The inspector's keys, clicks and pace; whether the engine runs this frame.
  bool inspectorRunsFrame();
  // The loader's messages over the scene, while a watched file does not load.
  void drawMessages(int width, int height);

  Options options_;
  platform::Engine engine_;
  platform::window::Window window_;
  platform::font::Font font_;
  platform::gl::Renderer renderer_;
  platform::gl::SceneDrawer drawer_{font_};
  platform::gl::DrawList list_;
  platform::audio::AudioPlayer audio_;
  bot::Autopilot pilot_{bot::Mode::lookahead, 1};
  std::optional<LiveReload> reload_;
  float speed_ = 1.0f;  // the inspector's slow motion
#ifdef PHALANX_INSPECTOR
  platform::inspector::Inspector inspector_;
#endif
  bool botWaitsForTouch_ = false;
  bool botStartsAlone() const { return options_.bot && !botWaitsForTouch_; }
  bool soundTried_ = false;
  bool keepPixels_ = false;
  std::vector<uint8_t> pixels_;
  int pixelsWidth_ = 0, pixelsHeight_ = 0;
  long long frame_ = 0;
  double owed_ = 0;  // real seconds not yet stepped
  bool drawStep_ = true;  // the engine's step about to run is drawn
  FrameStats stats_;
  std::FILE* soundLog_ = nullptr;
  std::string settingsPath_;
  Settings settings_;

  std::string replayFolder_ = replay::defaultReplayFolder();
  size_t replayCount_ = 50;
  std::function<void(const std::string&, bool)> replaySaved_;
  std::unique_ptr<replay::ReplayFolder> replays_;
  replay::Recorder* recorder_ = nullptr;
  replay::Replay recording_;            // the run being played back
  replay::Playback* playback_ = nullptr;
  double replayClock_ = 0;              // recorded seconds due and not yet played
  bool replayReported_ = false;
  std::string banner_;                  // a line drawn across the bottom of the window
};

}  // namespace phalanx_app
