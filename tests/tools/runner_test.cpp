// Steps played on a scene built in code: what each step does and the lines it prints.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/builtin_types.h"
#include "platform/input.h"
#include "test_components.h"
#include "tools/runner.h"

using namespace tools;
using nlohmann::json;
using testing_support::Probe;

namespace {

// Runs step lists against an engine that the fixture owns, holding one object "P" with a Probe on
// it. A test may change the engine or the probe directly, then calls play() and compares the
// returned lines and the failure count. The engine lasts for the whole test, so a second play()
// carries on from the frame and the values the first one left.
class StepRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Component names in paths such as "P:Probe.count" are looked up among the registered types,
    // so registration has to come before a step list is parsed.
    testing_support::registerTestTypes();
    platform::detail::registerInputTypes();
    engine.service<platform::Input>();
    probe = &engine.createObject("P").addComponent<Probe>();
  }
  // Plays the steps; returns the printed lines.
  std::vector<std::string> play(const char* steps) {
    // fromJson demands a "scene", so the steps are wrapped into a complete document. The path
    // given there is not loaded: the runner works on the engine the test has already filled.
    scenario = Scenario::fromJson(json::parse(std::string(R"({"scene": "unused", "steps": )") + steps + "}"),
                                  "t.json", ".");
    std::ostringstream out;
    StepRunner runner(engine, scenario, out);
    for (const Step& s : scenario.steps) runner.run(s);
    // The summary is written after the steps, so it is the last line returned and counts towards
    // lines.size().
    runner.printSummary();
    failures = runner.failures();
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  platform::Engine engine;
  Scenario scenario;
  Probe* probe = nullptr;
  // Set by play() once the steps are through. If a step throws in the first play(), it keeps -1,
  // which cannot be mistaken for a count.
  int failures = -1;
};

// The frames and set steps print nothing, the call and the two expectations print one line each,
// the dump prints one per path and the summary ends the output: 3 + 3 + 1 = 7. Steps are numbered
// from 0, so the first line printed belongs to step 2.
TEST_F(StepRunnerTest, LinesForExpectationsDumpsAndCalls) {
  auto lines = play(R"([
      {"frames": 2},
      {"set": "P:Probe.speed", "value": 0.1},
      {"call": "P:Probe.Add", "args": [4]},
      {"expect": "P:Probe.count", "equals": 4},
      {"expect": "P:Probe.count", "equals": 5},
      {"dump": ["P:Probe.speed", "$time", "P:Probe.partner.label"]}])");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], R"({"frame": 2, "step": 2, "path": "P:Probe.Add", "value": 4})");
  EXPECT_EQ(lines[1], R"({"frame": 2, "step": 3, "path": "P:Probe.count", "value": 4, "ok": true})");
  EXPECT_EQ(lines[2], R"({"frame": 2, "step": 4, "path": "P:Probe.count", "value": 4, "equals": 5, "ok": false})");
  EXPECT_EQ(lines[3], R"({"frame": 2, "step": 5, "path": "P:Probe.speed", "value": 0.1})");
  EXPECT_EQ(lines[4], R"({"frame": 2, "step": 5, "path": "$time", "value": 0.033333335})");
  // rfind from position 0 is a prefix test, which leaves the wording of the error open. A path the
  // dump cannot read is not a failed expectation: the summary's single failure is the count of 4
  // compared with 5.
  EXPECT_EQ(lines[5].rfind(R"({"frame": 2, "step": 5, "path": "P:Probe.partner.label", "error": )", 0), 0u) << lines[5];
  EXPECT_EQ(lines[6], R"({"result": "failed", "frames": 2, "expectations": 2, "failed": 1})");
  EXPECT_EQ(failures, 1);
}

