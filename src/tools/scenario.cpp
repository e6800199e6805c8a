/*
 * Turns scenario JSON into a Scenario of validated steps, and judges values against a step's
 * Match. load() reads the text, fromText() parses it, and fromJson() checks the top-level keys and
 * hands each entry of "steps" to readStep(), where a StepReader checks the keys and values of that
 * one action. The frame time must be known before the steps are read, because "seconds" is
 * converted to frames with it. Problems surface as ScenarioError naming the file and, within a
 * step, its index, so a malformed scenario is refused before its first frame is played.
 */
#include "tools/scenario.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>

#include "platform/engine.h"
#include "platform/json_input.h"
#include "platform/registry.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

// Cleans the text line by line, so the newlines between lines survive while the content of a line
// still passes through printable(). Text without a newline takes one turn of the loop, and so does
// an empty one.
std::string printableLines(const std::string& text) {
  std::string out;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    // When no newline is left, npos is passed as the length, which substr takes as "up to the
    // end".
    out += platform::printable(std::string_view(text).substr(start, end == std::string::npos ? end : end - start), 2000);
    if (end == std::string::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

}  // namespace

// Messages quote keys, values and file names from the scenario, so the cleaning sits in the
// constructor, where no throwing place can forget it.
ScenarioError::ScenarioError(const std::string& message) : std::runtime_error(printableLines(message)) {}

// Values of the wrong kind do not hold, rather than throw: "less" on a text or a list is simply
// false. Both comparisons are strict, so 5 is not less than 5.
bool Match::holds(const platform::Value& v) const {
  const bool number = v.kind() == platform::Value::Kind::Int || v.kind() == platform::Value::Kind::Float ||
                      v.kind() == platform::Value::Kind::Double;
  switch (kind) {
    case Kind::less: return number && expected.is_number() && v.asNumber() < expected.get<double>();
    case Kind::greater: return number && expected.is_number() && v.asNumber() > expected.get<double>();
    case Kind::equals: return v.equals(expected);
    case Kind::near: return v.near(expected, tol);
    case Kind::contains:
      // Only a list can contain something; a text that has the expected text inside it does not
      // hold, nor does an empty list.
      if (v.kind() != platform::Value::Kind::List) return false;
      for (const platform::Value& item : v.items())
        if (item.equals(expected)) return true;
      return false;
  }
  return false;
}

// The measure is asked first because match() leaves `kind` untouched for "count" and "exists", so
// `kind` alone would give the wrong word for them.
const char* Match::key() const {
  if (measure == Measure::count) return "count";
  if (measure == Measure::exists) return "exists";
  switch (kind) {
    case Kind::less: return "less";
    case Kind::greater: return "greater";
    case Kind::equals: return "equals";
    case Kind::near: return "near";
    case Kind::contains: return "contains";
  }
  return "equals";
}

// These are the JSON spellings of the actions and must agree with the table in readStep(), since
// error messages show them to the scenario's writer. Note expectLog, which is written
// "expect_log".
const char* Step::name() const {
  switch (kind) {
    case Kind::frames: return "frames";
    case Kind::seconds: return "seconds";
    case Kind::until: return "until";
    case Kind::touch: return "touch";
    case Kind::click: return "click";
    case Kind::joystick: return "joystick";
    case Kind::set: return "set";
    case Kind::call: return "call";
    case Kind::expect: return "expect";
    case Kind::expectLog: return "expect_log";
    case Kind::dump: return "dump";
  }
  return "step";
}

namespace {

using nlohmann::json;

// A key in double quotes, built by appending: "\"" + a temporary inserts at the temporary's
// front, which GCC's -Wrestrict misreads as an overlapping copy in optimised builds.
std::string quotedKey(const char* key) {
  std::string text(1, '"');
  text += key;
  text += '"';
  return text;
}

// Reads the fields of one step into `step`. It holds references to both the JSON and the step, so
// it must not outlive either. Its failures carry `where`, which is built from the step's name; the
// kind therefore has to be set before a reader is made.
struct StepReader {
  const json& j;
  Step& step;
  std::string where;  // "file: step 3 (set)"

  [[noreturn]] void fail(const std::string& message) const { throw ScenarioError(where + ": " + message); }

  // Refuses misspelt keys instead of ignoring them; "comment" is accepted in any step. The second
  // list lets match() add its own keys to those of the calling action.
  void allowOnly(std::initializer_list<const char*> keys, std::initializer_list<const char*> more = {}) const {
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = it.key() == "comment";
      for (const char* k : keys) known = known || it.key() == k;
      for (const char* k : more) known = known || it.key() == k;
      if (!known) fail("unknown key " + platform::quotedName(it.key()));
    }
  }

  // The key must be present, as indexing a const object with a missing key is undefined; callers
  // check that first.
  long long wholeNumber(const char* key, long long min) const {
    const json& v = j[key];
    // A number written as 3.0 is a float in JSON terms and is refused. One too large for a long
    // long, such as 18446744073709551615, converts to a negative number (here -1) and so falls
    // below the minimum.
    if (!v.is_number_integer() || v.get<long long>() < min)
      fail(quotedKey(key) + " must be a whole number of at least " + std::to_string(min) + ", got " +
           platform::describeJson(v));
    return v.get<long long>();
  }

  // A JSON number as a float, refusing what a float cannot hold.
  float number(const json& v, const char* what) const {
    try {
      return platform::floatFromJson(v);
    } catch (const platform::ValueError& e) {
      fail(std::string(what) + ": " + e.what());
    }
  }

  // Parsing the path and checking its names while loading reports a mistyped path at once, not
  // after the frames of the steps before it.
  ScenePath path(const json& v) const {
    if (!v.is_string()) fail("expected a path string, got " + platform::describeJson(v));
    try {
      ScenePath p = ScenePath::parse(v.get<std::string>());
      p.checkNames();
      return p;
    } catch (const PathError& e) {
      fail(e.what());
    }
  }

  // Without "at" the point is the default touch position, for lifting a finger as well as for
  // putting it down.
  void point() {
    step.x = kDefaultTouchX;
    step.y = kDefaultTouchY;
    if (!j.contains("at")) return;
    const json& at = j["at"];
    if (!at.is_array() || at.size() != 2 || !at[0].is_number() || !at[1].is_number())
      fail("\"at\" must be a screen point [x, y], got " + platform::describeJson(at));
    step.x = number(at[0], "\"at\"");
    step.y = number(at[1], "\"at\"");
  }

  // equals | near (+ tol) | contains | less | greater | count | exists: exactly one.
  void match(std::initializer_list<const char*> others) {
    allowOnly(others, {"equals", "near", "contains", "less", "greater", "count", "exists", "tol"});
    int given = 0;
    // "tol" is left out of the count because it only refines "near" and is no condition by itself.
    for (const char* k : {"equals", "near", "contains", "less", "greater", "count", "exists"}) given += j.contains(k) ? 1 : 0;
    if (given != 1)
      fail("needs exactly one of \"equals\", \"near\", \"contains\", \"less\", \"greater\", \"count\" or \"exists\"");
    if (j.contains("tol") && !j.contains("near")) fail("\"tol\" goes with \"near\"");
    // The type is checked here because holds() would treat a limit that is not a number as never
    // met, which would look like a failing test instead of a mistake in the scenario.
    for (const char* k : {"less", "greater"})
      if (j.contains(k) && !j[k].is_number()) fail(quotedKey(k) + " needs a number, got " + platform::describeJson(j[k]));
    if (j.contains("less") || j.contains("greater")) {
      step.match.kind = j.contains("less") ? Match::Kind::less : Match::Kind::greater;
      step.match.expected = j.contains("less") ? j["less"] : j["greater"];
    } else if (j.contains("count")) {
      // Only the measure changes; the number found is then compared by the Match's default kind.
      // "exists" below works the same way.
      step.match.measure = Match::Measure::count;
      step.match.expected = wholeNumber("count", 0);
    } else if (j.contains("exists")) {
      if (!j["exists"].is_boolean()) fail("\"exists\" must be true or false");
      step.match.measure = Match::Measure::exists;
      step.match.expected = j["exists"];
    } else if (j.contains("equals")) {
      step.match.kind = Match::Kind::equals;
      step.match.expected = j["equals"];
    } else if (j.contains("contains")) {
      step.match.kind = Match::Kind::contains;
      step.match.expected = j["contains"];
    } else {
      step.match.kind = Match::Kind::near;
      step.match.expected = j["near"];
      if (j.contains("tol")) {
        // Written as a negated >= so that a NaN, for which the comparison is false, would be
        // refused too.
        if (!j["tol"].is_number() || !(j["tol"].get<double>() >= 0)) fail("\"tol\" must be a number of at least 0");
        step.match.tol = j["tol"].get<double>();
      }
    }
  }
};

// A scenario is a page of steps; its inline scene is a level at most.
constexpr size_t kMaxScenarioBytes = 64u << 20;

// Frames beyond this are a typo, not a test (about 480 years at 60 frames a second).
constexpr double kMaxFrames = 1e12;

// Reads one step: first finds its action, then lets that action's case check the remaining keys
// and fill the Step fields the runner uses for it. `index` counts from 0, as do the step numbers
// in messages and output lines. `dt` serves only to convert "seconds".
Step readStep(const json& j, size_t index, const std::string& file, float dt) {
  Step step;
  step.index = index;
  std::string at = file + ": step " + std::to_string(index);
  if (!j.is_object()) throw ScenarioError(at + ": a step must be an object, got " + platform::describeJson(j));

  static const std::pair<const char*, Step::Kind> kKinds[] = {
      {"frames", Step::Kind::frames}, {"seconds", Step::Kind::seconds}, {"until", Step::Kind::until},
      {"touch", Step::Kind::touch},   {"click", Step::Kind::click},     {"joystick", Step::Kind::joystick},
      {"set", Step::Kind::set},       {"call", Step::Kind::call},       {"expect", Step::Kind::expect},
      {"expect_log", Step::Kind::expectLog}, {"dump", Step::Kind::dump}};
  // Counting the hits catches both mistakes with one test. Keys such as "value", "args" or "at"
  // are not in the table, so they never count as a second action.
  int found = 0;
  for (const auto& [key, kind] : kKinds)
    if (j.contains(key)) {
      step.kind = kind;
      ++found;
    }
  if (found != 1)
    throw ScenarioError(at + ": " + (found ? "names more than one action" : "names no action") +
                        " (one of frames, seconds, until, touch, click, joystick, set, call, expect, expect_log, dump)");
  StepReader r{j, step, at + " (" + step.name() + ")"};

  switch (step.kind) {
    case Step::Kind::frames:
      r.allowOnly({"frames"});
      step.count = r.wholeNumber("frames", 0);
      break;
    case Step::Kind::seconds:
      r.allowOnly({"seconds"});
      if (!j["seconds"].is_number() || !(j["seconds"].get<double>() >= 0) || !std::isfinite(j["seconds"].get<double>()))
        r.fail("\"seconds\" must be a number of at least 0");
      {
        // Whole frames covering the time; the small margin keeps float frame times from adding one.
        double frames = std::ceil(j["seconds"].get<double>() / static_cast<double>(dt) - 1e-6);
        // 0.6 seconds at a dt of 0.25 is 2.4 frames, rounded up to 3; 0 seconds gives 0. The limit
        // is tested while the number is still a double, because converting one beyond the range of
        // long long is undefined. A quotient that overflowed to infinity is caught here as well.
        if (frames > kMaxFrames) r.fail("\"seconds\" asks for more than " + platform::describeJson(kMaxFrames) + " frames");
        step.count = std::max(0LL, static_cast<long long>(frames));
      }
      break;
    case Step::Kind::until:
      r.match({"until", "maxFrames"});
      step.paths.push_back(r.path(j["until"]));
      // The limit is at least 1 when given, and the runner reports a failed expectation once that
      // many frames have passed in vain.
      step.count = j.contains("maxFrames") ? r.wholeNumber("maxFrames", 1) : kDefaultMaxFrames;
      break;
    case Step::Kind::touch:
      r.allowOnly({"touch", "at"});
      if (!j["touch"].is_boolean()) r.fail("\"touch\" must be true (finger down) or false (lifted)");
      step.flag = j["touch"].get<bool>();
      r.point();
      break;
    case Step::Kind::click:
      // true (at a point), or the path of a widget: a click at the middle of where it is on the
      // screen, which the interface's hit test then resolves like any other.
      if (j["click"].is_string()) {
        // "at" is refused here, since the point comes from the widget's place when the step runs.
        // The string kept in `value` is what tells the runner to look the widget up.
        r.allowOnly({"click"});
        if (j["click"].get<std::string>().empty()) r.fail("\"click\" names no object");
        step.value = j["click"];
        break;
      }
      r.allowOnly({"click", "at"});
      // A click has no "off" state, so false is refused, unlike for "touch". `value` stays unset
      // in this form, and the runner then uses the point.
      if (j["click"] != json(true)) r.fail("\"click\" must be true or the path of a widget, got " + platform::describeJson(j["click"]));
      r.point();
      break;
    case Step::Kind::joystick: {
      r.allowOnly({"joystick"});
      const json& v = j["joystick"];
      if (v.is_null()) break;  // back to the on-screen control
      if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        r.fail("\"joystick\" must be [horizontal, vertical] or null, got " + platform::describeJson(v));
      step.flag = true;
      // The limits themselves are allowed. Testing the doubles first also means that the
      // conversion to float below cannot go out of range.
      if (!(std::fabs(v[0].get<double>()) <= 1.0 && std::fabs(v[1].get<double>()) <= 1.0))
        r.fail("joystick values must lie in -1 ... 1, got " + platform::describeJson(v));
      step.x = v[0].get<float>();
      step.y = v[1].get<float>();
      break;
    }
    case Step::Kind::set:
      r.allowOnly({"set", "value"});
      if (!j.contains("value")) r.fail("needs a \"value\"");
      step.paths.push_back(r.path(j["set"]));
      // The value is kept as JSON, as the type it must fit is known only when the runner writes
      // it; a value that does not fit ends the run there.
      step.value = j["value"];
      break;
    case Step::Kind::call:
      r.allowOnly({"call", "args", "returns"});
      step.paths.push_back(r.path(j["call"]));
      step.value = j.contains("args") ? j["args"] : json::array();
      if (!step.value.is_array()) r.fail("\"args\" must be a list, got " + platform::describeJson(step.value));
      // Presence decides, not content: "returns": null is a check that the call gives null, while
      // leaving the key out makes no check.
      step.checked = j.contains("returns");
      if (step.checked) step.match.expected = j["returns"];
      break;
    case Step::Kind::expect:
      r.match({"expect"});
      step.paths.push_back(r.path(j["expect"]));
      break;
    case Step::Kind::expectLog:
      r.allowOnly({"expect_log", "count"});
      // An empty text is refused because it would be found in any log line.
      if (!j["expect_log"].is_string() || j["expect_log"].get<std::string>().empty())
        r.fail("\"expect_log\" must be the text a log line holds");
      step.text = j["expect_log"].get<std::string>();
      step.checked = j.contains("count");
      if (step.checked) step.count = r.wholeNumber("count", 0);
      break;
    case Step::Kind::dump: {
      r.allowOnly({"dump"});
      const json& v = j["dump"];
      if (v.is_string()) {
        step.paths.push_back(r.path(v));
      } else if (v.is_array() && !v.empty()) {
        // The order of the list is kept, so the output lines come in the order the paths were
        // written. An empty list is refused above rather than dumping nothing.
        for (const json& p : v) step.paths.push_back(r.path(p));
      } else {
        r.fail("\"dump\" must be a path or a list of paths");
      }
      break;
    }
  }
  return step;
}

}  // namespace

