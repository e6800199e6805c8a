/*
 * Helpers around one event log: the names of its companion files, an flock-based lock held for an
 * object's lifetime, and the append primitives that let a writer notice a torn line.
 */
#include "ui/event_log_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ui {

// The lock has its own file because compaction replaces the log, and a lock on the replaced file
// would exclude nobody who opens the new one.
EventLogFiles::EventLogFiles(const std::string& logPath)
    : log(logPath),
      lock(logPath + ".lock"),
      sender(logPath + ".sender"),
      acked(logPath + ".acked"),
      dead(logPath + ".dead") {}

FileLock::FileLock(const std::string& path, Kind kind, bool wait) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  const int op = (kind == exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
  int r;
  // Only a signal repeats the call; without `wait`, a lock held elsewhere ends the loop with held_
  // false.
  do r = ::flock(fd_, op);
  while (r != 0 && errno == EINTR);
  held_ = r == 0;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

int openPrivateAppend(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool writeFully(int fd, const std::string& bytes, bool& partial) {
  size_t done = 0;
  partial = false;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // If 4 of 10 bytes went out before the failure, the file now ends mid-line; a failure on the
      // first write leaves it as it was.
      partial = done > 0;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool endsWithNewline(int fd) {
  struct stat st {};
  char last = '\n';
  if (::fstat(fd, &st) != 0) return false;
  // An empty file has no line to finish, and reading at size - 1 would use a negative offset.
  if (st.st_size == 0) return true;
  return ::pread(fd, &last, 1, st.st_size - 1) == 1 && last == '\n';
}

}  // namespace ui
