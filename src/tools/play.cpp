#include "tools/play.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "feature_gate/player_army.h"
#include "game/state_hash.h"
#include "platform/analytics.h"
#include "platform/http/http_transport.h"
#include "platform/input.h"
#include "platform/rendering.h"
#include "platform/scene_loader.h"
#include "platform/ui.h"
#include "replay/recorder.h"
#include "replay/replay_folder.h"
#include "tools/trace.h"
#include "ui/event_delivery.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

struct PlayError : std::runtime_error {
  using std::runtime_error::runtime_error;
};



// The build index of `level`: a number is the level as the player sees it (1 for the build's
// first entry, as the HUD and the window app's --level count), a file its own entry.
int buildIndexOf(const std::string& level, const std::vector<std::string>& levels) {
  uint64_t n = 0;
  if (parseWholeNumber(level, n)) {
    if (n < 1 || n > levels.size())
      throw PlayError("there is no level " + level + " (levels are numbered from 1; the build lists " +
                      std::to_string(levels.size()) + ")");
    return static_cast<int>(n - 1);
  }
  const int index = platform::buildIndexOfFile(level, levels);
  if (index < 0) throw PlayError(level + " is not one of the build's levels");
  return index;
}

void loadLevel(platform::Engine& engine, const PlayOptions& options) {
  std::string error;
  if (!platform::readBuildList(options.build, engine.buildList(), error))
    throw PlayError("build " + options.build + ": " + error);
  const int index = buildIndexOf(options.level, engine.buildList());
  // A refused first level stops the play; the loader itself finds that out as it loads.
  std::optional<std::string> refusal;
  platform::installLevelLoader(engine, [&refusal](const std::string& file, const std::vector<platform::LoadError>& errors) {
    refusal = file + " is malformed:" + platform::joinLoadErrors(errors);
  });
  engine.loadLevel(index);
  engine.performPendingLoad();
  if (refusal) throw PlayError(*refusal);
  platform::installLevelLoader(engine);  // a later level (through the Next button) reports on standard error
}

// How long a run with --analytics waits at its end for the collector to hold every report.
constexpr std::chrono::seconds kDeliveryWait{30};

// Waits for the engine's delivering client to hand every report over, then stops it (joining its
// delivery thread) while the engine still lives.
void awaitDelivery(platform::Engine& engine, std::ostream& err) {
  auto* client = dynamic_cast<ui::DeliveringAnalytics*>(&engine.analytics());
  if (client && !client->drain(kDeliveryWait))
    err << "phalanx-sim play: not every progress report is delivered yet; the rest stay in the event log\n";
  engine.setAnalytics(nullptr);
}

// The level-complete panel's Next button as a player finds it: shown, and going to the next level.
platform::UIButton* nextButton(platform::Engine& engine) {
  for (auto* button : engine.findObjectsOfTypeIncludingInactive<platform::UIButton>()) {
    if (!button->gameObject().activeInHierarchy() || !button->interactable) continue;
    for (const platform::ButtonCall& call : button->onClick)
      if (call.component == "NextLevel" && call.method == "GoToNextLevel") return button;
  }
  return nullptr;
}

}  // namespace

bool parseWholeNumber(const std::string& text, uint64_t& out) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  out = std::strtoull(text.c_str(), nullptr, 10);
  return errno == 0;
}

bool parseSeedRange(const std::string& text, uint64_t& first, uint64_t& last) {
  const size_t dash = text.find('-');
  return dash != std::string::npos && parseWholeNumber(text.substr(0, dash), first) &&
         parseWholeNumber(text.substr(dash + 1), last) && last >= first && last - first <= 10000;
}

game::RunReport runReport(const PlayOptions& options, const PlayOutcome& r) {
  game::RunReport report;
  report.buildIndex = r.buildIndex;
  report.bot = options.mode == bot::Mode::random ? "random" : "lookahead";
  report.seed = options.seed;
  if (options.analytics) report.reported = r.reported;
  report.result = r.result;
  report.gameTime = r.gameTime;
  report.frames = r.frames;
  report.figures = {r.coins, r.soldiers};
  report.z = r.z;
  if (options.hashes) report.hashes = r.hashes;
  return report;
}

