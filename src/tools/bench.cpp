/*
 * Times single engine steps on scenario files and prints one JSON line per bench. For each name,
 * the scenario's steps first bring the scene to its starting state untimed, then a fixed number of
 * frames is stepped and measured one by one. A single optional trace is shared by all benches and
 * records both phases. The exit status is the worst one met, so one failing bench does not hide
 * behind later good ones.
 */
#include "tools/bench.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/time_samples.h"
#include "platform/value.h"
#include "tools/runner.h"
#include "tools/trace.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

// Names stay inside the bench folder: letters, digits, '_' and '-'.
bool isBenchName(const std::string& name) {
  if (name.empty()) return false;
  // A name becomes part of a path, so "../x" is refused at its first dot. The cast matters because
  // isalnum is undefined for negative char values.
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

int soldiersIn(const platform::Engine& engine) {
  return static_cast<int>(engine.findAllWithTag("Player").size() + engine.findAllWithTag("Enemy").size());
}

int runBench(const std::string& dir, const std::string& name, std::ostream& out, std::ostream& err,
             SoldierTrace* trace) {
  Scenario scenario = Scenario::load((fs::path(dir) / (name + ".json")).string(), Scenario::Use::bench);
  Session session(scenario, scenario.seed);
  platform::Engine& engine = session.engine();
  std::ostream quiet(nullptr);  // set-up steps report nothing; only failures matter
  StepRunner setUp(engine, scenario, quiet);
  if (trace) {
    trace->begin("bench " + name);
    // The trace is hooked in before the first step runs, so set-up frames are recorded as well.
    setUp.setAfterFrame([trace](const platform::Engine& e) { trace->record(e); });
  }
  for (const Step& step : scenario.steps) setUp.run(step);
  // A failed expectation means the scene is not in the state meant for timing, so no figures are
  // printed.
  if (setUp.failures()) {
    err << scenario.file << ": " << setUp.failures() << " set-up expectation(s) failed; not timed\n";
    return 1;
  }

  // Counted before the timed loop, so the printed number is the crowd at the start of timing, even
  // if soldiers die or join during it.
  int soldiers = soldiersIn(engine);
  const size_t frameSteps = engine.frameStepCount();
  platform::TimeSamples ms;
  for (int frame = 0; frame < scenario.benchFrames; ++frame) {
    auto start = std::chrono::steady_clock::now();
    engine.step(scenario.dt);
    auto end = std::chrono::steady_clock::now();
    ms.add(std::chrono::duration<double, std::milli>(end - start).count());
    if (trace) trace->record(engine);
  }
  out << "{\"bench\": " << platform::quoteJson(name) << ", \"frames\": " << scenario.benchFrames
      << ", \"soldiers\": " << soldiers << ", \"frame_steps\": " << frameSteps << ", \"median_ms\": " << platform::formatFloat(static_cast<float>(ms.median()))
      << ", \"p99_ms\": " << platform::formatFloat(static_cast<float>(ms.percentile(0.99))) << "}" << std::endl;
  return 0;
}

}  // namespace

int runBenches(const std::string& dir, const std::vector<std::string>& names, std::ostream& out, std::ostream& err,
               const std::string& tracePath) {
  std::unique_ptr<SoldierTrace> trace;
  try {
    if (!tracePath.empty()) trace = std::make_unique<SoldierTrace>(tracePath);
  } catch (const TraceError& e) {
    err << "bench: " << e.what() << '\n';
    return 2;
  }
  std::vector<std::string> todo = names;
  if (todo.empty()) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
      if (entry.is_regular_file() && entry.path().extension() == ".json") todo.push_back(entry.path().stem().string());
    // A folder that fails to open simply yields no entries, so the error has to be looked for
    // after the loop.
    if (ec) {
      err << "bench: cannot read the folder " << dir << ": " << ec.message() << '\n';
      return 2;
    }
    // Directory order is unspecified; sorting gives the same bench order on each run.
    std::sort(todo.begin(), todo.end());
  }
  int status = 0;
  for (const std::string& name : todo) {
    if (!isBenchName(name)) {
      err << "bench: \"" << name << "\" is not a bench name (letters, digits, '_' and '-' only)\n";
      status = 2;
      continue;
    }
    try {
      // max keeps an earlier 2 when this bench returns 0 or 1.
      status = std::max(status, runBench(dir, name, out, err, trace.get()));
    } catch (const ScenarioError& e) {
      err << e.what() << '\n';
      status = 2;
    } catch (const TraceError& e) {
      err << "bench: " << e.what() << '\n';
      // A scenario error skips to the next bench, but a trace error ends the command because the
      // remaining benches write to the same trace.
      return 2;
    }
  }
  return status;
}

}  // namespace tools
