// Plays a scenario on the headless runtime: one engine per run, the scene loaded, the steps
// played in order, one JSON line per reported value and a summary line at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "tools/path.h"
#include "tools/scenario.h"

namespace tools {

// The engine of one run with the scenario's scene loaded (or its build's level 0), seeded, with
// a fresh recording analytics client. Throws ScenarioError when the scene or build is malformed.
class Session {
 public:
  Session(const Scenario& scenario, uint64_t seed);
  platform::Engine& engine() { return engine_; }

 private:
  platform::Engine engine_;
};

// Plays steps on a session's engine and keeps count of expectations. While it lives it also
// keeps the game's log lines for `expect_log` (and still passes them on).
class StepRunner {
 public:
  StepRunner(platform::Engine& engine, const Scenario& scenario, std::ostream& out);
  ~StepRunner();
  StepRunner(const StepRunner&) = delete;
  StepRunner& operator=(const StepRunner&) = delete;

  // Throws ScenarioError for a step that cannot be done (a set or call on nothing, a bad value).
  void run(const Step& step);
  int expectations() const { return expectations_; }
  int failures() const { return failures_; }
  // {"result": "passed"|"failed", "frames": N, "expectations": E, "failed": F}
  void printSummary();
  // Called after every frame the steps run (the per-soldier trace).
  void setAfterFrame(std::function<void(const platform::Engine&)> hook) { afterFrame_ = std::move(hook); }

 private:
  void frames(long long n);
  void stepFrame();
  void check(const Step& step, const ScenePath& path, long long waited);
  // What a match looks at: the value, the count or whether the path names anything.
  platform::Value measure(const Match& match, const ScenePath& path) const;
  void report(const std::string& start, const platform::Value* value, const std::string& error,
              const std::string& extra, const char* key, const nlohmann::json& expected, bool ok);
  void checkLog(const Step& step);
  std::string lineStart(const Step& step, const std::string& key, const std::string& text) const;
  std::string lineStart(const Step& step, const ScenePath& path) const { return lineStart(step, "path", path.text); }

  platform::Engine& engine_;
  const Scenario& scenario_;
  PathResolver resolver_;
  std::ostream& out_;
  int expectations_ = 0;
  int failures_ = 0;
  std::function<void(const platform::Engine&)> afterFrame_;
  std::vector<std::string> log_;
  platform::LogSink previousSink_;
};

// `phalanx-sim run`: 0 all expectations held, 1 some failed, 2 malformed (message on `err`).
int runScenarioFile(const std::string& file, std::optional<uint64_t> seed, std::ostream& out, std::ostream& err);

}  // namespace tools