PlayOutcome playLoadedLevel(platform::Engine& engine, const PlayOptions& options, bool leaveByNext) {
  const LevelOutcome outcome(engine);
  bot::Autopilot pilot(options.mode, options.seed);
  PlayOutcome out;
  out.buildIndex = engine.currentBuildIndex();
  const double startTime = engine.time().gameTime;
  while (out.frames < options.maxFrames) {
    pilot.steer(engine);
    engine.step(options.dt);
    ++out.frames;
    if (options.afterFrame) options.afterFrame(engine);
    if (options.hashes && out.frames % game::kStateHashInterval == 0) out.hashes.push_back(game::stateHash(engine));
    if (auto r = outcome.now()) {
      out.result = *r;
      break;
    }
  }
  out.gameTime = engine.time().gameTime - startTime;
  const game::LevelFigures figures = game::levelFigures(engine, outcome);
  out.coins = figures.coins;
  out.soldiers = figures.soldiers;
  if (platform::GameObject* army = feature_gate::findPlayerArmyIncludingInactive(engine)) out.z = army->transform().position().z;
  if (leaveByNext && out.result == PlayResult::complete) {
    // A player leaving the finished level: Next reports it, and the next level loads at the end
    // of the frame after.
    const size_t before = platform::analytics().sentEvents().size();
    if (platform::UIButton* next = nextButton(engine)) {
      next->press();
      out.leftByNext = true;
    }
    out.reported = platform::analytics().sentEvents().size() > before;
  }
  return out;
}

PlayOutcome playLevel(platform::Engine& engine, const PlayOptions& options) {
  engine.service<platform::Input>();
  loadLevel(engine, options);
  return playLoadedLevel(engine, options, options.analytics || options.levels > 1);
}

namespace {

// Frames a player may take to find and tap the panel's button once the level is complete.
constexpr long long kFramesToPressNext = 60LL * 20;

}  // namespace

int playAllCommand(PlayOptions options, std::ostream& out, std::ostream& err) {
  // The first level, numbered as the player sees it. Assigned as one character: GCC 12 misreads
  // a literal assigned to a by-value string here as an overlapping copy (-Wrestrict).
  options.level.assign(1, '1');
  try {
    platform::Engine engine;  // with its own recording analytics client
    engine.random().reseed(options.seed);
    engine.service<platform::Input>();
    loadLevel(engine, options);
    const size_t levels = engine.buildList().size();
    for (size_t played = 0; played < levels; ++played) {
      const int index = engine.currentBuildIndex();
      const PlayOutcome r = playLoadedLevel(engine, options, false);
      out << game::outcomeLine(runReport(options, r)) << "\n";
      if (r.result != PlayResult::complete) {
        out.flush();
        return 1;
      }
      // On through the panel's button, tapped where it shows (again each half second, as a
      // player would, until the next level loads).
      bool tapped = false;
      for (long long f = 0; f < kFramesToPressNext && engine.currentBuildIndex() == index; ++f) {
        platform::Rect rect;
        if (platform::UIButton* next = f % 30 == 0 ? nextButton(engine) : nullptr;
            next && platform::widgetOnScreen(next->gameObject(), rect)) {
          engine.service<platform::Input>().click(rect.x + rect.width / 2, rect.y + rect.height / 2);
          tapped = true;
        }
        engine.step(options.dt);
      }
      if (engine.currentBuildIndex() == index) {
        err << "phalanx-sim play all: level " << index << " completed, but its panel's button "
            << (tapped ? "did not lead to another level" : "never showed") << "\n";
        out.flush();
        return 1;
      }
      if (engine.currentBuildIndex() == 0) break;  // round to the first level again
    }
    if (engine.currentBuildIndex() != 0) {
      err << "phalanx-sim play all: after every level the game is at level " << engine.currentBuildIndex()
          << ", not back at the first\n";
      out.flush();
      return 1;
    }
  } catch (const PlayError& e) {
    out.flush();
    err << "phalanx-sim play: " << e.what() << "\n";
    return 2;
  }
  out.flush();
  return 0;
}

int playCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  PlayOptions options;
  bool bot = false, wantComplete = true;
  uint64_t firstSeed = 1, lastSeed = 1;
  std::string tracePath, record;
  auto fail = [&](const std::string& problem) {
    err << "phalanx-sim play: " << problem << "\n";
    return 2;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--bot") {
      bot = true;
      if (hasValue && args[i + 1] == "random") {
        options.mode = bot::Mode::random;
        ++i;
      }
    } else if (a == "--seed" || a == "--seeds") {
      if (!hasValue) return fail(a + " needs a value");
      const std::string v = args[++i];
      if (a == "--seed" ? !parseWholeNumber(v, firstSeed) : !parseSeedRange(v, firstSeed, lastSeed))
        return fail(a == "--seed" ? "--seed needs a whole number" : "--seeds needs FIRST-LAST, at most 10001 seeds");
      if (a == "--seed") lastSeed = firstSeed;
    } else if (a == "--build") {
      if (!hasValue) return fail("--build needs a build.json");
      options.build = args[++i];
    } else if (a == "--frames") {
      uint64_t n = 0;
      if (!hasValue || !parseWholeNumber(args[++i], n) || n == 0) return fail("--frames needs a whole number above 0");
      options.maxFrames = static_cast<long long>(n);
    } else if (a == "--record") {
      if (!hasValue) return fail("--record needs a file");
      record = args[++i];
    } else if (a == "--trace") {
      if (!hasValue) return fail("--trace needs a file to write");
      tracePath = args[++i];
    } else if (a == "--hashes") {
      options.hashes = true;
    } else if (a == "--analytics") {
      options.analytics = true;
    } else if (a == "--levels") {
      uint64_t n = 0;
      if (!hasValue || !parseWholeNumber(args[++i], n) || n == 0 || n > 1000)
        return fail("--levels needs a number from 1 to 1000");
      options.levels = static_cast<int>(n);
    } else if (a == "--expect") {
      if (!hasValue || (args[i + 1] != "complete" && args[i + 1] != "end"))
        return fail("--expect takes complete or end");
      wantComplete = args[++i] == "complete";
    } else if (options.level.empty() && !(a.size() > 1 && a[0] == '-')) {
      options.level = a;
    } else {
      return fail("unexpected argument \"" + a + "\"");
    }
  }
  if (options.level.empty()) return fail("play needs a level (its number from 1, a level file, or all)");
  if (!bot) return fail("headless play needs --bot (or --bot random)");
  if (!record.empty() && (lastSeed != firstSeed || options.levels != 1))
    return fail("--record keeps one run: give one --seed and one level");
  if (options.level == "all") {
    if (!tracePath.empty() || options.hashes || lastSeed != firstSeed || !wantComplete)
      return fail("play all takes --bot, --seed, --build and --frames only");
    options.seed = firstSeed;
    return playAllCommand(options, out, err);
  }

  std::unique_ptr<SoldierTrace> trace;
  if (!tracePath.empty()) {
    try {
      trace = std::make_unique<SoldierTrace>(tracePath);
    } catch (const TraceError& e) {
      return fail(e.what());
    }
    options.afterFrame = [&](const platform::Engine& engine) { trace->record(engine); };
  }
  int status = 0;
  // With --analytics every run of the command reports through one delivering client (one run of
  // the game's, as the collector counts them), handed from each run's engine to the next.
  std::unique_ptr<platform::AnalyticsClient> delivering;
  for (uint64_t seed = firstSeed;; ++seed) {
    options.seed = seed;
    if (trace) trace->begin("level " + options.level + " seed " + std::to_string(seed));
    try {
      platform::Engine engine;  // its own recording analytics client, or the game's (below)
      if (options.analytics && delivering) engine.setAnalytics(std::move(delivering));
      else if (options.analytics) ui::useDeliveredEventLog(platform::makeHttpTransport());
      engine.random().reseed(seed);
      replay::Recorder* recorder = nullptr;
      if (!record.empty()) {
        recorder = &engine.service<replay::Recorder>();
        replay::RecorderSettings settings;
        settings.pilot = options.mode == bot::Mode::random ? "random" : "lookahead";
        settings.seed = seed;
        settings.sink = replay::fileSink(record);
        recorder->start(std::move(settings));
      }
      PlayOutcome r = playLevel(engine, options);
      if (recorder) recorder->finish(game::resultName(r.result));
      for (int played = 1;; ++played) {
        // One line per level as it ends, so that a watcher sees each outcome even if the run is cut.
        out << game::outcomeLine(runReport(options, r)) << std::endl;
        const bool met = wantComplete ? r.result == PlayResult::complete : r.result != PlayResult::timeout;
        if (!met) status = 1;
        if (played == options.levels || !r.leftByNext) break;
        engine.step(options.dt);  // the load Next asked for
        r = playLoadedLevel(engine, options, true);
      }
      // The client is the engine's: the next run takes it over, and the last one waits for its
      // reports to be delivered before it goes with the engine.
      if (options.analytics && seed != lastSeed) delivering = engine.releaseAnalytics();
      else if (options.analytics) awaitDelivery(engine, err);
    } catch (const PlayError& e) {
      out.flush();
      return fail(e.what());
    } catch (const TraceError& e) {
      out.flush();
      return fail(e.what());
    }
    if (seed == lastSeed) break;
  }
  out.flush();
  return status;
}

}  // namespace tools
