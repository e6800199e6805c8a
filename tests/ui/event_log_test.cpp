// The durable event log: every event on disk when the send returns, unique ids, and a log cut or
// damaged anywhere read up to its last good event, without loss before it and without repeats.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/event_log.h"
#include "ui/event_log_analytics.h"

namespace ui_test {
namespace {

namespace fs = std::filesystem;
using platform::ProgressionStatus;
using ui::EventLogAnalytics;
using ui::readEventLog;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}
std::vector<std::string> texts(const ui::EventLogContents& c) {
  std::vector<std::string> out;
  for (const auto& e : c.events) out.push_back(e.text);
  return out;
}

class EventLog : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/phalanx-eventlog-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    log = dir / "data" / "phalanx" / "events.log";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Three levels reported by one client, as a run of the game would.
  void reportThree() {
    EventLogAnalytics client(log.string());
    client.initialize();
    for (int level = 0; level < 3; ++level)
      client.sendProgressionEvent(ProgressionStatus::Complete, "Level: " + std::to_string(level));
  }

  fs::path dir, log;
};

TEST_F(EventLog, EachEventIsOnDiskWhenTheSendReturns) {
  EventLogAnalytics client(log.string());
  client.initialize();
  client.sendProgressionEvent(ProgressionStatus::Complete, "Level: 0");
  // Read while the client is still alive, as after a kill right after the send.
  ui::EventLogContents first = readEventLog(log.string());
  EXPECT_EQ(texts(first), std::vector<std::string>{"Level: 0"});
  client.sendProgressionEvent(ProgressionStatus::Complete, "Level: 1");
  ui::EventLogContents both = readEventLog(log.string());
  EXPECT_EQ(texts(both), (std::vector<std::string>{"Level: 0", "Level: 1"}));
  EXPECT_EQ(both.damagedLines, 0);
  EXPECT_EQ(both.events[0].id, first.events[0].id);
  EXPECT_EQ(client.pendingCount(), 0u);
  ASSERT_EQ(client.sentEvents().size(), 2u);
  EXPECT_EQ(client.sentEvents()[1].text, "Level: 1");

  struct stat st {};
  ASSERT_EQ(::stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the log is the user's own";
  ASSERT_EQ(::stat(log.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(EventLog, IdsNeverRepeatAcrossRuns) {
  reportThree();
  reportThree();
  ui::EventLogContents c = readEventLog(log.string());
  ASSERT_EQ(c.events.size(), 6u) << "a later run appends, keeping what was there";
  std::set<std::string> ids;
  for (const auto& e : c.events) ids.insert(e.id);
  EXPECT_EQ(ids.size(), 6u);
}

TEST_F(EventLog, AKillDuringAWriteLosesOnlyTheEventBeingWritten) {
  reportThree();
  const std::string whole = slurp(log);
  const size_t secondEnds = whole.find('\n', whole.find('\n') + 1) + 1;
  // Every place a kill could have cut the third line.
  for (size_t cut = secondEnds; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    spit(log, whole.substr(0, cut));
    // Only the newline missing: every byte of the event is there, and its check holds.
    const bool onlyNewlineLost = cut == whole.size() - 1;
    std::vector<std::string> expected = {"Level: 0", "Level: 1"};
    if (onlyNewlineLost) expected.push_back("Level: 2");
    ui::EventLogContents read = readEventLog(log.string());
    ASSERT_EQ(texts(read), expected);
    ASSERT_EQ(read.damagedLines, cut == secondEnds || onlyNewlineLost ? 0 : 1);

    // The next run goes on after the torn line without gluing onto it, and what was read before
    // reads the same.
    {
      EventLogAnalytics next(log.string());
      next.sendProgressionEvent(ProgressionStatus::Complete, "Level: 3");
    }
    expected.push_back("Level: 3");
    ui::EventLogContents after = readEventLog(log.string());
    ASSERT_EQ(texts(after), expected);
    ASSERT_EQ(after.events[0].id, read.events[0].id);
  }
  // Cut inside the first line: nothing is read, and nothing crashes.
  for (size_t cut : {size_t{0}, size_t{1}, size_t{9}, secondEnds / 4}) {
    spit(log, whole.substr(0, cut));
    EXPECT_TRUE(readEventLog(log.string()).events.empty());
  }
}

TEST_F(EventLog, DamagedLinesAreSkippedAndRepeatsReadOnce) {
  reportThree();
  const std::string whole = slurp(log);
  const size_t firstEnds = whole.find('\n') + 1;
  const size_t secondEnds = whole.find('\n', firstEnds) + 1;
  const std::string first = whole.substr(0, firstEnds), second = whole.substr(firstEnds, secondEnds - firstEnds),
                    third = whole.substr(secondEnds);
  std::string flipped = second;
  flipped[second.find("Level: 1") + 7] = '7';  // one changed byte fails the check

  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> events;
    int damaged;
  };
  const std::vector<Case> cases = {
      {"a changed byte", first + flipped + third, {"Level: 0", "Level: 2"}, 1},
      {"a line written twice", first + second + second + third, {"Level: 0", "Level: 1", "Level: 2"}, 0},
      {"garbage between", first + "\x01\xff not an event\n" + third, {"Level: 0", "Level: 2"}, 1},
      {"empty lines", "\n\n" + first + "\n", {"Level: 0"}, 0},
      {"a good check over bad JSON", "00000000 \n", {}, 1},
      {"no newline at all", std::string(100000, 'x'), {}, 1},
      {"nul bytes", std::string(64, '\0') + "\n" + first, {"Level: 0"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spit(log, c.bytes);
    ui::EventLogContents read = readEventLog(log.string());
    EXPECT_EQ(texts(read), c.events);
    EXPECT_EQ(read.damagedLines, c.damaged);
  }
  EXPECT_TRUE(readEventLog((dir / "none.log").string()).missing);
}

TEST_F(EventLog, TheLogLivesInTheUsersDataFolder) {
  struct Case {
    std::optional<std::string> xdg, home;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"/data/x", "/home/u", "/data/x/phalanx/events.log"},
      {std::nullopt, "/home/u", "/home/u/.local/share/phalanx/events.log"},
      {"", "/home/u", "/home/u/.local/share/phalanx/events.log"},
      {"relative/dir", "/home/u", "/home/u/.local/share/phalanx/events.log"},
      {std::nullopt, std::nullopt, ""},
      {std::nullopt, "not/absolute", ""},
  };
  const char* savedXdg = std::getenv("XDG_DATA_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::optional<std::string> xdg0 = savedXdg ? std::optional<std::string>(savedXdg) : std::nullopt;
  const std::optional<std::string> home0 = savedHome ? std::optional<std::string>(savedHome) : std::nullopt;
  auto put = [](const char* name, const std::optional<std::string>& v) {
    if (v) ::setenv(name, v->c_str(), 1);
    else ::unsetenv(name);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    put("XDG_DATA_HOME", c.xdg);
    put("HOME", c.home);
    EXPECT_EQ(ui::defaultEventLogPath(), c.expected);
  }
  put("XDG_DATA_HOME", xdg0);
  put("HOME", home0);
}

TEST_F(EventLog, AnUnwritablePlaceKeepsEventsInMemoryWithoutFailingTheGame) {
  fs::create_directories(dir / "blocked");
  spit(dir / "file", "");
  for (const fs::path& bad : {dir / "blocked", dir / "file" / "events.log", fs::path()}) {
    SCOPED_TRACE(bad.string());
    EventLogAnalytics client(bad.string());
    client.initialize();
    client.sendProgressionEvent(ProgressionStatus::Complete, "Level: 3");
    ASSERT_EQ(client.sentEvents().size(), 1u);
    EXPECT_EQ(client.sentEvents()[0].text, "Level: 3");
  }
  // The log is never followed through a link placed where it should be.
  fs::create_directories(dir / "linked");
  spit(dir / "elsewhere.txt", "keep");
  fs::create_symlink(dir / "elsewhere.txt", dir / "linked" / "events.log");
  {
    EventLogAnalytics client((dir / "linked" / "events.log").string());
    client.sendProgressionEvent(ProgressionStatus::Complete, "Level: 1");
    EXPECT_EQ(client.pendingCount(), 1u);
  }
  EXPECT_EQ(slurp(dir / "elsewhere.txt"), "keep");
}

}  // namespace
}  // namespace ui_test
