// Scenario files are checked whole before anything runs; expectations.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "test_components.h"
#include "tools/scenario.h"

using namespace tools;
using nlohmann::json;

namespace {

// Supplies the file name that messages start with and the folder that goes with the document, so a
// test gives only the JSON.
Scenario parse(const json& doc, Scenario::Use use = Scenario::Use::run) {
  return Scenario::fromJson(doc, "s.json", ".", use);
}

// Returns the message of the ScenarioError, or "(no error)" when the document is accepted. A
// search for an expected message then fails with that text in view, without a separate check that
// something was thrown.
std::string errorOf(const json& doc, Scenario::Use use = Scenario::Use::run) {
  try {
    parse(doc, use);
  } catch (const ScenarioError& e) {
    return e.what();
  }
  return "(no error)";
}

// Reads one step of nearly every form and checks what the parser fills in when a key is left out.
// The "comment" key on the expectation is accepted, although other unknown keys are refused.
TEST(ScenarioFile, ReadsDefaultsAndSteps) {
  // Parsing checks the component names inside paths, so Probe has to be registered before the
  // document is read.
  testing_support::registerTestTypes();
  Scenario s = parse(json::parse(R"({"scene": "scenes/a.json", "steps": [
      {"frames": 3}, {"seconds": 0.5}, {"touch": true}, {"touch": false, "at": [1, 2]}, {"click": true},
      {"joystick": [0.5, -1]}, {"joystick": null},
      {"until": "A:Probe.count", "equals": 3},
      {"expect": "A:Probe.speed", "near": 0.1, "tol": 0.01, "comment": "why"},
      {"dump": "$frame"}, {"dump": ["$time", "$frame"]},
      {"set": "A:Probe.count", "value": 1}, {"call": "A:Probe.Tick"}]})"));
  EXPECT_EQ(s.dt, 1.0f / 60.0f);
  EXPECT_EQ(s.seed, 1u);
  EXPECT_EQ(*s.scenePath, "scenes/a.json");
  ASSERT_EQ(s.steps.size(), 13u);
  EXPECT_EQ(s.steps[0].count, 3);
  EXPECT_EQ(s.steps[1].count, 30);  // half a second of 1/60 s frames, float error notwithstanding
  // A touch without "at" falls back to the default point, while the next step's "at" of [1, 2]
  // puts 2 into y.
  EXPECT_EQ(s.steps[2].x, kDefaultTouchX);
  EXPECT_TRUE(s.steps[2].flag);
  EXPECT_EQ(s.steps[3].y, 2.0f);
  // For a joystick step the flag tells a held stick from a released one: [0.5, -1] sets it, null
  // clears it.
  EXPECT_TRUE(s.steps[5].flag);
  EXPECT_EQ(s.steps[5].y, -1.0f);
  EXPECT_FALSE(s.steps[6].flag);
  // An "until" that names no "maxFrames" still gets a limit, so a condition that is not met cannot
  // keep a run going for ever.
  EXPECT_EQ(s.steps[7].count, kDefaultMaxFrames);
  EXPECT_EQ(s.steps[8].match.kind, Match::Kind::near);
  EXPECT_EQ(s.steps[8].match.tol, 0.01);
  // "dump" takes a single path or a list, and both end up in paths; this is the list of two.
  EXPECT_EQ(s.steps[10].paths.size(), 2u);
  // A call without "args" gets an empty list, not null, so the value is a list whether or not
  // arguments were written.
  EXPECT_EQ(s.steps[12].value, json::array());
}

