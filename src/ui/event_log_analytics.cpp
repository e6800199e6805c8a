#include "ui/event_log_analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "ui/analytics_settings.h"
#include "ui/event_log.h"
#include "ui/event_log_lock.h"

namespace ui {

namespace {

constexpr const char* kAppFolder = "phalanx";
constexpr const char* kLogName = "events.log";

// Makes every missing folder of `dir`, private to the user.
bool makeFolders(const std::string& dir) {
  for (size_t at = 1; at <= dir.size(); ++at) {
    if (at != dir.size() && dir[at] != '/') continue;
    const std::string part = dir.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return true;
  errno = ENOTDIR;
  return false;
}

// A random token for this client, so ids from different runs never meet.
std::string makeRunToken() {
  uint64_t bits = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  bits ^= static_cast<uint64_t>(::getpid()) << 32;
  try {
    std::random_device device;
    bits ^= (static_cast<uint64_t>(device()) << 32) ^ device();
    uint64_t more = (static_cast<uint64_t>(device()) << 32) ^ device();
    char buf[33];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(bits),
                  static_cast<unsigned long long>(more));
    return buf;
  } catch (const std::exception&) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(bits));
    return buf;
  }
}

int64_t nowMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

EventLogAnalytics::EventLogAnalytics(std::string path) : path_(std::move(path)), runToken_(makeRunToken()) {}

EventLogAnalytics::~EventLogAnalytics() {
  // The last chance to store what the disk refused so far; what still does not fit is said.
  flushPending();
  if (!pending_.empty() && !path_.empty())
    std::fprintf(stderr, "phalanx: %zu progress event%s could not be stored in the event log %s and %s lost\n",
                 pending_.size(), pending_.size() == 1 ? "" : "s", path_.c_str(), pending_.size() == 1 ? "is" : "are");
  if (fd_ >= 0) ::close(fd_);
}

// The game initializes its client as each level starts: a chance to store what waited.
void EventLogAnalytics::initialize() { flushPending(); }

bool EventLogAnalytics::open() {
  if (fd_ >= 0) return true;
  if (path_.empty() || openFailed_) return false;
  auto refuse = [this](const char* what, const std::string& why) {
    std::fprintf(stderr, "phalanx: %s %s: %s; events stay in memory\n", what, path_.c_str(), why.c_str());
    openFailed_ = true;
    return false;
  };
  const size_t slash = path_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
  const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  if (!makeFolders(folder)) return refuse("cannot make the folder of the event log", std::strerror(errno));
  // The log's own folder is opened without following a link, and the log is opened inside it, so
  // that a link placed at either leads nowhere else.
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0)
    return refuse("cannot open the folder of the event log",
                  errno == ELOOP || errno == ENOTDIR ? "it is a link, not a folder" : std::strerror(errno));
  // Non-blocking, so that a pipe in the log's place cannot stall the game; private to the user.
  fd_ = ::openat(dirFd, name.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  const int openError = errno;
  ::close(dirFd);
  if (fd_ < 0) return refuse("cannot open the event log", std::strerror(openError));
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return refuse("cannot use the event log", "it is not a regular file");
  }
  ::fcntl(fd_, F_SETFL, O_APPEND);  // writes to a regular file wait for the disk as usual
  // A game killed while writing leaves half a line; the next line must not be glued to it.
  tornTail_ = !endsWithNewline(fd_);
  return true;
}

bool EventLogAnalytics::writeAll(const std::string& bytes) {
  bool partial = false;
  if (writeFully(fd_, bytes, partial)) return true;
  if (partial) tornTail_ = true;
  return false;
}

void EventLogAnalytics::reopenIfCompacted() {
  struct stat mine {}, named {};
  if (::fstat(fd_, &mine) == 0 && ::stat(path_.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
      mine.st_ino == named.st_ino)
    return;
  ::close(fd_);
  fd_ = -1;
  open();
}

void EventLogAnalytics::flushPending() {
  if (!open()) return;
  const size_t waiting = pending_.size();
  // Compaction swaps the log for a new file under the exclusive lock; appending under the shared
  // one, to whichever file the path names now, keeps every line in the log that is delivered.
  const FileLock lock(EventLogFiles(path_).lock, FileLock::shared);
  reopenIfCompacted();
  if (fd_ < 0) return;
  while (!pending_.empty()) {
    // Each line goes in one write, so that two games sharing the log never interleave inside one.
    const std::string bytes = (tornTail_ ? "\n" : "") + pending_.front();
    const bool wasTorn = tornTail_;
    tornTail_ = false;
    if (!writeAll(bytes)) {
      tornTail_ = tornTail_ || wasTorn;
      reportStoreFailure(std::strerror(errno));
      return;
    }
    // Written but perhaps not on disk: the line stays queued, and a repeat of it is harmless, as
    // the reader keeps one event per id.
    if (::fsync(fd_) != 0) {
      reportStoreFailure(std::strerror(errno));
      return;
    }
    pending_.erase(pending_.begin());
  }
  if (storeFailing_) {
    std::fprintf(stderr, "phalanx: the event log %s is written again (%zu event%s stored)\n", path_.c_str(),
                 waiting, waiting == 1 ? "" : "s");
    storeFailing_ = false;
  }
}

void EventLogAnalytics::reportStoreFailure(const char* why) {
  if (storeFailing_) return;  // said once until the log is written again
  storeFailing_ = true;
  std::fprintf(stderr, "phalanx: progress events could not be stored in the event log %s: %s; they are kept and "
               "written when the disk allows\n", path_.c_str(), why);
}

std::string EventLogAnalytics::nextId() { return runToken_ + "-" + std::to_string(++sequence_); }

void EventLogAnalytics::sendProgressionEvent(platform::ProgressionStatus status, const std::string& text) {
  sent_.push_back({status, text});
  pending_.push_back(encodeEventLine({nextId(), status, text, nowMillis()}));
  flushPending();
}

std::string gameDataFolder() {
  const std::string base = userFolder("XDG_DATA_HOME", ".local/share");
  return base.empty() ? std::string() : base + "/" + kAppFolder;
}

std::string defaultEventLogPath() {
  const std::string folder = gameDataFolder();
  return folder.empty() ? folder : folder + "/" + kLogName;
}

}  // namespace ui
