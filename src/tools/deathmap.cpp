/*
 * Plays one level under many seeds and sums up where and why the player's soldiers died.
 * deathmapCommand checks the arguments, plays a single frame to read the level's layout, then has
 * playAll fork workers that each call recordRun for their share of the seeds. Every run travels
 * back through a pipe as one text line, written by RunRecord::toLine and read by RunRecord::parse,
 * so the two must change together. The records, sorted by seed, go to deathmapTable and then to
 * the picture, and the table is printed last.
 */
#include "tools/deathmap.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "feature_gate/player_army.h"
#include "platform/registry.h"
#include "tools/deathmap_picture.h"

namespace tools {

// ---------------------------------------------------------------- one run

namespace {
// A leader this far past a gate pair with neither gate taken went between them.
constexpr float kPastGate = 5.0f;
}  // namespace

std::string RunRecord::toLine() const {
  std::ostringstream s;
  // Each list is preceded by its length so parse knows how many values to read. "run 7 1 42.5 -1 2
  // 30 -1 0" is seed 7, result 1, end at z 42.5, finale not reached, two gate pairs (30 alive,
  // then never reached) and no deaths.
  s << "run " << seed << ' ' << static_cast<int>(result) << ' ' << endZ << ' ' << aliveAtFinale << ' '
    << aliveAtGates.size();
  for (int a : aliveAtGates) s << ' ' << a;
  s << ' ' << deaths.size();
  for (const units::Casualty& d : deaths)
    s << ' ' << d.position.x << ' ' << d.position.z << ' ' << static_cast<int>(d.cause);
  return s.str();
}

bool RunRecord::parse(const std::string& line, RunRecord& r) {
  std::istringstream s(line);
  std::string word;
  int result = 0;
  size_t gates = 0, deaths = 0;
  // The count is bounded before it sizes a vector, so a damaged line cannot ask for a huge
  // allocation; the same holds for `deaths` below. A new PlayResult value needs the limit of 2
  // raised.
  if (!(s >> word >> r.seed >> result >> r.endZ >> r.aliveAtFinale >> gates) || word != "run" || result < 0 ||
      result > 2 || gates > 1000)
    return false;
  r.result = static_cast<PlayResult>(result);
  r.aliveAtGates.assign(gates, -1);
  for (int& a : r.aliveAtGates)
    if (!(s >> a)) return false;
  if (!(s >> deaths) || deaths > 100000) return false;
  r.deaths.assign(deaths, {});
  for (units::Casualty& d : r.deaths) {
    int cause = 0;
    if (!(s >> d.position.x >> d.position.z >> cause) || cause < 0 || cause >= units::kDeathCauseCount) return false;
    d.cause = static_cast<units::DeathCause>(cause);
    // Not part of the line: recordRun keeps only the player's casualties, so the flag is known.
    d.player = true;
  }
  return true;
}

RunRecord recordRun(const DeathmapOptions& options, const LevelLayout& layout, uint64_t seed) {
  platform::Engine engine;  // with its own recording analytics client
  // Seeding and watching come before playLevel so that they hold from the run's first frame.
  engine.random().reseed(seed);
  engine.service<units::Casualties>().watch();
  PlayOptions play = options.play;
  play.seed = seed;

  RunRecord r;
  r.seed = seed;
  r.aliveAtGates.assign(layout.gatePairs.size(), -1);
  platform::Ref<platform::GameObject> army;
  // Each pair's gates, found on the first frame; a pair counts the army as it was in the frame
  // before one of its gates took effect (front soldiers reach a gate before the leader does).
  std::vector<std::vector<platform::Ref<platform::Component>>> gates(layout.gatePairs.size());
  int before = -1;
  // Gives 0 while there is no army, including when the Ref no longer points to a live object.
  auto leaderZ = [&] { return army ? army->transform().position().z : 0.0f; };
  auto soldiers = [&] {
    const crowd::CrowdPositioner* cp = army ? army->getComponent<crowd::CrowdPositioner>() : nullptr;
    return cp ? cp->currentActiveChildren : 0;
  };
  // Looks the field up by name, so it works for both gate component types; a missing component or
  // field counts as not taken.
  auto activated = [](const std::vector<platform::Ref<platform::Component>>& pair) {
    for (const auto& g : pair)
      if (const platform::FieldInfo* f = g ? g->typeInfo().field("hasBeenActivated") : nullptr)
        if (f->get(*g).asBool()) return true;
    return false;
  };
  // The callback captures this function's locals by reference, so `play` must not be used after
  // recordRun returns.
  play.afterFrame = [&](const platform::Engine& e) {
    if (!army) {
      army = feature_gate::findPlayerArmyIncludingInactive(e);
      // Gates are matched to the layout's pairs by whole-number z: gates at 39.8 and 40.2 both
      // round to 40 and join the pair there.
      e.visitScene([&](platform::GameObject& go) {
        for (const auto& c : go.components())
          if (c->typeInfo().name == "Gate" || c->typeInfo().name == "OldGate")
            for (size_t g = 0; g < layout.gatePairs.size(); ++g)
              if (std::lround(layout.gatePairs[g].z) == std::lround(go.transform().position().z)) gates[g].push_back(c.get());
        return true;
      });
    }
    const float z = leaderZ();
    const int now = soldiers();
    // The first frame has no frame before it, so it uses its own count.
    if (before < 0) before = now;
    // The first value recorded for a pair stays, because only entries still at -1 are filled. If
    // 30 soldiers take a gate that makes them 40, the frame that shows it activated records 30.
    // For an untouched pair at z 40, the count is taken once the leader is beyond z 45.
    for (size_t g = 0; g < gates.size(); ++g)
      if (r.aliveAtGates[g] < 0 && (activated(gates[g]) || z > layout.gatePairs[g].z + kPastGate)) r.aliveAtGates[g] = before;
    // The finale begins where the player's steering ends, or at the finale's first piece.
    const platform::Component* steering = army ? army->getComponent<crowd::TargetMovement>() : nullptr;
    if (layout.finale && r.aliveAtFinale < 0 && (z >= layout.finale->z || (steering && !steering->enabled())))
      r.aliveAtFinale = now;
    // Must stay the last step: the gate loop above needs the previous frame's count.
    before = now;
  };
  const PlayOutcome outcome = playLevel(engine, play);
  r.result = outcome.result;
  // Read after playLevel has returned, so it is the leader's position as the run left it.
  r.endZ = leaderZ();
  for (const units::Casualty& c : engine.service<units::Casualties>().list())
    if (c.player) r.deaths.push_back(c);
  return r;
}

// ---------------------------------------------------------------- the table

namespace {

// Linear interpolation between the nearest ranks of sorted values.
double quantile(const std::vector<int>& sorted, double q) {
  if (sorted.empty()) return 0;
  // With 10, 20, 30, 40 and q 0.25, `at` is 0.75, between ranks 0 and 1, which gives 17.5. The min
  // keeps `hi` on the last element when q is 1.
  const double at = q * static_cast<double>(sorted.size() - 1);
  const size_t lo = static_cast<size_t>(std::floor(at)), hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - static_cast<double>(lo));
}

std::string number(double v) {
  char buf[32];
  // Whole values print without a decimal, so 30 gives "30" and 17.5 gives "17.5".
  std::snprintf(buf, sizeof buf, std::fabs(v - std::round(v)) < 1e-9 ? "%.0f" : "%.1f", v);
  return buf;
}

std::string aliveRow(const std::string& at, std::vector<int> alive, size_t runs) {
  // Sorts its own copy, as quantile needs ascending values.
  std::sort(alive.begin(), alive.end());
  if (alive.empty()) return "| " + at + " | 0 of " + std::to_string(runs) + " | - | - |\n";
  return "| " + at + " | " + std::to_string(alive.size()) + " of " + std::to_string(runs) + " | " +
         number(quantile(alive, 0.5)) + " | " + number(quantile(alive, 0.25)) + " - " + number(quantile(alive, 0.75)) +
         " |\n";
}

}  // namespace