// Each document has a fault that is to be found while parsing, before a scene is needed. Faults
// inside a step are reported with its index from 0 and, once the action is known, the action's
// name, as in "step 1 (frames)".
TEST(ScenarioFile, MalformedFilesAreRefusedWithTheStepAndTheProblem) {
  testing_support::registerTestTypes();
  // Pairs of a document and a part of its message. Some numbers are valid doubles that do not fit
  // a float: 1e-50 would become 0 and 1e300 lies beyond the largest float. Positions in paths
  // count from 0, so in "A.b..c" the second of the two adjoining dots is at 4.
  const std::pair<const char*, const char*> cases[] = {
      {R"([])", "s.json: expected a JSON object"},
      {R"({"steps": []})", "needs a \"scene\""},
      {R"({"scene": 3, "steps": []})", "\"scene\" must be a file path or a scene object"},
      {R"({"scene": "a", "steps": [], "sede": 2})", "unknown key \"sede\""},
      {R"({"scene": "a"})", "needs \"steps\""},
      {R"({"scene": "a", "dt": 0, "steps": []})", "\"dt\" must be a number of seconds above 0"},
      {R"({"scene": "a", "dt": 1e-50, "steps": []})", "too small"},
      {R"({"scene": "a", "seed": -1, "steps": []})", "\"seed\" must be a whole number"},
      {R"({"scene": "a", "steps": [3]})", "step 0: a step must be an object"},
      {R"({"scene": "a", "steps": [{}]})", "step 0: names no action"},
      {R"({"scene": "a", "steps": [{"frames": 1, "touch": true}]})", "names more than one action"},
      {R"({"scene": "a", "steps": [{"frames": 1}, {"frames": -1}]})", "step 1 (frames): \"frames\" must be a whole number of at least 0"},
      {R"({"scene": "a", "steps": [{"frames": 1.5}]})", "must be a whole number"},
      {R"({"scene": "a", "steps": [{"seconds": -1}]})", "\"seconds\" must be a number of at least 0"},
      {R"({"scene": "a", "steps": [{"seconds": 1e300}]})", "\"seconds\" asks for more than"},
      {R"({"scene": "a", "dt": 1e300, "steps": []})", "\"dt\" is far beyond a frame"},
      {R"({"scene": "a", "steps": [{"touch": true, "at": [1e300, 0]}]})", "\"at\": number out of range"},
      {R"({"scene": "a", "steps": [{"joystick": [1e300, 0]}]})", "must lie in -1 ... 1"},
      {R"({"scene": "a", "steps": [{"frames": 1, "equals": 2}]})", "unknown key \"equals\""},
      {R"({"scene": "a", "steps": [{"expect": "$frame"}]})", "exactly one of \"equals\", \"near\", \"contains\", \"less\", \"greater\", \"count\" or \"exists\""},
      {R"({"scene": "a", "steps": [{"expect": "$frame", "less": 1, "greater": 0}]})", "exactly one of"},
      {R"({"scene": "a", "steps": [{"until": "$frame", "less": "ten"}]})", "\"less\" needs a number"},
      {R"({"scene": "a", "steps": [{"expect": "A", "count": -1}]})", "\"count\" must be a whole number of at least 0"},
      {R"({"scene": "a", "steps": [{"expect": "A", "exists": 0}]})", "\"exists\" must be true or false"},
      {R"({"scene": "a", "steps": [{"expect": "A", "exists": false, "tol": 1}]})", "\"tol\" goes with \"near\""},
      {R"({"scene": "a", "steps": [{"expect_log": ""}]})", "\"expect_log\" must be the text"},
      {R"({"scene": "a", "steps": [{"expect_log": "x", "count": 1.5}]})", "step 0 (expect_log): \"count\" must be a whole number"},
      {R"({"scene": "a", "steps": [{"expect_log": "x", "equals": 1}]})", "unknown key \"equals\""},
      {R"({"scene": "a", "steps": [{"set": "A:Probe.count", "value": 1, "returns": 1}]})", "unknown key \"returns\""},
      {R"({"scene": "a", "steps": [{"expect": "A:Probe.others[0]/", "exists": true}]})", "expected a child's name after '/'"},
      {R"({"scene": "a", "steps": [{"expect": "$frame", "equals": 1, "near": 1}]})", "exactly one of"},
      {R"({"scene": "a", "steps": [{"expect": "$frame", "equals": 1, "tol": 1}]})", "\"tol\" goes with \"near\""},
      {R"({"scene": "a", "steps": [{"expect": "$frame", "near": 1, "tol": -1}]})", "\"tol\" must be"},
      {R"({"scene": "a", "steps": [{"expect": "A.b..c", "equals": 1}]})", "step 0 (expect): path \"A.b..c\", at 4"},
      {R"({"scene": "a", "steps": [{"expect": "A:Nope.b", "equals": 1}]})", "no component type named 'Nope'"},
      {R"({"scene": "a", "steps": [{"expect": 3, "equals": 1}]})", "expected a path string"},
      {R"({"scene": "a", "steps": [{"until": "$frame", "equals": 1, "maxFrames": 0}]})", "\"maxFrames\" must be"},
      {R"({"scene": "a", "steps": [{"touch": 1}]})", "\"touch\" must be true"},
      {R"({"scene": "a", "steps": [{"touch": true, "at": [1]}]})", "\"at\" must be a screen point"},
      {R"({"scene": "a", "steps": [{"click": false}]})", "\"click\" must be true or the path of a widget"},
      {R"({"scene": "a", "steps": [{"click": ""}]})", "\"click\" names no object"},
      {R"({"scene": "a", "steps": [{"click": "Panel/Next", "at": [1, 2]}]})", "unknown key \"at\""},
      {R"({"scene": "a", "steps": [{"joystick": [2, 0]}]})", "must lie in -1 ... 1"},
      {R"({"scene": "a", "steps": [{"joystick": 1}]})", "[horizontal, vertical] or null"},
      {R"({"scene": "a", "steps": [{"set": "A:Probe.count"}]})", "needs a \"value\""},
      {R"({"scene": "a", "steps": [{"call": "A:Probe.Add", "args": 3}]})", "\"args\" must be a list"},
      {R"({"scene": "a", "steps": [{"dump": []}]})", "a path or a list of paths"},
      {R"({"scene": "a", "steps": [{"dump": ["$frame", "$nope"]}]})", "unknown run state"},
  };
  for (const auto& [doc, message] : cases) {
    SCOPED_TRACE(doc);
    // json::parse stands outside the check because the texts are all valid JSON; only the scenario
    // rules are to refuse them.
    std::string e = errorOf(json::parse(doc));
    EXPECT_NE(e.find(message), std::string::npos) << e;
  }
}

