// The game's reports reaching the collector through its real delivery: five levels played by the
// autopilot, the report the window app logs just before it quits, a collector's Retry-After, and
// faults (games and collectors killed at random moments, the collector's port refusing, the
// database restarting), after which every event that any log held is in the table exactly once
// and the logs are compacted.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/http/http_transport.h"
#include "servers.h"
#include "ui/event_delivery.h"
#include "ui/event_log.h"
#include "ui/event_outbox.h"

namespace analytics_test {
namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kShortBuild = std::string(PHALANX_TEST_DATA) + "/analytics/data/build.json";
const std::string kLevels = std::string(PHALANX_SOURCE_DIR) + "/levels/build.json";

std::map<std::string, std::string> gameEnv(const std::string& data, const std::string& url) {
  return {{"XDG_DATA_HOME", data}, {"XDG_CONFIG_HOME", data + "/no-config"}, {"PHALANX_ANALYTICS_URL", url},
          {"PHALANX_ANALYTICS_KEY", kKey}};
}

std::vector<std::string> play(const std::string& level, const std::string& build, int seeds = 1) {
  return {simPath(), "play", level, "--bot", "--seeds", "1-" + std::to_string(seeds), "--build", build,
          "--analytics", "--frames", "20000"};
}

// Every id in the table, and how many rows hold each.
std::map<std::string, int> storedIds(const Postgres& pg) {
  std::map<std::string, int> ids;
  for (const auto& row : pg.query("SELECT event_id FROM progress_events")) ++ids[row[0]];
  return ids;
}

// What is left to send in a log: nothing once it is delivered and compacted.
void expectCompacted(const std::string& log) {
  const ui::EventLogContents contents = ui::readEventLog(log);
  EXPECT_TRUE(contents.events.empty()) << log << " still holds " << contents.events.size() << " events";
  EXPECT_EQ(slurp(log), "") << log << " is compacted";
  EXPECT_EQ(slurp(log + ".acked"), "") << "acknowledgements of compacted events are dropped";
  EXPECT_EQ(slurp(log + ".dead"), "") << "nothing was refused";
}

TEST(Delivery, FiveLevelsPlayedByTheAutopilotAreEachStoredOnce) {
  TempFolder folder;
  Postgres pg(folder.path);
  Collector collector(pg.url(), folder.path);
  // The five levels in a row, as a player goes on with Next; meanwhile another game on the same
  // data folder reports twenty short levels into the shared log. One of the two sends it.
  const std::string data = folder.path + "/player";
  std::vector<std::string> five = play("1", kLevels);
  five.insert(five.end(), {"--levels", "5"});
  Process fiveLevels(five, gameEnv(data, collector.url()), folder.path + "/five.out", folder.path + "/five.err");
  Process shortLevels(play("1", kShortBuild, 20), gameEnv(data, collector.url()), folder.path + "/short.out",
                      folder.path + "/short.err");
  EXPECT_EQ(shortLevels.wait(300s), 0) << slurp(folder.path + "/short.err");
  EXPECT_EQ(fiveLevels.wait(600s), 0) << slurp(folder.path + "/five.err");
  const std::string outcomes = slurp(folder.path + "/five.out");
  for (int level = 1; level <= 5; ++level)
    EXPECT_NE(outcomes.find("{\"level\": " + std::to_string(level) + ", \"bot\": \"lookahead\", \"reported\": true, "
                            "\"result\": \"complete\""),
              std::string::npos)
        << outcomes;

  // Per run: its texts in the order it logged them.
  std::map<std::string, std::vector<std::string>> runs;
  for (const auto& row : pg.query("SELECT run_id, text FROM progress_events ORDER BY run_id, "
                                  "split_part(event_id, '-', 2)::integer"))
    runs[row[0]].push_back(row[1]);
  ASSERT_EQ(runs.size(), 2u);
  std::vector<std::vector<std::string>> texts;
  for (const auto& [run, list] : runs) texts.push_back(list);
  std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  EXPECT_EQ(texts[0], (std::vector<std::string>{"Level: 0", "Level: 1", "Level: 2", "Level: 3", "Level: 4"}));
  EXPECT_EQ(texts[1], std::vector<std::string>(20, "Level: 0"));
  EXPECT_EQ(pg.query("SELECT count(*) = count(DISTINCT event_id) FROM progress_events")[0][0], "t");
  expectCompacted(data + "/phalanx/events.log");
}

TEST(Delivery, GoesOverHttpsOnlyToACertificateItTrusts) {
  TempFolder folder;
  Postgres pg(folder.path);
  Collector collector(pg.url(), folder.path);
  const Certificate own(folder.path, "own"), stranger(folder.path, "stranger"),
      otherHost(folder.path, "other-host", "collect.example.org");
  TlsFront front(own, collector.port()), misnamed(otherHost, collector.port());
  // Games at once, each with its own log, each trusting one certificate (OpenSSL's SSL_CERT_FILE
  // stands in for the machine's store of authorities), all reaching the front as "localhost".
  struct Case {
    const char* what;
    const TlsFront& front;
    std::string trusted;
    bool delivered;
  };
  const std::vector<Case> cases = {{"the front's own certificate trusted", front, own.pem, true},
                                   {"another certificate trusted instead", front, stranger.pem, false},
                                   {"a trusted certificate for another host", misnamed, otherHost.pem, false}};
  std::vector<Process> games;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string data = folder.path + "/player" + std::to_string(i);
    std::map<std::string, std::string> env = gameEnv(data, "https://localhost:" + std::to_string(cases[i].front.port()));
    env["SSL_CERT_FILE"] = cases[i].trusted;
    env["SSL_CERT_DIR"] = folder.path + "/no-authorities";
    games.emplace_back(play("1", kShortBuild), env, data + ".out", data + ".err");
  }
  for (Process& g : games) EXPECT_EQ(g.wait(120s), 0);
  const std::map<std::string, int> stored = storedIds(pg);
  int delivered = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string data = folder.path + "/player" + std::to_string(i);
    const std::string log = data + "/phalanx/events.log";
    const std::string errors = slurp(data + ".err");
    EXPECT_EQ(errors.find(kKey), std::string::npos) << c.what << ": the key is never written out";
    if (c.delivered) {
      ++delivered;
      expectCompacted(log);
      continue;
    }
    // Refused before a byte of the batch went out: kept to send again, not set aside.
    const ui::EventLogContents kept = ui::readEventLog(log);
    ASSERT_EQ(kept.events.size(), 1u) << c.what << ": " << errors;
    EXPECT_EQ(stored.count(kept.events[0].id), 0u) << c.what;
    EXPECT_EQ(slurp(log + ".dead"), "") << c.what;
  }
  EXPECT_EQ(static_cast<int>(stored.size()), delivered);
}

