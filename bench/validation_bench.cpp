// Checking a scene file without running it, as `phalanx-sim validate` does, for flat scenes of
// growing size. Building and taking down the objects should cost in proportion to their number:
// a refused or checked file of 100,000 objects once took twelve seconds, its teardown quadratic.
//
//   build/release/bench/validation_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/scene_loader.h"

using namespace platform;

namespace {

std::string flatScene(int objects) {
  std::string text = R"({"format": 1, "objects": [)";
  for (int i = 0; i < objects; ++i) {
    if (i) text += ',';
    text += R"({"name": "o)";
    text += std::to_string(i);
    text += R"(", "position": [)";
    text += std::to_string(i % 100);
    text += ", 0, ";
    text += std::to_string(i / 100);
    text += "]}";
  }
  text += "]}";
  return text;
}

void BM_CheckFlatScene(benchmark::State& state) {
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("phalanx-validation-bench-" + std::to_string(::getpid()) + ".json")).string();
  std::ofstream(file) << flatScene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<LoadError> errors;
    if (!validateSceneFile(file, errors)) state.SkipWithError("the flat scene was refused");
  }
  std::filesystem::remove(file);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CheckFlatScene)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
