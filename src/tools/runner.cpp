#include "tools/runner.h"

#include "platform/input.h"
#include "platform/ui.h"
#include "platform/registry.h"

namespace tools {

StepRunner::StepRunner(platform::Engine& engine, const Scenario& scenario, std::ostream& out)
    : engine_(engine), scenario_(scenario), resolver_(engine), out_(out) {}

void StepRunner::frames(long long n) {
  for (long long i = 0; i < n; ++i) engine_.step(scenario_.dt);
}

std::string StepRunner::lineStart(const Step& step, const ScenePath& path) const {
  return "{\"frame\": " + std::to_string(engine_.time().frameCount) + ", \"step\": " + std::to_string(step.index) +
         ", \"path\": " + platform::quoteJson(path.text);
}

void StepRunner::check(const Step& step, const ScenePath& path, long long waited) {
  ++expectations_;
  std::string line = lineStart(step, path);
  bool ok = false;
  try {
    platform::Value v = resolver_.read(path);
    ok = step.match.holds(v);
    line += ", \"value\": " + v.toText();
  } catch (const PathError& e) {
    line += ", \"error\": " + platform::quoteJson(e.what());
  }
  if (step.kind == Step::Kind::until) line += ", \"frames\": " + std::to_string(waited);
  if (!ok) line += std::string(", \"") + step.match.key() + "\": " + step.match.expected.dump();
  line += std::string(", \"ok\": ") + (ok ? "true" : "false") + "}";
  if (!ok) ++failures_;
  out_ << line << '\n';
}

void StepRunner::run(const Step& step) {
  std::string where = scenario_.file + ": step " + std::to_string(step.index) + " (" + step.name() + ")";
  platform::Input& input = engine_.service<platform::Input>();
  try {
    switch (step.kind) {
      case Step::Kind::frames: frames(step.count); break;
      case Step::Kind::seconds: frames(step.count); break;
      case Step::Kind::until: {
        const ScenePath& path = step.paths.front();
        long long waited = 0;
        auto holds = [&] {
          try {
            return step.match.holds(resolver_.read(path));
          } catch (const PathError&) {
            return false;  // may come to exist later; reported if it never does
          }
        };
        while (!holds() && waited < step.count) {
          engine_.step(scenario_.dt);
          ++waited;
        }
        check(step, path, waited);
        break;
      }
      case Step::Kind::touch: input.setPointer(step.flag, step.x, step.y); break;
      case Step::Kind::click: {
        float x = step.x, y = step.y;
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
        platform::Value result = resolver_.call(step.paths.front(), step.value);
        if (!result.isNull()) out_ << lineStart(step, step.paths.front()) << ", \"value\": " << result.toText() << "}\n";
        break;
      }
      case Step::Kind::expect: check(step, step.paths.front(), 0); break;
      case Step::Kind::dump:
        for (const ScenePath& path : step.paths) {
          std::string shown;
          try {
            shown = ", \"value\": " + resolver_.read(path).toText();
          } catch (const PathError& e) {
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

void StepRunner::printSummary() {
  out_ << "{\"result\": " << (failures_ ? "\"failed\"" : "\"passed\"") << ", \"frames\": " << engine_.time().frameCount
       << ", \"expectations\": " << expectations_ << ", \"failed\": " << failures_ << "}\n";
}

}  // namespace tools
