/*
 * Plays a recorded run again on a fresh headless engine and prints the outcome it reached. The
 * arguments and the recording are checked before an engine exists. Then the engine's Playback
 * service hands out one frame time per turn, the engine steps by it and the optional trace records
 * the new state. The closing report draws on the engine for time and position, on the recording's
 * header for pilot and seed, and on the playback for outcome, frame count and mismatch.
 */
#include "tools/replay_command.h"

#include <memory>

#include "feature_gate/player_army.h"
#include "game/outcome.h"
#include "platform/analytics.h"
#include "platform/scene_loader.h"
#include "replay/playback.h"
#include "replay/replay_folder.h"
#include "tools/play.h"
#include "tools/trace.h"

namespace tools {

namespace {

// What the replayed run reports: the level's own end when it has one, else what the recording
// said it was (a run left unfinished, or stopped at the frame limit), else a stop short of it.
game::LevelResult replayedResult(platform::Engine& engine, const replay::Playback& playback) {
  if (const std::optional<game::LevelResult> r = playback.outcome()->now()) return *r;
  const std::optional<replay::Ending>& ending = playback.replay().ending;
  // An "unfinished" ending counts only once the playback is done. A replay stopped sooner by
  // --until, with no outcome of its own, falls through to timeout.
  if (playback.done() && ending && ending->result == "unfinished") return game::LevelResult::unfinished;
  return game::LevelResult::timeout;
}

}  // namespace

int replayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string file, build = "levels/build.json", tracePath;
  long long until = -1;
  bool partial = false;
  auto fail = [&](const std::string& problem) {
    err << "phalanx-sim replay: " << problem << "\n";
    return 2;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--partial") {
      partial = true;
    } else if (a == "--until") {
      uint64_t n = 0;
      // parseWholeNumber takes at most 18 digits, which a long long holds, so the cast below
      // cannot overflow.
      if (!hasValue || !parseWholeNumber(args[++i], n) || n == 0) return fail("--until needs a frame number above 0");
      until = static_cast<long long>(n);
    } else if (a == "--trace") {
      if (!hasValue) return fail("--trace needs a file to write");
      tracePath = args[++i];
    } else if (a == "--build") {
      if (!hasValue) return fail("--build needs a build.json");
      build = args[++i];
    } else if (file.empty() && !(a.size() > 1 && a[0] == '-')) {
      // The first bare argument is the file, and a lone "-" passes as one; a second bare argument
      // is refused as unexpected.
      file = a;
    } else {
      return fail("unexpected argument \"" + a + "\"");
    }
  }
  if (file.empty()) return fail("replay needs a replay file");

  std::string bytes, error;
  if (!replay::readFile(file, bytes, error)) return fail(error);
  replay::Replay recorded;
  switch (replay::read(bytes, recorded, error)) {
    case replay::ReadStatus::whole: break;
    case replay::ReadStatus::malformed: return fail(file + ": " + error);
    case replay::ReadStatus::truncated:
      // A cut recording without a single whole frame fails even with --partial. The hint is left
      // out when the flag was already given.
      if (!partial || recorded.frames.empty()) return fail(file + ": " + error + (partial ? "" : " (--partial replays it up to there)"));
      err << "phalanx-sim replay: " << file << ": " << error << "; replaying its " << recorded.frames.size()
          << " whole frames\n";
      break;
  }

  platform::Engine engine;
  if (!platform::readBuildList(build, engine.buildList(), error)) return fail("build " + build + ": " + error);
  replay::Playback& playback = engine.service<replay::Playback>();
  if (!playback.begin(recorded, error)) return fail(file + ": " + error);
  std::unique_ptr<SoldierTrace> trace;
  try {
    if (!tracePath.empty()) {
      trace = std::make_unique<SoldierTrace>(tracePath);
      // As play's trace begins, so a replay's trace and its run's compare byte for byte.
      trace->begin("level " + std::to_string(recorded.header.levelIndex) + " seed " +
                   std::to_string(recorded.header.seed));
    }
    // The default of -1 means no limit. With --until 3 the loop goes on while 0, 1 or 2 frames
    // have been played.
    while (until < 0 || playback.framesPlayed() < until) {
      const std::optional<float> dt = playback.next();
      if (!dt) break;
      engine.step(*dt);
      if (trace) trace->record(engine);
    }
  } catch (const TraceError& e) {
    return fail(e.what());
  }

  game::RunReport report;
  report.buildIndex = engine.currentBuildIndex();
  const std::string& pilot = recorded.header.pilot;
  if (pilot == "lookahead" || pilot == "random") report.bot = pilot;
  report.seed = recorded.header.seed;
  report.result = replayedResult(engine, playback);
  // Game time is counted from the recording's start: starting at 12.5 and ending at 40 reports
  // 27.5.
  report.gameTime = engine.time().gameTime - recorded.header.start.time.gameTime;
  report.frames = playback.framesPlayed();
  report.figures = game::levelFigures(engine, *playback.outcome());
  if (platform::GameObject* army = feature_gate::findPlayerArmyIncludingInactive(engine)) report.z = army->transform().position().z;
  // The outcome line goes out before the mismatch is looked at, so a run that differs still prints
  // it and then returns 1.
  out << game::outcomeLine(report) << "\n";
  out.flush();
  if (const std::optional<replay::Mismatch>& m = playback.mismatch()) {
    err << "phalanx-sim replay: " << file << ": differs at frame " << m->frame << ": " << m->what << "\n";
    return 1;
  }
  return 0;
}

}  // namespace tools
