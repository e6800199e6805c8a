/*
 * Carries out scenario steps on an engine and writes what they show as JSON lines. run()
 * dispatches on the step's kind; steps that let time pass go through stepFrame(), so the
 * after-frame hook sees those frames too. Expectations end in report(), which keeps the two
 * counters that printSummary() reads. A failed expectation is counted and the run goes on, while a
 * step that cannot be done throws ScenarioError.
 */
#include "tools/runner.h"

#include <iostream>

#include "platform/input.h"
#include "platform/ui.h"
#include "platform/registry.h"

namespace tools {

StepRunner::StepRunner(platform::Engine& engine, const Scenario& scenario, std::ostream& out)
    : engine_(engine), scenario_(scenario), resolver_(engine), out_(out) {
  // The sink captures `this`, so the runner must stay at its address for as long as the sink is
  // installed. Lines are kept first and then passed to the sink that was there before, or to
  // stderr when there was none.
  previousSink_ = platform::setLogSink([this](const std::string& line) {
    log_.push_back(line);
    if (previousSink_) previousSink_(line);
    else std::cerr << line << '\n';
  });
}

// Putting back the earlier sink means that runners alive together must end in reverse order of
// creation, or a sink of a dead runner would be reinstalled.
StepRunner::~StepRunner() { platform::setLogSink(std::move(previousSink_)); }

void StepRunner::stepFrame() {
  engine_.step(scenario_.dt);
  if (afterFrame_) afterFrame_(engine_);
}

void StepRunner::frames(long long n) {
  for (long long i = 0; i < n; ++i) stepFrame();
}

// The object is left open: callers append their fields and the closing brace. The frame is the
// engine's count at the time of writing, so an `until` line shows the frame where waiting ended.
std::string StepRunner::lineStart(const Step& step, const std::string& key, const std::string& text) const {
  return "{\"frame\": " + std::to_string(engine_.time().frameCount) + ", \"step\": " + std::to_string(step.index) +
         ", \"" + key + "\": " + platform::quoteJson(text);
}

platform::Value StepRunner::measure(const Match& match, const ScenePath& path) const {
  switch (match.measure) {
    case Match::Measure::count: return platform::Value::integer(resolver_.count(path));
    case Match::Measure::exists: return platform::Value::boolean(resolver_.exists(path));
    case Match::Measure::value: break;
  }
  return resolver_.read(path);
}

// One expectation's line: the value seen (or why there was none), what was expected when it
// failed, and ok. `start` ends where the line's own fields begin.
void StepRunner::report(const std::string& start, const platform::Value* value, const std::string& error,
                        const std::string& extra, const char* key, const nlohmann::json& expected, bool ok) {
  // A null `value` selects the "error" field. The expected value is written only on failure, under
  // the name the scenario used for it.
  ++expectations_;
  std::string line = start;
  line += value ? ", \"value\": " + value->toText() : ", \"error\": " + platform::quoteJson(error);
  line += extra;
  if (!ok) line += std::string(", \"") + key + "\": " + expected.dump();
  line += std::string(", \"ok\": ") + (ok ? "true" : "false") + "}";
  if (!ok) ++failures_;
  out_ << line << '\n';
}

void StepRunner::check(const Step& step, const ScenePath& path, long long waited) {
  const std::string start = lineStart(step, path);
  const std::string frames = step.kind == Step::Kind::until ? ", \"frames\": " + std::to_string(waited) : "";
  try {
    const platform::Value v = measure(step.match, path);
    report(start, &v, "", frames, step.match.key(), step.match.expected, step.match.holds(v));
  } catch (const PathError& e) {
    // A path that cannot be read is a failed expectation here, not the end of the run.
    report(start, nullptr, e.what(), frames, step.match.key(), step.match.expected, false);
  }
}

void StepRunner::checkLog(const Step& step) {
  long long seen = 0;
  // The search covers the lines logged since the runner was built, not since the last step. A line
  // counts once even if it holds the text twice.
  for (const std::string& line : log_) seen += line.find(step.text) != std::string::npos ? 1 : 0;
  // The value is how many lines hold the text; without "count" one is enough.
  const platform::Value v = platform::Value::integer(seen);
  // With "count" the number must match exactly, so a count of 0 demands that the text was never
  // logged.
  const bool ok = step.checked ? seen == step.count : seen > 0;
  report(lineStart(step, "log", step.text), &v, "", "", "count", step.checked ? nlohmann::json(step.count) : nlohmann::json(">= 1"), ok);
}

void StepRunner::run(const Step& step) {
  std::string where = scenario_.file + ": step " + std::to_string(step.index) + " (" + step.name() + ")";
  platform::Input& input = engine_.service<platform::Input>();
  try {
    switch (step.kind) {
      case Step::Kind::frames: frames(step.count); break;
      // The reader has already turned seconds into a number of frames.
      case Step::Kind::seconds: frames(step.count); break;
      case Step::Kind::until: {
        const ScenePath& path = step.paths.front();
        long long waited = 0;
        auto holds = [&] {
          try {
            return step.match.holds(measure(step.match, path));
          } catch (const PathError&) {
            return false;  // may come to exist later; reported if it never does
          }
        };
        // The condition is tested before the first frame, so one that holds already waits 0
        // frames. With a limit of 2 it is tested at most three times: before, between and after
        // the two frames.
        while (!holds() && waited < step.count) {
          stepFrame();
          ++waited;
        }
        // Measuring again gives success and timeout the same report; after a timeout this yields
        // the failed line, or the path's error.
        check(step, path, waited);
        break;
      }
      case Step::Kind::touch: input.setPointer(step.flag, step.x, step.y); break;
      case Step::Kind::click: {
        float x = step.x, y = step.y;
        // A string value means a widget, looked up now because it may have moved or appeared
        // during earlier steps. A widget at x 100 with width 50 is clicked at x 125.
        if (step.value.is_string()) {
          const std::string name = step.value.get<std::string>();
          const platform::GameObject* widget = engine_.find(name);
          platform::Rect at;
          if (!widget || !platform::widgetOnScreen(*widget, at))
            throw ScenarioError(where + ": \"" + name + "\" is not an interface widget on the screen now");
          x = at.x + at.width / 2;
          y = at.y + at.height / 2;
        }
        input.click(x, y);
        break;
      }
      case Step::Kind::joystick: input.setScriptedJoystick(step.flag, step.x, step.y); break;
      case Step::Kind::set: resolver_.write(step.paths.front(), step.value); break;
      case Step::Kind::call: {
        const platform::Value result = resolver_.call(step.paths.front(), step.value);
        if (step.checked) {
          report(lineStart(step, step.paths.front()), &result, "", "", "returns", step.match.expected,
                 step.match.holds(result));
        } else if (!result.isNull()) {
          // An unchecked result is shown for information and counts as no expectation; a null one
          // prints nothing.
          out_ << lineStart(step, step.paths.front()) << ", \"value\": " << result.toText() << "}\n";
        }
        break;
      }
      case Step::Kind::expect: check(step, step.paths.front(), 0); break;
      case Step::Kind::expectLog: checkLog(step); break;
      case Step::Kind::dump:
        for (const ScenePath& path : step.paths) {
          std::string shown;
          try {
            shown = ", \"value\": " + resolver_.read(path).toText();
          } catch (const PathError& e) {
            // One unreadable path does not keep the rest of the list from being dumped.
            shown = ", \"error\": " + platform::quoteJson(e.what());
          }
          out_ << lineStart(step, path) << shown << "}\n";
        }
        break;
    }
  } catch (const PathError& e) {
    throw ScenarioError(where + ": " + e.what());
  } catch (const platform::ValueError& e) {
    throw ScenarioError(where + ": " + step.paths.front().text + ": " + e.what());
  }
}

// A run with no expectations at all reports "passed", since only failures decide the word.
void StepRunner::printSummary() {
  out_ << "{\"result\": " << (failures_ ? "\"failed\"" : "\"passed\"") << ", \"frames\": " << engine_.time().frameCount
       << ", \"expectations\": " << expectations_ << ", \"failed\": " << failures_ << "}\n";
}

}  // namespace tools