TEST(Delivery, TheBrowserDeliversLevelOnesReportAndSendsItWhenLeft) {
  // The page as `make web` builds it and the browser driver `make web-test` installs.
  const std::string site = std::string(PHALANX_SOURCE_DIR) + "/build-web";
  const std::string web = std::string(PHALANX_TEST_DATA) + "/web";
  if (!fs::exists(site + "/phalanx.wasm") || !fs::exists(web + "/node_modules/playwright-core"))
    GTEST_SKIP() << "run make web-test first: it builds the page and installs the browser driver";
  TempFolder folder;
  Postgres pg(folder.path);
  const int pagePort = freePort();
  Collector collector(pg.url(), folder.path, 0, {"--allow-origin", "http://127.0.0.1:" + std::to_string(pagePort)});
  const std::string out = folder.path + "/page.out";
  Process page({"node", web + "/report.mjs", site, collector.url(), std::to_string(pagePort)},
               {{"PHALANX_ANALYTICS_KEY", kKey}}, out, out);
  ASSERT_EQ(page.wait(600s), 0) << slurp(out);
  std::printf("%s", slurp(out).c_str());
  // One report from each visit: the one left at once sent its report by beacon as it went.
  const std::string reports = "SELECT text, count(DISTINCT run_id), count(*) FROM progress_events GROUP BY text";
  const std::vector<std::vector<std::string>> both = {{"Level: 0", "2", "2"}};
  const Clock::time_point end = Clock::now() + 30s;
  while (pg.query(reports) != both && Clock::now() < end) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(pg.query(reports), both) << slurp(out) << collector.errors();
}

