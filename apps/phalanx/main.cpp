// phalanx: the game in a window. Loads the level (or a scene file), runs the engine's frame loop
// with the window's input, draws each frame with the GL renderer and plays the sounds.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <stb/stb_image_write.h>

#include "game/register_types.h"
#include "options.h"
#include "platform/audio/audio.h"
#include "platform/engine.h"
#include "platform/gl/renderer.h"
#include "platform/gl/scene_drawer.h"
#include "platform/input.h"
#include "platform/rendering.h"
#include "platform/scene_loader.h"
#include "platform/ui.h"
#include "platform/window/window.h"
#include "ui/event_log_analytics.h"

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

bool loadScene(platform::Engine& engine, const phalanx_app::Options& o, std::string& error) {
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
      platform::installLevelLoader(engine);
      engine.loadLevel(o.level - 1);
      engine.performPendingLoad();
      return true;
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

// Until the autopilot exists the bot keeps a finger down and sways the army gently.
void botInput(platform::Input& input, long long frame, float width, float height) {
  const float sway = std::sin(static_cast<float>(frame) * 0.02f) * 0.12f * width;
  input.setPointer(true, width * 0.5f + sway, height * 0.25f);
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace

int main(int argc, char** argv) {
  phalanx_app::Options o;
  std::string error;
  if (!phalanx_app::parseOptions(argc, argv, o, error)) {
    std::fprintf(stderr, "phalanx: %s\n%s", error.c_str(), phalanx_app::kUsage);
    return 2;
  }
  game::registerAllTypes();
  // Progress reports go to the durable event log in the user's data folder.
  ui::useEventLogAnalytics();
  platform::Engine engine;

  // The scene first, so a bad one is refused before any window opens; its components see the
  // screen size the window will have.
  platform::Camera::screenWidth = static_cast<float>(o.width);
  platform::Camera::screenHeight = static_cast<float>(o.height);
  if (!loadScene(engine, o, error)) {
    std::fprintf(stderr, "phalanx: %s\n", error.c_str());
    return 1;
  }
  platform::window::Window window;
  // Measured runs go as fast as they can; play follows the display.
  if (!window.open(o.width, o.height, "Phalanx", o.frames == 0, error)) {
    std::fprintf(stderr, "phalanx: %s\n", error.c_str());
    return 1;
  }
  platform::gl::Font font;
  if (!font.load(platform::gl::defaultFontPath(), error))
    std::fprintf(stderr, "phalanx: %s; text will not show\n", error.c_str());
  platform::gl::Renderer renderer;
  if (!renderer.init(font, error)) {
    std::fprintf(stderr, "phalanx: %s\n", error.c_str());
    return 1;
  }
  platform::gl::SceneDrawer drawer(font);
  platform::gl::DrawList list;
  platform::audio::AudioPlayer audio;
  bool audioTried = false;
  std::vector<double> frameMs, prepareMs, submitMs;
  int maxDrawCalls = 0, peakSoldiers = 0;
  std::vector<uint8_t> lastPixels;
  long long frame = 0;
  bool lastFrame = false;

  engine.drawHook = [&] {
    const Clock::time_point start = Clock::now();
    const int w = window.pixelWidth(), h = window.pixelHeight();
    drawer.build(engine, static_cast<float>(w), static_cast<float>(h), engine.time().frameTime, list);
    prepareMs.push_back(msSince(start));
    // Handing the draws to GL; with a software driver this includes some of its own work.
    const Clock::time_point submit = Clock::now();
    renderer.draw(list, w, h);
    submitMs.push_back(msSince(submit));
    maxDrawCalls = std::max(maxDrawCalls, renderer.stats().drawCalls);
    peakSoldiers = std::max(peakSoldiers, list.soldiers);
    if (lastFrame && !o.screenshot.empty()) lastPixels = renderer.readPixels(w, h);
  };

  Clock::time_point previous = Clock::now();
  while (!window.shouldClose()) {
    const Clock::time_point start = Clock::now();
    lastFrame = o.frames > 0 && frame + 1 >= o.frames;
    platform::Input& input = engine.service<platform::Input>();
    window.pollEvents(input);
    platform::Camera::screenWidth = static_cast<float>(window.pixelWidth());
    platform::Camera::screenHeight = static_cast<float>(window.pixelHeight());
    if (o.bot) botInput(input, frame, platform::Camera::screenWidth, platform::Camera::screenHeight);
    // A click on a button presses it; the press runs the game's operations before the frame.
    if (float px = 0, py = 0; window.pressed(px, py))
      if (platform::UIButton* button = platform::hitTestButton(px, py, platform::Camera::screenWidth,
                                                               platform::Camera::screenHeight))
        button->press();
    if ((window.touched() || o.bot) && !audioTried) {
      audioTried = true;
      if (!audio.start(error)) std::fprintf(stderr, "phalanx: %s; playing without sound\n", error.c_str());
    }
    // A measured run steps fixed 1/60 s frames so it plays the same game on any machine.
    const float dt = o.frames > 0 ? 1.0f / 60.0f : static_cast<float>(msSince(previous) / 1000.0);
    previous = Clock::now();
    engine.step(dt);
    audio.update(engine);
    window.swapBuffers();
    frameMs.push_back(msSince(start));
    ++frame;
    if (lastFrame) break;
  }

  if (!o.screenshot.empty()) {
    const int w = window.pixelWidth(), h = window.pixelHeight();
    if (lastPixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4 ||
        !stbi_write_png(o.screenshot.c_str(), w, h, 4, lastPixels.data(), w * 4)) {
      std::fprintf(stderr, "phalanx: cannot write the screenshot %s\n", o.screenshot.c_str());
      return 1;
    }
  }
  if (o.frames > 0) {
    const double median = percentile(frameMs, 0.5);
    std::printf(
        "{\"frames\": %lld, \"width\": %d, \"height\": %d, \"median_ms\": %.3f, \"p99_ms\": %.3f, \"fps\": %.1f, "
        "\"draw_calls\": %d, \"peak_soldiers\": %d, \"prepare_median_ms\": %.3f, \"prepare_p99_ms\": %.3f, "
        "\"submit_median_ms\": %.3f, \"submit_p99_ms\": %.3f}\n",
        frame, window.pixelWidth(), window.pixelHeight(), median, percentile(frameMs, 0.99),
        median > 0 ? 1000.0 / median : 0.0, maxDrawCalls, peakSoldiers, percentile(prepareMs, 0.5),
        percentile(prepareMs, 0.99), percentile(submitMs, 0.5), percentile(submitMs, 0.99));
  }
  return 0;
}
