// phalanx: the game in a window. Runs the app's frames until the window closes, or a measured
// number of fixed frames, then prints the frame times and writes the screenshot.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include <stb/stb_image_write.h>

#include "app.h"
#include "game/register_types.h"
#include "options.h"
#include "platform/analytics.h"
#include "platform/http/http_transport.h"
#include "replay/replay_file.h"
#include "ui/event_delivery.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a closing app waits for the collector to take what its last moments logged (a level's
// Next, then Escape at once). What is not taken by then stays in the log for the next start.
constexpr std::chrono::seconds kExitDeliveryWait{3};

// Written whole under another name first, so a reader never sees half a picture.
bool writeScreenshot(const phalanx_app::App& app, const std::string& path) {
  const std::vector<uint8_t>& pixels = app.keptPixels();
  const int w = app.keptWidth(), h = app.keptHeight();
  const std::string part = path + ".part";
  std::error_code ec;
  return !pixels.empty() && pixels.size() == static_cast<size_t>(w) * static_cast<size_t>(h) * 4 &&
         stbi_write_png(part.c_str(), w, h, 4, pixels.data(), w * 4) != 0 &&
         (std::filesystem::rename(part, path, ec), !ec);
}

// FILE.png's picture of frame N: FILE-N.png.
std::string numberedScreenshot(const std::string& path, long long frame) {
  return path.substr(0, path.size() - 4) + "-" + std::to_string(frame) + ".png";
}

// SIGUSR1 asks for the next frame in the --screenshot file while the app runs.
volatile std::sig_atomic_t screenshotAsked = 0;
void askForScreenshot(int) { screenshotAsked = 1; }

void printStats(phalanx_app::App& app) {
  const phalanx_app::FrameStats& s = app.stats();
  const double median = s.frame.median();
  std::printf(
      "{\"frames\": %lld, \"width\": %d, \"height\": %d, \"median_ms\": %.3f, \"p99_ms\": %.3f, \"fps\": %.1f, "
      "\"draw_calls\": %d, \"triangles\": %lld, \"peak_soldiers\": %d, \"prepare_median_ms\": %.3f, \"prepare_p99_ms\": %.3f, "
      "\"submit_median_ms\": %.3f, \"submit_p99_ms\": %.3f, \"level\": %d}\n",
      app.frames(), app.window().pixelWidth(), app.window().pixelHeight(), median, s.frame.percentile(0.99),
      median > 0 ? 1000.0 / median : 0.0, s.maxDrawCalls, s.maxTriangles, s.peakSoldiers, s.prepare.median(),
      s.prepare.percentile(0.99), s.submit.median(), s.submit.percentile(0.99),
      app.engine().currentBuildIndex() + 1);
}

// What a report line changes on: the state less the counts that move all the time.
std::string reportKey(const std::string& state) {
  const size_t coins = state.find(", \"coins\"");
  const size_t window = state.find(", \"window\"");
  if (coins == std::string::npos || window == std::string::npos) return state;
  return state.substr(0, coins) + state.substr(window);
}

}  // namespace

int main(int argc, char** argv) {
  phalanx_app::Options o;
  std::string error;
  if (!phalanx_app::parseOptions(argc, argv, o, error)) {
    std::fprintf(stderr, "phalanx: %s\n%s", error.c_str(), phalanx_app::kUsage);
    return 2;
  }
  if (o.help) {
    std::fputs(phalanx_app::kHelp, stdout);
    return 0;
  }
  game::registerAllTypes();
  // Measured runs keep every frame's time; play keeps the last minute's.
  phalanx_app::App app(o.frames > 0 ? 0 : 3600);
  // Progress reports of the app's engine go to the durable event log in the user's data folder,
  // and on to the collector when the settings name one.
  // A replay reports nothing: the run it shows was reported when it was played.
  if (o.replay.empty())
    ui::useDeliveredEventLog(platform::makeHttpTransport());
  else
    platform::setAnalytics(std::make_unique<platform::RecordingAnalytics>());
  // A player's window waits for their first click or key, with the autopilot too; a measured
  // run starts at once.
  if (o.frames == 0) app.botWaitsForTouch();
  if (!app.start(o, error)) {
    std::fprintf(stderr, "phalanx: %s\n", error.c_str());
    return 1;
  }
  if (!o.screenshot.empty()) std::signal(SIGUSR1, askForScreenshot);
  // Measured runs print their figures as JSON; play tells the player how to play.
  if (o.frames == 0) std::printf("%s\n", phalanx_app::kControls);
  std::fflush(stdout);
  Clock::time_point previous = Clock::now();
  std::string reported;
  while (!app.shouldClose()) {
    const bool last = o.frames > 0 && app.frames() + 1 >= o.frames;
    const bool asked = screenshotAsked != 0;
    if (asked) screenshotAsked = 0;
    const long long number = app.frames() + 1;
    const bool kept = !last && std::find(o.screenshotAt.begin(), o.screenshotAt.end(), number) != o.screenshotAt.end();
    if ((last || asked || kept) && !o.screenshot.empty()) app.keepNextFrame();
    // A measured run steps fixed 1/60 s frames so it plays the same game on any machine.
    const Clock::time_point now = Clock::now();
    const float dt = o.frames > 0 ? 1.0f / 60.0f
                                  : replay::wholeMicroseconds(std::chrono::duration<double>(now - previous).count());
    previous = now;
    app.frame(dt);
    if (asked && !last && !writeScreenshot(app, o.screenshot))
      std::fprintf(stderr, "phalanx: cannot write the screenshot %s\n", o.screenshot.c_str());
    if (kept) {
      const std::string path = numberedScreenshot(o.screenshot, number);
      if (!writeScreenshot(app, path)) std::fprintf(stderr, "phalanx: cannot write the screenshot %s\n", path.c_str());
    }
    if (o.report) {
      // A line each time the level, the panel, the pause or the buttons change.
      const std::string state = app.stateJson();
      const std::string key = reportKey(state);
      if (key != reported) {
        std::printf("%s\n", state.c_str());
        std::fflush(stdout);
        reported = key;
      }
    }
    if (last) break;
  }
  app.finishRecording();
  // Reports logged just before the end go now, not at the next start, whose batch delay they would
  // otherwise have missed; off the screen, so no player waits on the network.
  auto* delivering = dynamic_cast<ui::DeliveringAnalytics*>(&platform::analytics());
  if (delivering && delivering->delivers()) {
    app.hideWindow();
    delivering->drain(kExitDeliveryWait);
  }
  if (!o.screenshot.empty() && !writeScreenshot(app, o.screenshot)) {
    std::fprintf(stderr, "phalanx: cannot write the screenshot %s\n", o.screenshot.c_str());
    return 1;
  }
  if (o.frames > 0) printStats(app);
  // The delivery thread ends here; what it has not sent waits in the log for the next start.
  platform::setAnalytics(nullptr);
  return app.replayStatus().state == "differs" ? 1 : 0;
}
