// A scenario file, read and checked whole before anything runs: the scene to load, the frame
// time, the seed and the steps. See docs/tools.md for the format.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/path.h"

namespace tools {

// A scenario (or bench file) that cannot be run as written. The message quotes the file, so each
// of its lines is made printable and cut where the file made it huge.
class ScenarioError : public std::runtime_error {
 public:
  explicit ScenarioError(const std::string& message);
};

// What an expectation looks at (the value the path names, how many things it names, or whether
// it names anything) and how it compares: equals, near (with a tolerance), contains for lists,
// less or greater for numbers.
struct Match {
  enum class Kind { equals, near, contains, less, greater } kind = Kind::equals;
  nlohmann::json expected;
  double tol = 1e-5;
  enum class Measure { value, count, exists } measure = Measure::value;

  bool holds(const platform::Value& v) const;
  // The key the scenario wrote the expected value under ("equals", "count", ...).
  const char* key() const;
};

struct Step {
  enum class Kind { frames, seconds, until, touch, click, joystick, set, call, expect, expectLog, dump } kind = Kind::frames;
  size_t index = 0;  // position in "steps", from 0
  long long count = 0;              // frames, and the frames of seconds; until: maxFrames
  bool flag = false;                // touch: down or up; joystick: scripted or released
  float x = 0, y = 0;               // touch/click: screen point; joystick: horizontal, vertical
  std::vector<ScenePath> paths;     // until/set/call/expect: one; dump: any
  nlohmann::json value;             // set: the value; call: the arguments
  std::string text;                 // expect_log: the text a log line must hold
  bool checked = false;             // call: "returns" given (in match); expect_log: "count" given
  Match match;

  const char* name() const;
};

struct Scenario {
  std::string file;      // as given, for messages
  std::string baseDir;   // the scenario's folder; scene and build paths are relative to it
  std::optional<std::string> scenePath;  // resolved against baseDir
  nlohmann::json inlineScene;            // set when the scene is written in place
  std::optional<std::string> buildPath;
  float dt = 1.0f / 60.0f;
  uint64_t seed = 1;
  long long benchFrames = 0;  // bench files only
  std::vector<Step> steps;

  enum class Use { run, bench };
  // Reads and checks the file; throws ScenarioError with the file, the step and what is wrong.
  static Scenario load(const std::string& file, Use use = Use::run);
  // The same for the file's text, its folder given.
  static Scenario fromText(const std::string& text, const std::string& file, const std::string& baseDir,
                           Use use = Use::run);
  static Scenario fromJson(const nlohmann::json& doc, const std::string& file, const std::string& baseDir,
                           Use use = Use::run);
};

// Default screen point for touches and clicks that give none: the middle of a 1080 x 1920 screen.
constexpr float kDefaultTouchX = 540.0f, kDefaultTouchY = 960.0f;
// Frames an "until" step waits when it gives no maxFrames (ten seconds at 60 frames a second).
constexpr long long kDefaultMaxFrames = 600;

}  // namespace tools