TEST(Delivery, ACollectorWithoutItsDatabaseIsSentAgainWhenItSays) {
  TempFolder folder;
  auto pg = std::make_unique<Postgres>(folder.path);
  Collector collector(pg->url(), folder.path);
  pg.reset();  // the database stops: the collector answers 503, saying when to come back
  const std::string body =
      R"({"events": [{"id": "run-1", "status": "Complete", "text": "Level: 0", "time": 1798070400000}]})";
  const platform::HttpResponse r = platform::makeHttpTransport()->postJson(collector.url(), "/v1/events", kKey, body);
  EXPECT_EQ(r.status, 503) << r.body << r.error;
  EXPECT_EQ(r.retryAfter, "5");
  std::mt19937_64 random(1);
  EXPECT_EQ(ui::retryDelay(r, 6, ui::DeliveryTiming{}, random, std::chrono::system_clock::now()), 5s)
      << "the collector's word, not the sixth back-off's 16 to 32 s";
}

// The HTTP backend is a module loaded with the first request; one that cannot be used answers
// every request with why, as a collector that cannot be reached would, instead of stopping the game.
TEST(Delivery, ABackendThatCannotBeLoadedIsAnAnswerNotACrash) {
  struct Case {
    std::string module;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"/no/such/folder/libphalanx_http_backend.so", "cannot load the HTTP backend /no/such/folder/"},
      {"libz.so.1", "the HTTP backend libz.so.1 has no entry point"},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<platform::HttpTransport> transport = platform::makeHttpTransport(c.module);
    for (int attempt = 0; attempt < 2; ++attempt) {
      const platform::HttpResponse r = transport->postJson("http://127.0.0.1:9", "/v1/events", kKey, "{}");
      EXPECT_EQ(r.status, 0) << c.module;
      EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
      EXPECT_EQ(r.error.find(kKey), std::string::npos) << "the key never appears in an error";
    }
  }
}

// The window app's --report lines as they come: each wait looks at the lines after the last found.
class Reports {
 public:
  Reports(std::string file, Process& app) : file_(std::move(file)), app_(app) {}
  // The first new state that `test` accepts, waiting up to `patience` (only so that a stuck app
  // ends the test); nothing when the app ended or the wait did.
  std::optional<nlohmann::json> until(const std::function<bool(const nlohmann::json&)>& test,
                                      std::chrono::seconds patience) {
    const Clock::time_point end = Clock::now() + patience;
    for (;;) {
      std::istringstream lines(slurp(file_));
      size_t n = 0;
      for (std::string line; std::getline(lines, line) && lines.good(); ++n) {
        if (n < seen_ || line.empty() || line[0] != '{') continue;
        seen_ = n + 1;
        const nlohmann::json state = nlohmann::json::parse(line, nullptr, false);
        if (state.is_object() && test(state)) return state;
      }
      if (!app_.running() || Clock::now() > end) return std::nullopt;
      std::this_thread::sleep_for(50ms);
    }
  }

 private:
  std::string file_;
  Process& app_;
  size_t seen_ = 0;
};

