// Sessions: the engine of one run, loaded from the scenario's scene or build.
#include "tools/runner.h"

#include <filesystem>
#include <memory>

#include "platform/input.h"
#include "platform/scene_loader.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

}  // namespace

// Builds the engine from a build list, a scene file or an inline scene, and throws ScenarioError
// when the chosen source fails. The seed is set before any loading, so random draws made while the
// scene loads follow it too.
Session::Session(const Scenario& s, uint64_t seed) {
  engine_.random().reseed(seed);
  engine_.service<platform::Input>();  // present from the first frame, so scripted input applies

  int levelIndex = -1;
  if (s.buildPath) {
    std::string error;
    if (!platform::readBuildList(*s.buildPath, engine_.buildList(), error))
      throw ScenarioError(s.file + ": build " + *s.buildPath + ": " + error);
    platform::installLevelLoader(engine_);
    // A build with no scene of its own starts at its first level, index 0. A scene path is looked
    // up in the build list instead, and a negative index falls through to the direct load below.
    if (!s.scenePath && s.inlineScene.is_null()) levelIndex = 0;
    if (s.scenePath) levelIndex = platform::buildIndexOfFile(*s.scenePath, engine_.buildList());
  }

  std::vector<platform::LoadError> errors;
  if (levelIndex >= 0) {
    // Loaded through the build, so the level knows its build index; checked first, since the
    // level loader only reports.
    const std::string& level = engine_.buildList()[static_cast<size_t>(levelIndex)];
    if (!platform::SceneLoader(engine_).checkFile(level, errors))
      throw ScenarioError(s.file + ": scene " + level + " is malformed:" + platform::joinLoadErrors(errors));
    engine_.loadLevel(levelIndex);
    // Carries out the load here, so the level is in place before the first step runs.
    engine_.performPendingLoad();
    return;
  }
  platform::SceneLoader loader(engine_);
  bool ok = s.scenePath ? loader.loadFile(*s.scenePath, errors)
                        : loader.loadJson(s.inlineScene, s.file + " (inline scene)", s.baseDir, errors);
  if (!ok) {
    // Gives the message at least one entry when the loader failed without reporting a reason.
    if (errors.empty()) errors.push_back({s.scenePath.value_or(s.file), "", "", "the scene could not be loaded"});
    throw ScenarioError(s.file + ": scene is malformed:" + platform::joinLoadErrors(errors));
  }
}

// Returns 0 when the runner counted no failures, 1 when it counted some, and 2 when an exception
// stopped the run.
int runScenarioFile(const std::string& file, std::optional<uint64_t> seed, std::ostream& out, std::ostream& err) {
  try {
    Scenario scenario = Scenario::load(file);
    // A seed from the command line wins over the scenario's own.
    Session session(scenario, seed.value_or(scenario.seed));
    StepRunner runner(session.engine(), scenario, out);
    for (const Step& step : scenario.steps) runner.run(step);
    runner.printSummary();
    out.flush();
    return runner.failures() ? 1 : 0;
  } catch (const ScenarioError& e) {
    // Flushed first, so the steps already reported come out ahead of the error.
    out.flush();
    err << e.what() << '\n';
    return 2;
  } catch (const std::exception& e) {
    out.flush();
    err << file << ": the run stopped: " << e.what() << '\n';
    return 2;
  }
}

}  // namespace tools