// The use decides which keys are allowed. A bench file must have "frames" at the top level and may
// omit "steps", while the same "frames" key is unknown in a file meant to be run.
TEST(ScenarioFile, BenchFilesNeedFramesAndMayOmitSteps) {
  Scenario s = parse(json::parse(R"({"scene": "a", "frames": 100})"), Scenario::Use::bench);
  EXPECT_EQ(s.benchFrames, 100);
  EXPECT_TRUE(s.steps.empty());
  EXPECT_NE(errorOf(json::parse(R"({"scene": "a"})"), Scenario::Use::bench).find("\"frames\" must be"), std::string::npos);
  // No use is passed here, so errorOf parses the document as a run.
  EXPECT_NE(errorOf(json::parse(R"({"scene": "a", "frames": 1, "steps": []})")).find("unknown key \"frames\""),
            std::string::npos);
}

TEST(ScenarioFile, UnreadableOrBrokenFiles) {
  // A file that cannot be opened is reported with the same exception type as a malformed one, so
  // callers need one handler for both.
  EXPECT_THROW(Scenario::load("/nonexistent/x.scenario.json"), ScenarioError);
  try {
    Scenario::load(std::string(PHALANX_TEST_DATA) + "/tools/data/broken.json");
    ADD_FAILURE();
  } catch (const ScenarioError& e) {
    EXPECT_NE(std::string(e.what()).find("invalid JSON at line 1, column"), std::string::npos) << e.what();
  }
}