TEST(Delivery, TheWindowAppDeliversWhatItLoggedJustBeforeItQuit) {
#ifndef PHALANX_APP
  GTEST_SKIP() << "the window app is not built (no window packages)";
#else
  TempFolder folder;
  Postgres pg(folder.path);
  Collector collector(pg.url(), folder.path);
  VirtualScreen screen(folder.path);
  const std::string data = folder.path + "/player", reportFile = folder.path + "/report.jsonl";
  std::map<std::string, std::string> env = gameEnv(data, collector.url());
  env["DISPLAY"] = screen.display();
  env["ASAN_OPTIONS"] = "detect_leaks=0";  // the GL driver's own allocations at exit
  Process app({PHALANX_APP, "--level", "1", "--bot", "--report", "--speed", "16"}, env, reportFile,
              folder.path + "/app.err");
  auto xdotool = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    std::string out;
    return runCommand(args, &out, {{"DISPLAY", screen.display()}}) == 0 ? out : std::string();
  };
  Reports reports(reportFile, app);
  ASSERT_TRUE(reports.until([](const nlohmann::json& s) { return s["level"] == 1; }, 120s))
      << slurp(folder.path + "/app.err");
  std::string window;
  for (int i = 0; i < 100 && window.empty(); ++i) {
    window = xdotool({"search", "--onlyvisible", "--name", "^Phalanx$"});
    if (window.empty()) std::this_thread::sleep_for(100ms);
  }
  window = window.substr(0, window.find('\n'));
  ASSERT_FALSE(window.empty()) << "the window never showed";
  // The pointer over the window (no window manager runs to give it the keys), then the key.
  auto key = [&](const std::string& name) {
    xdotool({"mousemove", "--window", window, "20", "20"});
    xdotool({"key", name});
  };
  key("Right");
  ASSERT_TRUE(reports.until([](const nlohmann::json& s) { return s["running"] == true; }, 60s)) << "the key started it";
  const std::optional<nlohmann::json> done =
      reports.until([](const nlohmann::json& s) { return !s["panel"].is_null(); }, 300s);
  ASSERT_TRUE(done && (*done)["panel"] == "complete") << (done ? done->dump() : slurp(folder.path + "/app.err"));
  bool clicked = false;
  for (const nlohmann::json& b : (*done)["buttons"])
    if (b["name"].get<std::string>().find("Next") != std::string::npos) {
      const auto centre = [&](const char* at, const char* size) {
        return std::to_string(std::lround(b[at].get<double>() + b[size].get<double>() / 2));
      };
      xdotool({"mousemove", "--window", window, centre("x", "width"), centre("y", "height")});
      xdotool({"click", "1"});
      clicked = true;
    }
  ASSERT_TRUE(clicked) << "the panel shows a Next button: " << done->dump();
  // Next reported level 1 and loaded level 2; the player quits at once.
  ASSERT_TRUE(reports.until([](const nlohmann::json& s) { return s["level"] == 2; }, 60s));
  key("Escape");
  EXPECT_EQ(app.wait(60s), 0) << slurp(folder.path + "/app.err");

  // Already there when the app has gone: nothing waits for a next start.
  EXPECT_EQ(pg.query("SELECT status, text FROM progress_events"),
            (std::vector<std::vector<std::string>>{{"Complete", "Level: 0"}}))
      << slurp(folder.path + "/app.err") << collector.errors();
  expectCompacted(data + "/phalanx/events.log");
#endif
}

// Fault injection, bounded in kills. The faults are paced by the games' progress, not by the
// clock: a slow machine makes the test slower, never weaker (nor failed).
struct FaultPlan {
  int kills = 100;                   // game and collector kills together
  std::chrono::seconds stall{60};    // no new event in any log for this long: the games are stuck
  int players = 3;                   // data folders; up to two games at once in each
  int databaseRestarts = 2;          // spread over the kills
};