// Builds a scenario from parsed JSON. `file` is used for messages only, while relative paths
// inside the document are resolved against `baseDir`. `use` decides what is required: a run needs
// "steps", a bench needs "frames" and may have steps.
Scenario Scenario::fromJson(const json& doc, const std::string& file, const std::string& baseDir, Use use) {
  auto fail = [&](const std::string& message) { throw ScenarioError(file + ": " + message); };
  if (!doc.is_object()) fail("expected a JSON object");
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& k = it.key();
    bool known = k == "scene" || k == "build" || k == "dt" || k == "seed" || k == "steps" || k == "comment" ||
                 (use == Use::bench && k == "frames");
    if (!known) fail("unknown key " + platform::quotedName(k));
  }
  Scenario s;
  s.file = file;
  s.baseDir = baseDir;
  // From base "tests/a", "../levels/x.json" becomes "tests/levels/x.json". An absolute path
  // replaces the base. The normalising works on the text alone and does not ask whether the file
  // exists.
  auto resolve = [&](const std::string& p) { return (fs::path(baseDir) / p).lexically_normal().string(); };

  if (doc.contains("scene")) {
    const json& scene = doc["scene"];
    if (scene.is_string() && !scene.get<std::string>().empty()) s.scenePath = resolve(scene.get<std::string>());
    else if (scene.is_object()) s.inlineScene = scene;
    else fail("\"scene\" must be a file path or a scene object");
  }
  if (doc.contains("build")) {
    if (!doc["build"].is_string() || doc["build"].get<std::string>().empty()) fail("\"build\" must be a file path");
    s.buildPath = resolve(doc["build"].get<std::string>());
  }
  // "scene" and "build" may also be given together; only having neither is an error.
  if (!s.scenePath && s.inlineScene.is_null() && !s.buildPath) fail("needs a \"scene\" (or a \"build\" to start at level 0)");

  if (doc.contains("dt")) {
    const json& dt = doc["dt"];
    if (!dt.is_number() || !(dt.get<double>() > 0) || !std::isfinite(dt.get<double>()))
      fail("\"dt\" must be a number of seconds above 0, got " + platform::describeJson(dt));
    if (dt.get<double>() > platform::Time::kMaxFrameTime * 1000.0) fail("\"dt\" is far beyond a frame, got " + platform::describeJson(dt));
    s.dt = dt.get<float>();
    // A tiny positive double such as 1e-60 passes the first test but becomes 0 as a float, and
    // "seconds" is divided by this value.
    if (!(s.dt > 0.0f)) fail("\"dt\" is too small for a 32-bit float");
  }
  if (doc.contains("seed")) {
    const json& seed = doc["seed"];
    // The parser stores whole numbers without a minus sign as unsigned, so -1 and 1.0 both fail. A
    // document built in code must hold an unsigned number here too; a signed 5 is refused.
    if (!seed.is_number_unsigned()) fail("\"seed\" must be a whole number of at least 0, got " + platform::describeJson(seed));
    s.seed = seed.get<uint64_t>();
  }
  if (use == Use::bench) {
    if (!doc.contains("frames") || !doc["frames"].is_number_integer() || doc["frames"].get<long long>() < 1)
      fail("\"frames\" must be a whole number of frames to time, at least 1");
    s.benchFrames = doc["frames"].get<long long>();
  }

  if (doc.contains("steps")) {
    const json& steps = doc["steps"];
    if (!steps.is_array()) fail("\"steps\" must be a list");
    // s.dt is final by now, either read above or left at its default.
    for (size_t i = 0; i < steps.size(); ++i) s.steps.push_back(readStep(steps[i], i, file, s.dt));
  } else if (use == Use::run) {
    fail("needs \"steps\"");
  }
  return s;
}

Scenario Scenario::load(const std::string& file, Use use) {
  std::string text, reason;
  if (!platform::readTextFile(file, kMaxScenarioBytes, text, reason)) throw ScenarioError(file + ": " + reason);
  std::string base = fs::path(file).parent_path().string();
  // A bare file name has an empty parent path; "." makes its relative paths start from the working
  // directory.
  return fromText(text, file, base.empty() ? "." : base, use);
}

Scenario Scenario::fromText(const std::string& text, const std::string& file, const std::string& baseDir, Use use) {
  json doc;
  platform::JsonProblem problem;
  // Nesting is bounded here, so that copying "value", "equals" or an inline scene stays shallow.
  if (!platform::parseJson(text, doc, problem)) throw ScenarioError(file + ": " + problem.message);
  return fromJson(doc, file, baseDir, use);
}

}  // namespace tools