TEST_F(StepRunnerTest, UntilRunsFramesUntilTheValueHolds) {
  auto lines = play(R"([
      {"until": "P:Probe.framesRun", "equals": 30, "maxFrames": 100},
      {"until": "P:Probe.framesRun", "equals": 30},
      {"until": "P:Probe.framesRun", "near": 0, "tol": 0.5, "maxFrames": 5}])");
  EXPECT_EQ(lines[0], R"({"frame": 30, "step": 0, "path": "P:Probe.framesRun", "value": 30, "frames": 30, "ok": true})");
  // The condition is tested before a frame is run, so one that already holds costs 0 frames and
  // the frame number stays at 30.
  EXPECT_EQ(lines[1], R"({"frame": 30, "step": 1, "path": "P:Probe.framesRun", "value": 30, "frames": 0, "ok": true})");
  // The limit of 5 frames ends the wait at 35, outside 0 ± 0.5. The step then prints the expected
  // value and is counted as failed instead of throwing.
  EXPECT_EQ(lines[2],
            R"({"frame": 35, "step": 2, "path": "P:Probe.framesRun", "value": 35, "frames": 5, "near": 0, "ok": false})");
  EXPECT_EQ(failures, 1);
}

TEST_F(StepRunnerTest, UntilWaitsOnDelayedChangesAndMissingObjects) {
  // A delayed call raises the count; a path that names nothing yet is waited on, then reported.
  probe->CountLater(0.5f);
  // A delay of 0.5 s is 30 frames of 1/60 s, well inside the limit of 60. The second step spends
  // its 3 frames although the object is missing throughout, because it could still appear.
  auto lines = play(R"([{"until": "P:Probe.count", "equals": 1, "maxFrames": 60},
                        {"until": "Later.name", "equals": "Later", "maxFrames": 3}])");
  EXPECT_EQ(lines[0], R"({"frame": 30, "step": 0, "path": "P:Probe.count", "value": 1, "frames": 30, "ok": true})");
  EXPECT_NE(lines[1].find(R"("error": "no object \"Later\" in the scene", "frames": 3, "equals": "Later", "ok": false)"),
            std::string::npos)
      << lines[1];
}

TEST_F(StepRunnerTest, NewerFormsReportWhatTheySawAndWhatWasExpected) {
  // Each pair: the step holding, then the same form not holding; every failed line repeats the
  // key and the value it expected.
  auto lines = play(R"([
      {"expect": "P", "exists": true},                     {"expect": "P:Joystick", "exists": true},
      {"expect": "P:Probe.values", "count": 0},            {"expect": "P", "count": 2},
      {"until": "P:Probe.framesRun", "greater": 2},        {"until": "P:Probe.framesRun", "less": 1, "maxFrames": 2},
      {"call": "P:Probe.Add", "args": [2], "returns": 2},  {"call": "P:Probe.Add", "args": [1], "returns": 4},
      {"call": "P:Probe.Say", "args": ["arrow 1"]},
      {"expect_log": "arrow 1"},                           {"expect_log": "arrow", "count": 2},
      {"expect_log": "arrow 9"},
      {"expect": "P:Probe.values.length", "equals": 0},    {"expect": "P:Probe.values.length", "greater": 0}])");
  // Thirteen of the fourteen steps print a line, and the summary is the fourteenth.
  ASSERT_EQ(lines.size(), 14u);
  // Step 8, the call to Say, has no entry because it prints nothing. Add returns a running total,
  // so adding 2 and then 1 gives 2 and 3. An "expect_log" without a count asks for at least one
  // match, shown as ">= 1".
  const char* const expected[] = {
      R"({"frame": 0, "step": 0, "path": "P", "value": true, "ok": true})",
      R"({"frame": 0, "step": 1, "path": "P:Joystick", "value": false, "exists": true, "ok": false})",
      R"({"frame": 0, "step": 2, "path": "P:Probe.values", "value": 0, "ok": true})",
      R"({"frame": 0, "step": 3, "path": "P", "value": 1, "count": 2, "ok": false})",
      R"({"frame": 3, "step": 4, "path": "P:Probe.framesRun", "value": 3, "frames": 3, "ok": true})",
      R"({"frame": 5, "step": 5, "path": "P:Probe.framesRun", "value": 5, "frames": 2, "less": 1, "ok": false})",
      R"({"frame": 5, "step": 6, "path": "P:Probe.Add", "value": 2, "ok": true})",
      R"({"frame": 5, "step": 7, "path": "P:Probe.Add", "value": 3, "returns": 4, "ok": false})",
      R"({"frame": 5, "step": 9, "log": "arrow 1", "value": 1, "ok": true})",
      R"({"frame": 5, "step": 10, "log": "arrow", "value": 1, "count": 2, "ok": false})",
      R"({"frame": 5, "step": 11, "log": "arrow 9", "value": 0, "count": ">= 1", "ok": false})",
      R"({"frame": 5, "step": 12, "path": "P:Probe.values.length", "value": 0, "ok": true})",
      R"({"frame": 5, "step": 13, "path": "P:Probe.values.length", "value": 0, "greater": 0, "ok": false})",
  };
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(lines[i], expected[i]);
  // The failed steps are 1, 3, 5, 7, 10, 11 and 13.
  EXPECT_EQ(failures, 7);
}