std::string deathmapTable(const std::string& title, const LevelLayout& layout, const std::vector<RunRecord>& runs) {
  // Indexed by PlayResult's number, and the table's completed, lost and timed out columns are
  // filled in that same order.
  size_t counts[3] = {0, 0, 0};
  // Where lost runs ended, by section: how many, and the nearest end to the start (for order).
  std::map<std::string, std::pair<size_t, float>> endings;
  size_t causes[units::kDeathCauseCount] = {};
  for (const RunRecord& r : runs) {
    ++counts[static_cast<int>(r.result)];
    if (r.result == PlayResult::lost) {
      auto& [n, z] = endings[sectionAt(layout, r.endZ)];
      // A section's first run sets `z` whatever its value, since the new entry's 0 is no real
      // position. Lost runs ending at 52 and then 48 in one section leave a count of 2 and z 48.
      if (n++ == 0 || r.endZ < z) z = r.endZ;
    }
    for (const units::Casualty& d : r.deaths) ++causes[static_cast<int>(d.cause)];
  }
  std::string t = "### " + title + "\n\n";
  t += "| runs | completed | lost | timed out |\n|---|---|---|---|\n";
  t += "| " + std::to_string(runs.size()) + " | " + std::to_string(counts[0]) + " | " + std::to_string(counts[1]) + " | " +
       std::to_string(counts[2]) + " |\n\n";
  if (!endings.empty()) {
    // The map is ordered by section name, so its entries are copied out to be sorted by how far
    // along the level they lie.
    std::vector<std::pair<std::string, std::pair<size_t, float>>> order(endings.begin(), endings.end());
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second.second < b.second.second; });
    t += "| where lost runs ended | runs |\n|---|---|\n";
    for (const auto& [where, entry] : order) t += "| " + where + " | " + std::to_string(entry.first) + " |\n";
    t += "\n";
  }
  t += "| soldiers alive at | runs that got there | median | quartiles |\n|---|---|---|---|\n";
  for (size_t g = 0; g < layout.gatePairs.size(); ++g) {
    std::vector<int> alive;
    // Runs that never got to this pair hold -1 and are left out, so the median and quartiles
    // describe only those that arrived.
    for (const RunRecord& r : runs)
      if (g < r.aliveAtGates.size() && r.aliveAtGates[g] >= 0) alive.push_back(r.aliveAtGates[g]);
    t += aliveRow(layout.gatePairs[g].name + " (z " + number(layout.gatePairs[g].z) + ")", alive, runs.size());
  }
  if (layout.finale) {
    std::vector<int> alive;
    for (const RunRecord& r : runs)
      if (r.aliveAtFinale >= 0) alive.push_back(r.aliveAtFinale);
    t += aliveRow("the finale (z " + number(layout.finale->z) + ")", alive, runs.size());
  }
  t += "\n| deaths by cause | soldiers |\n|---|---|\n";
  for (int c = 0; c < units::kDeathCauseCount; ++c)
    if (causes[c]) t += std::string("| ") + units::deathCauseName(static_cast<units::DeathCause>(c)) + " | " +
                        std::to_string(causes[c]) + " |\n";
  return t;
}

