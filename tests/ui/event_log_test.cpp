// The durable event log: every event on disk when the send returns, unique ids, and a log cut or
// damaged anywhere read up to its last good event, without loss before it and without repeats.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "support/temp_folder.h"
#include "ui/event_delivery.h"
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
  // Three levels reported by one client, as a run of the game would.
  void reportThree() {
    EventLogAnalytics client(log.string());
    client.initialize();
    for (int level = 0; level < 3; ++level)
      client.sendProgressionEvent(ProgressionStatus::Complete, "Level: " + std::to_string(level));
  }

  testing_support::TempFolder temp{"phalanx-eventlog"};
  const fs::path dir = temp.path();
  const fs::path log = dir / "data" / "phalanx" / "events.log";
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

// How often `fragment` appears in `text`.
size_t occurrences(const std::string& text, const std::string& fragment) {
  size_t n = 0;
  for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
  return n;
}

TEST_F(EventLog, OnlyARegularFileInAFolderThatIsNoLinkIsUsed) {
  // A pipe in the log's place would block the game once full and cannot be synced; a link in
  // place of the data folder would lead the log anywhere.
  fs::create_directories(dir / "pipe" / "phalanx");
  ASSERT_EQ(::mkfifo((dir / "pipe" / "phalanx" / "events.log").c_str(), 0600), 0);
  fs::create_directories(dir / "link");
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", dir / "link" / "phalanx");
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {dir / "pipe" / "phalanx" / "events.log", "it is not a regular file"},
      {dir / "link" / "phalanx" / "events.log", "it is a link, not a folder"},
  };
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path.string());
    ::testing::internal::CaptureStderr();
    {
      EventLogAnalytics client(path.string());
      for (int i = 0; i < 3; ++i) client.sendProgressionEvent(ProgressionStatus::Complete, "Level: 1");
      EXPECT_EQ(client.pendingCount(), 3u) << "no event may count as stored";
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(said, reason), 1u) << said;
    EXPECT_EQ(occurrences(said, "3 progress events could not be stored"), 1u) << said;
  }
  EXPECT_FALSE(fs::exists(dir / "elsewhere" / "events.log"));
  EXPECT_TRUE(readEventLog(cases[0].first.string()).missing) << "the reader does not wait on the pipe either";
}

// Standard error into a pipe while it lives (unlike a capture file, a pipe is not held to the
// file-size limit the full-disk test sets).
class StderrPipe {
 public:
  StderrPipe() {
    EXPECT_EQ(::pipe(fds_), 0);
    std::fflush(stderr);
    saved_ = ::dup(2);
    ::dup2(fds_[1], 2);
  }
  std::string finish() {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    ::close(fds_[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds_[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    ::close(fds_[0]);
    return text;
  }

 private:
  int fds_[2] = {-1, -1};
  int saved_ = -1;
};

TEST_F(EventLog, AFullDiskIsSaidOnceRetriedAndCountedAtExit) {
  // The disk is made "full" by a limit on file size (writes past it fail), which needs no
  // privileges and touches nothing outside this process.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto limitFileSize = [&](rlim_t bytes) {
    struct rlimit l = saved;
    l.rlim_cur = std::min(bytes, saved.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &l), 0);
  };
  auto previous = std::signal(SIGXFSZ, SIG_IGN);

  StderrPipe err;
  {
    EventLogAnalytics client(log.string());
    client.sendProgressionEvent(ProgressionStatus::Start, "Level: 1");
    limitFileSize(static_cast<rlim_t>(fs::file_size(log)));
    client.sendProgressionEvent(ProgressionStatus::Complete, "Level: 1");
    client.sendProgressionEvent(ProgressionStatus::Start, "Level: 2");
    EXPECT_EQ(client.pendingCount(), 2u);
    limitFileSize(saved.rlim_cur);  // space again: the next level's start writes what waited, in order
    client.initialize();
    EXPECT_EQ(client.pendingCount(), 0u);
    client.sendProgressionEvent(ProgressionStatus::Fail, "Level: 2");
    EXPECT_EQ(texts(readEventLog(log.string())), (std::vector<std::string>{"Level: 1", "Level: 1", "Level: 2", "Level: 2"}));
    limitFileSize(static_cast<rlim_t>(fs::file_size(log)));
    client.sendProgressionEvent(ProgressionStatus::Start, "Level: 3");
    client.sendProgressionEvent(ProgressionStatus::Complete, "Level: 3");
  }  // the game ends with the disk still full
  limitFileSize(saved.rlim_cur);
  std::signal(SIGXFSZ, previous);
  const std::string said = err.finish();
  EXPECT_EQ(occurrences(said, "could not be stored in the event log " + log.string() + ": File too large"), 2u)
      << "once for each time the disk filled:\n" << said;
  EXPECT_EQ(occurrences(said, "is written again (2 events stored)"), 1u) << said;
  EXPECT_EQ(occurrences(said, "2 progress events could not be stored in the event log " + log.string() + " and are lost"),
            1u) << said;
  EXPECT_EQ(readEventLog(log.string()).events.size(), 4u);
}

TEST_F(EventLog, WithoutADataFolderTheGameSaysEventsStayInMemory) {
  const char* savedXdg = std::getenv("XDG_DATA_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::optional<std::string> xdg0 = savedXdg ? std::optional<std::string>(savedXdg) : std::nullopt;
  const std::optional<std::string> home0 = savedHome ? std::optional<std::string>(savedHome) : std::nullopt;
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "relative/home", 1);
  ::testing::internal::CaptureStderr();
  platform::Engine engine;  // the client is the engine's
  ui::useDeliveredEventLog(nullptr);
  for (int i = 0; i < 3; ++i) platform::analytics().sendProgressionEvent(ProgressionStatus::Complete, "Level: 1");
  const std::vector<platform::ProgressionEvent> kept = platform::analytics().sentEvents();
  platform::setAnalytics(std::make_unique<platform::RecordingAnalytics>());
  const std::string said = ::testing::internal::GetCapturedStderr();
  if (xdg0) ::setenv("XDG_DATA_HOME", xdg0->c_str(), 1);
  if (home0) ::setenv("HOME", home0->c_str(), 1);
  else ::unsetenv("HOME");
  EXPECT_EQ(kept.size(), 3u);
  EXPECT_EQ(occurrences(said, "neither XDG_DATA_HOME nor HOME names an absolute folder"), 1u) << said;
  EXPECT_EQ(occurrences(said, "phalanx:"), 1u) << said;
}

}  // namespace
}  // namespace ui_test
