// Draw preparation on the real levels: SceneDrawer::build, the part of a window frame that is
// ours before GL takes the draws. Each level is played by the look-ahead autopilot to a few
// moments of its run, and the build of that frame is timed there, again and again; the screen
// is a phone held upright (390x844) or a landscape window (1280x720). In the window the GL
// driver's own work comes between two builds and leaves little of the scene in the caches, so
// each build here follows a walk over a buffer larger than them.
//
//   build/release/bench/draw_prep_bench [--benchmark_filter=level_3]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bot/autopilot.h"
#include "game/register_types.h"
#include "platform/engine.h"
#include "platform/font/font.h"
#include "platform/gl/draw_list.h"
#include "platform/gl/scene_drawer.h"
#include "platform/scene_loader.h"

using namespace platform;

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr size_t kCacheFlushBytes = 64u << 20;

void flushCaches() {
  static std::vector<unsigned char> buffer(kCacheFlushBytes);
  for (size_t i = 0; i < buffer.size(); i += 64) buffer[i] = static_cast<unsigned char>(buffer[i] + 1);
  benchmark::DoNotOptimize(buffer.data());
}

const font::Font& benchFont() {
  static const font::Font font = [] {
    font::Font f;
    std::string error;
    if (!f.load(font::defaultFontPath(), error)) {
      std::fprintf(stderr, "draw_prep_bench: %s\n", error.c_str());
      std::exit(2);
    }
    return f;
  }();
  return font;
}

// The level `level` (1-based) as the autopilot leaves it after `frames` frames.
std::unique_ptr<Engine> playedTo(int level, int frames) {
  game::registerAllTypes();
  auto engine = std::make_unique<Engine>();
  std::string error;
  if (!readBuildList(PHALANX_BUILD_LIST, engine->buildList(), error)) {
    std::fprintf(stderr, "draw_prep_bench: %s\n", error.c_str());
    std::exit(2);
  }
  installLevelLoader(*engine);
  engine->loadLevel(level - 1);
  engine->performPendingLoad();
  bot::Autopilot pilot(bot::Mode::lookahead, 0);
  for (int i = 0; i < frames; ++i) {
    pilot.steer(*engine);
    engine->step(kDt);
  }
  return engine;
}

void drawPreparation(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0)), frames = static_cast<int>(state.range(1));
  const bool portrait = state.range(2) != 0;
  const float width = portrait ? 390 : 1280, height = portrait ? 844 : 720;
  std::unique_ptr<Engine> engine = playedTo(level, frames);
  engine->screen() = {width, height};
  gl::SceneDrawer drawer(benchFont());
  gl::DrawList list;
  for (auto _ : state) {
    state.PauseTiming();
    flushCaches();
    state.ResumeTiming();
    drawer.build(*engine, width, height, kDt, list);
    benchmark::DoNotOptimize(list);
  }
  state.SetLabel("level_" + std::to_string(level) + (portrait ? " 390x844" : " 1280x720"));
}

void moments(benchmark::internal::Benchmark* b) {
  for (int level = 1; level <= 5; ++level)
    for (int frames : {300, 1200, 2400})
      for (int portrait : {1, 0}) b->Args({level, frames, portrait});
}

}  // namespace

BENCHMARK(drawPreparation)->Apply(moments)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