// ---------------------------------------------------------------- the command

namespace {

int fail(std::ostream& err, const std::string& problem) {
  err << "phalanx-sim deathmap: " << problem << "\n";
  return 2;
}

// "[#####.....]  450/1000 runs  37.2 runs/s  15 s left", redrawn in place on a terminal.
void progress(size_t done, size_t total, double seconds) {
  // When stderr goes to a file or a pipe, nothing is drawn, which keeps carriage returns out of
  // logs.
  if (!isatty(STDERR_FILENO)) return;
  const int width = 30;
  // Rounds down: 450 of 1000 runs is 13.5 of 30 cells and shows 13, so the bar fills only when all
  // runs are in.
  const int filled = total ? static_cast<int>(static_cast<double>(width) * static_cast<double>(done) / static_cast<double>(total)) : width;
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  const double left = rate > 0 ? static_cast<double>(total - done) / rate : 0;
  std::fprintf(stderr, "\r[%s%s] %zu/%zu runs  %.1f runs/s  %.0f s left ", std::string(static_cast<size_t>(filled), '#').c_str(),
               std::string(static_cast<size_t>(width - filled), '.').c_str(), done, total, rate, left);
  if (done == total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

struct Worker {
  pid_t pid = -1;
  int fd = -1;
  std::string pending;  // a line not yet ended
};

// Plays every seed in worker processes (each its own engine and statics, so runs cannot touch
// each other) and gathers their lines; false with a reason when a worker fails.
bool playAll(const DeathmapOptions& o, const LevelLayout& layout, std::vector<RunRecord>& runs, std::string& error) {
  // Both ends count, so seeds 1 to 1000 are 1000 runs.
  const size_t total = static_cast<size_t>(o.lastSeed - o.firstSeed + 1);
  // Never more workers than runs, so each worker has at least one seed.
  const size_t jobs = std::min(total, static_cast<size_t>(o.jobs));
  std::vector<Worker> workers(jobs);
  // fork copies unwritten stdio buffers; flushing first means a child cannot print the parent's
  // pending text a second time.
  std::fflush(stdout);
  std::fflush(stderr);
  for (size_t w = 0; w < jobs; ++w) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return error = "cannot make a pipe", false;
    const pid_t pid = fork();
    if (pid < 0) return error = "cannot start a worker", false;
    if (pid == 0) {
      close(pipeFds[0]);
      // The child inherits the read ends of workers started earlier and has no use for them.
      for (const Worker& other : workers)
        if (other.fd >= 0) close(other.fd);
      FILE* out = fdopen(pipeFds[1], "w");
      int status = out ? 0 : 1;
      // Seeds are dealt out in turn: with 4 jobs from seed 1, worker 0 plays 1, 5, 9 and worker 1
      // plays 2, 6, 10. No two workers share a seed.
      for (uint64_t seed = o.firstSeed + w; out && seed <= o.lastSeed; seed += jobs) {
        try {
          std::fprintf(out, "%s\n", recordRun(o, layout, seed).toLine().c_str());
          // Sends each run as it finishes; otherwise lines would wait in the buffer and the
          // progress bar would move in jumps.
          std::fflush(out);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "phalanx-sim deathmap: seed %llu: %s\n", static_cast<unsigned long long>(seed), e.what());
          status = 1;
          break;
        }
      }
      if (out) std::fclose(out);
      // _exit leaves without running the exit handlers and static destructors copied from the
      // parent.
      _exit(status);
    }
    // The parent's copy of the write end has to go, or read would never report the end of this
    // worker's output and the loop below would not finish. Closing it before the next fork also
    // keeps it out of later children.
    close(pipeFds[1]);
    workers[w] = {pid, pipeFds[0], ""};
  }

  const auto start = std::chrono::steady_clock::now();
  size_t open = jobs;
  bool bad = false;
  std::vector<pollfd> fds(jobs);
  while (open > 0) {
    // Finished workers have fd -1, which poll skips, leaving `revents` at 0.
    for (size_t w = 0; w < jobs; ++w) fds[w] = {workers[w].fd, POLLIN, 0};
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    for (size_t w = 0; w < jobs; ++w) {
      // A hang-up is still followed by a read, because lines may be left in the pipe after the
      // worker has exited; only a read of 0 or less closes it.
      if (workers[w].fd < 0 || !(fds[w].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[65536];
      const ssize_t n = read(workers[w].fd, buf, sizeof buf);
      if (n <= 0) {
        close(workers[w].fd);
        workers[w].fd = -1;
        --open;
        continue;
      }
      workers[w].pending.append(buf, static_cast<size_t>(n));
      // A read can stop anywhere, so "run 7 1 4" may arrive before "2.5 ..." and wait in `pending`
      // until its newline comes. One read can also bring several lines, hence the loop.
      for (size_t nl; (nl = workers[w].pending.find('\n')) != std::string::npos;) {
        RunRecord r;
        if (RunRecord::parse(workers[w].pending.substr(0, nl), r)) runs.push_back(std::move(r));
        else bad = true;
        workers[w].pending.erase(0, nl + 1);
      }
    }
    progress(runs.size(), total, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  bool ok = !bad;
  // Each worker is waited for even after a failure is known, so none is left as a zombie.
  for (const Worker& w : workers) {
    int status = 0;
    waitpid(w.pid, &status, 0);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // The count also catches a worker that died in the middle of a line, since text without its
  // newline is never parsed.
  if (!ok || runs.size() != total) return error = "a worker stopped before its runs were done", false;
  // Lines arrive in an order that depends on timing; sorting makes the result independent of the
  // number of jobs.
  std::sort(runs.begin(), runs.end(), [](const RunRecord& a, const RunRecord& b) { return a.seed < b.seed; });
  return true;
}

}  // namespace

int deathmapCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  DeathmapOptions o;
  o.play.mode = bot::Mode::random;
  uint64_t runs = 0;
  bool seedsGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that needs a value fails when it is the last argument; otherwise `++i` steps over
    // the value so it is not read as an argument itself.
    const bool hasValue = i + 1 < args.size();
    uint64_t n = 0;
    if (a == "--runs") {
      if (!hasValue || !parseWholeNumber(args[++i], runs) || runs == 0 || runs > 10001)
        return fail(err, "--runs needs a number of runs from 1 to 10001");
    } else if (a == "--bot") {
      if (!hasValue || (args[i + 1] != "random" && args[i + 1] != "lookahead"))
        return fail(err, "--bot takes lookahead or random");
      o.play.mode = args[++i] == "random" ? bot::Mode::random : bot::Mode::lookahead;
    } else if (a == "--seeds") {
      if (!hasValue || !parseSeedRange(args[++i], o.firstSeed, o.lastSeed))
        return fail(err, "--seeds needs FIRST-LAST, at most 10001 seeds");
      seedsGiven = true;
    } else if (a == "--jobs") {
      if (!hasValue || !parseWholeNumber(args[++i], n) || n == 0 || n > 256) return fail(err, "--jobs needs a number from 1 to 256");
      o.jobs = static_cast<int>(n);
    } else if (a == "--build") {
      if (!hasValue) return fail(err, "--build needs a build.json");
      o.play.build = args[++i];
    } else if (a == "--out") {
      if (!hasValue) return fail(err, "--out needs a file name ending in .png");
      o.out = args[++i];
      // At least five characters are required, so a bare ".png" is refused.
      if (o.out.size() < 5 || o.out.substr(o.out.size() - 4) != ".png") return fail(err, "--out needs a file name ending in .png");
    } else if (o.play.level.empty() && !(a.size() > 1 && a[0] == '-')) {
      // The first argument without a leading dash is the level; a second one falls through to the
      // error below.
      o.play.level = a;
    } else {
      return fail(err, "unexpected argument \"" + a + "\"");
    }
  }
  if (o.play.level.empty()) return fail(err, "deathmap needs a level (a build index or a level file)");
  if (o.out.empty()) return fail(err, "deathmap needs --out FILE.png");
  if (!seedsGiven && runs == 0) return fail(err, "deathmap needs --runs N (or --seeds A-B)");
  // Giving both is allowed when they match, such as --runs 100 with --seeds 1-100.
  if (seedsGiven && runs != 0 && runs != o.lastSeed - o.firstSeed + 1)
    return fail(err, "--runs and --seeds disagree on the number of runs");
  // With the default first seed of 1, --runs 50 plays seeds 1 to 50.
  if (!seedsGiven) o.lastSeed = o.firstSeed + runs - 1;
  // hardware_concurrency may return 0 when the number of cores is unknown, so at least one job is
  // used.
  if (o.jobs == 0) o.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

  // The layout from the level's first frame, which also refuses a level that cannot be played.
  LevelLayout layout;
  std::string title;
  try {
    // This engine lives only inside the try block, so it is destroyed before playAll forks and the
    // workers do not inherit it.
    platform::Engine engine;
    PlayOptions first = o.play;
    first.maxFrames = 1;
    playLevel(engine, first);
    layout = readLevelLayout(engine);
    title = "Level " + std::to_string(engine.currentBuildIndex() + 1) + ": " + std::to_string(o.lastSeed - o.firstSeed + 1) +
            (o.play.mode == bot::Mode::random ? " random runs" : " lookahead runs") + ", seeds " +
            std::to_string(o.firstSeed) + "-" + std::to_string(o.lastSeed);
  } catch (const std::runtime_error& e) {
    return fail(err, e.what());
  }

  std::vector<RunRecord> records;
  std::string error;
  if (!playAll(o, layout, records, error)) {
    err << "phalanx-sim deathmap: " << error << "\n";
    // Failures from here on return 1, which sets them apart from the 2 given for bad arguments or
    // an unplayable level.
    return 1;
  }
  const std::string table = deathmapTable(title, layout, records);
  if (!drawDeathmap(layout, records, title, table, o.out, error)) {
    err << "phalanx-sim deathmap: " << error << "\n";
    return 1;
  }
  // Printed only once the picture is written, so a failed command puts no table on `out`.
  out << table;
  out.flush();
  return 0;
}

}  // namespace tools
