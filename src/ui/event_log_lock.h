// How the writers of an event log and its one sender share it. Games append under a shared lock
// on LOG.lock; compaction rewrites the log under the exclusive lock and renames the new file into
// place, so a writer that finds the path naming another file than its own opens it again. At most
// one process sends a log at a time: it holds LOG.sender for as long as it runs, and the lock is
// gone with the process however it ends.
#pragma once

#include <string>

namespace ui {

// The companions of the log at `logPath`.
struct EventLogFiles {
  explicit EventLogFiles(const std::string& logPath);
  std::string log;     // the events, one line each (event_log.h)
  std::string lock;    // shared for appends, exclusive for compaction
  std::string sender;  // held by the process that delivers the log
  std::string acked;   // ids the collector acknowledged, one a line, each line ending in LF
  std::string dead;    // events the collector refused for good, in the log's own line format
};

// A lock on a file (flock), released when the object goes. A lock file that cannot be opened
// gives a lock that is not held (`held()` false).
class FileLock {
 public:
  enum Kind { shared, exclusive };
  // Blocks until the lock is had, unless `wait` is false.
  FileLock(const std::string& path, Kind kind, bool wait = true);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// Opens `path` for appending, private to the user and not through a link: -1 on failure.
int openPrivateAppend(const std::string& path);

// Writes all of `bytes` (retrying short writes); false on an error, with `partial` set when some
// bytes made it.
bool writeFully(int fd, const std::string& bytes, bool& partial);

// True when the file on `fd` ends with a newline or is empty.
bool endsWithNewline(int fd);

}  // namespace ui