TEST(Delivery, EveryLoggedEventIsStoredOnceAfterFaults) {
  const FaultPlan plan;
  TempFolder folder;
  Postgres pg(folder.path);
  const int port = freePort();
  auto collector = std::make_unique<Collector>(pg.url(), folder.path, port);
  const std::string url = "http://127.0.0.1:" + std::to_string(port);
  std::mt19937 random(20261224);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  // One of n, drawn as pick draws it so the run's sequence stays that of pick.
  auto pickIndex = [&](size_t n) { return static_cast<size_t>(pick(0, static_cast<int>(n) - 1)); };

  std::vector<std::string> logs;
  std::vector<std::array<Process, 2>> games(static_cast<size_t>(plan.players));
  for (int p = 0; p < plan.players; ++p) logs.push_back(folder.path + "/player" + std::to_string(p) + "/phalanx/events.log");
  // Every event seen in any log (or set aside) at any moment: each must end up stored.
  std::set<std::string> seen;
  auto look = [&] {
    for (const std::string& log : logs)
      for (const std::string& file : {log, log + ".dead"})
        for (const ui::LoggedEvent& e : ui::readEventLog(file).events) seen.insert(e.id);
  };

  int gameKills = 0, collectorKills = 0, restarts = 0;
  Clock::time_point collectorBackAt{};
  // Games replaced as they end, the collector back when its time down is over, the logs read.
  auto tend = [&] {
    for (size_t p = 0; p < games.size(); ++p)
      for (Process& g : games[p])
        if (!g.running())
          g = Process(play("1", kShortBuild, pick(1, 6)), gameEnv(folder.path + "/player" + std::to_string(p), url));
    if (!collector && Clock::now() >= collectorBackAt) collector = std::make_unique<Collector>(pg.url(), folder.path, port);
    look();
  };
  while (gameKills + collectorKills < plan.kills) {
    // Each fault cuts into new work: some game has logged an event since the last one.
    const size_t before = seen.size();
    const Clock::time_point stallEnd = Clock::now() + plan.stall;
    for (tend(); seen.size() == before && Clock::now() < stallEnd; tend()) std::this_thread::sleep_for(10ms);
    ASSERT_GT(seen.size(), before) << "no game logged an event in " << plan.stall.count() << " s";
    // Then a random moment: before, during or after that event's delivery and compaction.
    std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, 150)));
    look();
    const int roll = pick(0, 9);
    if (roll < 7) {
      Process& victim = games[pickIndex(games.size())][pickIndex(2)];
      if (victim.running()) {
        victim.kill(9);
        victim.wait(5s);
        ++gameKills;
      }
    } else if (collector) {
      collector->kill();
      collector.reset();
      ++collectorKills;
      // Down for a moment: the games' connections are refused meanwhile.
      collectorBackAt = Clock::now() + std::chrono::milliseconds(pick(0, 800));
    }
    if (restarts < plan.databaseRestarts &&
        gameKills + collectorKills >= plan.kills * (restarts + 1) / (plan.databaseRestarts + 1)) {
      pg.restart();
      ++restarts;
    }
  }
  EXPECT_GT(gameKills, 0);
  EXPECT_GT(collectorKills, 0);
  EXPECT_EQ(restarts, plan.databaseRestarts) << "the database restarted while games and collectors ran";
  for (auto& pair : games)
    for (Process& g : pair)
      if (g.running()) {
        g.kill(9);
        g.wait(5s);
        ++gameKills;
      }
  look();
  if (!collector) collector = std::make_unique<Collector>(pg.url(), folder.path, port);

  // Quiet games send what is left: one per player, and another while its log still holds events
  // (a game waits a bounded time for its delivery, which a busy machine may outlast).
  for (size_t p = 0; p < logs.size(); ++p) {
    const std::string data = folder.path + "/player" + std::to_string(p);
    for (int game = 0; game < 3 && (game == 0 || !ui::readEventLog(logs[p]).events.empty()); ++game) {
      Process last(play("1", kShortBuild), gameEnv(data, url), "", data + "/last.err");
      EXPECT_EQ(last.wait(300s), 0) << slurp(data + "/last.err");
      look();
    }
  }

  const std::map<std::string, int> stored = storedIds(pg);
  std::vector<std::string> missing;
  for (const std::string& id : seen)
    if (!stored.count(id)) missing.push_back(id);
  EXPECT_TRUE(missing.empty()) << missing.size() << " logged events are not stored, the first " << missing.front();
  // Each run numbers its events from 1 and logs each before the next: a gap would be a lost event.
  std::map<std::string, std::set<long long>> byRun;
  for (const auto& [id, count] : stored) {
    EXPECT_EQ(count, 1) << id;
    const size_t dash = id.find_last_of('-');
    byRun[id.substr(0, dash)].insert(std::stoll(id.substr(dash + 1)));
  }
  for (const auto& [run, numbers] : byRun)
    EXPECT_EQ(static_cast<long long>(numbers.size()), *numbers.rbegin()) << "run " << run << " lost an event";
  EXPECT_GE(stored.size(), seen.size());
  EXPECT_GT(stored.size(), 50u) << "the faults left too few events to judge";
  for (const std::string& log : logs) expectCompacted(log);
  std::printf("faults: %d game kills, %d collector kills, %d database restarts, %zu events stored, %zu runs\n",
              gameKills, collectorKills, restarts, stored.size(), byRun.size());
}

}  // namespace
}  // namespace analytics_test