TEST_F(StepRunnerTest, SecondsCountUnscaledTime) {
  engine.time().timeScale = 0;
  play(R"([{"seconds": 1}, {"seconds": 0}, {"seconds": 0.01}])");
  EXPECT_EQ(engine.time().frameCount, 61);
  EXPECT_EQ(engine.time().gameTime, 0.0);
}

TEST_F(StepRunnerTest, ScriptedInputReachesComponents) {
  auto& stick = engine.createObject("Stick").addComponent<platform::Joystick>();
  auto& recorder = engine.createObject("R").addComponent<testing_support::InputProbe>();
  recorder.joystick = &stick;
  // A touch held over three frames counts as one down frame. The click raises that to 2 and is
  // released by itself within the next two frames, so touchCount is back at 0. A null joystick
  // lets go of the stick, which returns to 0.
  play(R"([{"touch": true}, {"frames": 3}, {"expect": "R:InputProbe.touchCount", "equals": 1},
           {"expect": "R:InputProbe.downFrames", "equals": 1},
           {"touch": false}, {"click": true}, {"frames": 2}, {"expect": "R:InputProbe.touchCount", "equals": 0},
           {"expect": "R:InputProbe.downFrames", "equals": 2},
           {"joystick": [0.5, -0.25]}, {"frames": 1}, {"expect": "R:InputProbe.horizontal", "equals": 0.5},
           {"expect": "Stick:Joystick.vertical", "equals": -0.25},
           {"joystick": null}, {"frames": 1}, {"expect": "R:InputProbe.horizontal", "equals": 0}])");
  EXPECT_EQ(failures, 0);
}

// A step that cannot be carried out throws ScenarioError and ends the run, unlike an unmet
// expectation, which is printed and counted. The last two cases show that a missing object and an
// object that is no widget are refused in the same words.
TEST_F(StepRunnerTest, StepsThatCannotBeDoneAreMalformed) {
  const std::pair<const char*, const char*> cases[] = {
      {R"([{"frames": 1}, {"set": "Nobody:Probe.count", "value": 1}])",
       "t.json: step 1 (set): no object \"Nobody\" in the scene"},
      {R"([{"set": "P:Probe.count", "value": "x"}])", "t.json: step 0 (set): P:Probe.count: expected a whole number"},
      {R"([{"call": "P:Probe.Add", "args": ["x"]}])", "step 0 (call): P:Probe.Add: argument 1: expected a whole number"},
      {R"([{"call": "P:Probe.Nope"}])", "has no operation 'Nope'"},
      {R"([{"click": "Nobody"}])", "step 0 (click): \"Nobody\" is not an interface widget on the screen now"},
      {R"([{"click": "P"}])", "\"P\" is not an interface widget"},
  };
  for (const auto& [steps, message] : cases) {
    SCOPED_TRACE(steps);
    try {
      play(steps);
      ADD_FAILURE() << "ran";
    } catch (const ScenarioError& e) {
      // Each case holds only a part of the message, so some leave out the file name or the step.
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