TEST(ScenarioFile, DeeplyNestedValuesAreRefusedWithAMessage) {
  // Copying such a value recursed once per level, deep enough to overflow the stack.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  // The four places where a scenario takes free-form JSON: a value to set, a value to compare
  // with, call arguments and a scene written in place. Each gets 200,000 nested lists, far above
  // the limit of 512.
  const std::vector<std::string> cases = {
      R"({"scene": "a.json", "steps": [{"set": "A/Probe.count", "value": )" + deep + "}]}",
      R"({"scene": "a.json", "steps": [{"expect": "A/Probe.count", "equals": )" + deep + "}]}",
      R"({"scene": "a.json", "steps": [{"call": "A/Probe.go", "args": )" + deep + "}]}",
      R"({"scene": {"format": 1, "objects": )" + deep + R"(}, "steps": []})",
  };
  // The process id keeps test processes that run at the same time from writing over each other's
  // file.
  const std::string file = ::testing::TempDir() + "deep-" + std::to_string(::getpid()) + ".scenario.json";
  for (const std::string& text : cases) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before load() opens it. Opening it again for the next case discards the previous text.
    std::ofstream(file) << text;
    try {
      // The cases go through load() because fromJson takes a document that has already been
      // parsed, and the nesting has to be refused while the text is read.
      Scenario::load(file);
      // Only the start is printed, enough to tell the cases apart without 400,000 brackets in the
      // log.
      ADD_FAILURE() << text.substr(0, 60);
    } catch (const ScenarioError& e) {
      // The text begins at the file's ending because the folder and the process id before it
      // differ from run to run.
      EXPECT_NE(std::string(e.what()).find(".scenario.json: JSON nests more than 512 lists and objects deep"),
                std::string::npos)
          << e.what();
    }
  }
  std::remove(file.c_str());
}

// Text taken from a file may hold control characters or be very long, and both would spoil a
// terminal or a log. Control characters have to be written out as visible escapes and long names
// cut short.
TEST(ScenarioFile, MessagesQuoteWhatTheFileSaysPrintably) {
  const std::string hugeKey(1'000'000, 'k');
  // The doubled backslash leaves the escape to the JSON parser, so the key starts with a real ESC
  // character followed by "[2J" and a million letters.
  const std::string message = errorOf(json::parse("{\"scene\": \"a\", \"steps\": [], \"\\u001b[2J" + hugeKey + "\": 1}"));
  EXPECT_NE(message.find("unknown key \"\\x1B[2Jkkk"), std::string::npos) << message.substr(0, 200);
  // With a key of over a million characters, a message below 200 can only come from cutting the
  // quoted name.
  EXPECT_LT(message.size(), 200u);
  // The loader's problems come one a line, and stay so.
  EXPECT_STREQ(ScenarioError("s.json: scene is malformed:\n  a.json: \x1b[2J").what(),
               "s.json: scene is malformed:\n  a.json: \\x1B[2J");
}

TEST(Match, EqualsNearContains) {
  // The expected 0.1 is a double, while 0.1f widened to double is about 0.1000000015. Equality
  // therefore has to be judged at float precision, yet 0.1000001f is a different float and must
  // not pass.
  Match equals{Match::Kind::equals, 0.1};
  EXPECT_TRUE(equals.holds(platform::Value::real(0.1f)));
  EXPECT_FALSE(equals.holds(platform::Value::real(0.1000001f)));
  // Only x departs from the expected vector: by 0.0005, within the tolerance of 0.001, and then by
  // 0.002, outside it.
  Match near{Match::Kind::near, json::array({1, 2, 3}), 1e-3};
  EXPECT_TRUE(near.holds(platform::Value::vec3({1.0005f, 2, 3})));
  EXPECT_FALSE(near.holds(platform::Value::vec3({1.002f, 2, 3})));
  // The expected value is compared with the elements of a list, so [4, 5] holds 5 and [4] does
  // not.
  Match contains{Match::Kind::contains, 5};
  EXPECT_TRUE(contains.holds(platform::Value::list({platform::Value::integer(4), platform::Value::integer(5)})));
  EXPECT_FALSE(contains.holds(platform::Value::list({platform::Value::integer(4)})));
  EXPECT_FALSE(contains.holds(platform::Value::integer(5)));  // not a list
}

}  // namespace
