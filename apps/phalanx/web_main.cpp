// phalanx in the browser: the same app as on the desktop, its frames run by the page's frame
// callback. The command line comes from the page (web/index.html), and each frame tells the
// page where the game is, which hides the loading indicator and lets tests watch the play.
#include <emscripten/emscripten.h>

#include <cstdio>

#include "app.h"
#include "crowd/target_movement.h"
#include "game/register_types.h"
#include "options.h"
#include "platform/analytics.h"
#include "replay/replay_file.h"
#include "web_storage.h"

// The page's storage keeps this many replays (the desktop keeps 50).
constexpr size_t kKeptReplays = 20;

EM_JS(void, phalanx_report_frame, (double frames, double frameMs, int hasArmy, double armyX, double armyZ,
                                   const char* state), {
  if (Module.onPhalanxFrame)
    Module.onPhalanxFrame({frames: frames, frameMs: frameMs, army: hasArmy ? [armyX, armyZ] : null,
                           state: JSON.parse(UTF8ToString(state))});
});

// The replay being played back (?replay=): where it stands, for the page and its tests.
EM_JS(void, phalanx_report_replay, (const char* state, double frame, double frames, const char* hash, const char* message), {
  if (Module.onPhalanxReplay)
    Module.onPhalanxReplay({state: UTF8ToString(state), frame: frame, frames: frames, hash: UTF8ToString(hash),
                            message: UTF8ToString(message)});
});

// A run's replay was written: `ended` once the run is over, with its outcome in the file name.
EM_JS(void, phalanx_report_run, (const char* path, int ended), {
  if (Module.onPhalanxRun) Module.onPhalanxRun({path: UTF8ToString(path), ended: !!ended});
});

// Recording began (a level loaded) or stopped (the run ended).
EM_JS(void, phalanx_report_recording, (int recording), {
  if (Module.onPhalanxRecording) Module.onPhalanxRecording(!!recording);
});

EM_JS(void, phalanx_report_failure, (const char* message), {
  if (Module.onPhalanxFailure) Module.onPhalanxFailure(UTF8ToString(message));
});

namespace {

// Frame times over the last ten seconds at 60 frames a second.
constexpr size_t kStatsWindow = 600;

phalanx_app::App* app = nullptr;
phalanx_app::SavedAnalytics* reports = nullptr;
double previousMs = 0;
int wasRecording = -1;

void frame() {
  // The sound context is made once the first frame is on the screen (making it and its clips
  // takes a tenth of a second or more), still before a player's first tap, which resumes it:
  // only a resume inside the tap's own event handler counts on phones (see the audio backend).
  if (app->frames() > 0) app->startSound();
  const double now = emscripten_get_now();
  // The first frame shows the level as it loaded; play starts from the next one.
  app->frame(app->frames() > 0 ? (now - previousMs) / 1000.0 : 0.0);
  if (reports) reports->tick();
  previousMs = now;
  const crowd::TargetMovement* leader = crowd::TargetMovement::instance.get();
  const platform::Vector3 at = leader ? leader->transform().position() : platform::Vector3{};
  phalanx_report_frame(static_cast<double>(app->frames()), app->stats().frame.median(), leader ? 1 : 0,
                       at.x, at.z, app->stateJson().c_str());
  if (const int recording = app->recording() ? 1 : 0; recording != wasRecording) {
    wasRecording = recording;
    phalanx_report_recording(recording);
  }
  const phalanx_app::ReplayStatus replay = app->replayStatus();
  if (replay.active)
    phalanx_report_replay(replay.state.c_str(), static_cast<double>(replay.frame), static_cast<double>(replay.frames),
                          replay.hash.c_str(), replay.message.c_str());
}

int fail(const std::string& message) {
  std::fprintf(stderr, "phalanx: %s\n", message.c_str());
  phalanx_report_failure(message.c_str());
  return 1;
}

}  // namespace

// The page calls this when it goes away for good (pagehide): the run being recorded is kept,
// whole, as unfinished.
extern "C" EMSCRIPTEN_KEEPALIVE void phalanx_finish_run() {
  if (app) app->finishRecording();
}

// The page calls this at pagehide, before it sends its beacon (web/pre.js).
extern "C" EMSCRIPTEN_KEEPALIVE void phalanx_leave_page() {
  if (reports) reports->leavePage();
}

int main(int argc, char** argv) {
  phalanx_app::Options o;
  std::string error;
  if (!phalanx_app::parseOptions(argc, argv, o, error)) return fail(error);
  game::registerAllTypes();
  // The page lives as long as the tab: the app is never destroyed.
  app = new phalanx_app::App(kStatsWindow);
  // Progress reports of the app's engine go to the event log kept in the page's storage.
  // A replay reports nothing: the run it shows was reported when it was played.
  if (o.replay.empty())
    reports = &phalanx_app::useSavedEventLog();
  else
    platform::setAnalytics(std::make_unique<platform::RecordingAnalytics>());
  // The page's ?bot plays from the first tap, which also lets the sound start.
  app->botWaitsForTouch();
  app->keepReplays(replay::defaultReplayFolder(), kKeptReplays, [](const std::string& path, bool ended) {
    // The page keeps its storage in the browser's database; a finished run is saved at once.
    if (ended) phalanx_app::saveStorage();
    phalanx_report_run(path.c_str(), ended ? 1 : 0);
  });
  if (!app->start(o, error)) return fail(error);
  app->onSettingsSaved = phalanx_app::saveStorage;
  // The first frame is drawn at once rather than at the page's next frame callback.
  frame();
  emscripten_set_main_loop(frame, 0, 0);
  return 0;
}
