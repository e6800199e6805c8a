/*
 * Works out which logged events are still to be sent by taking the settled ids away from the log,
 * and keeps those ids on disk. refresh() rebuilds that picture from the files, nextBatch() cuts
 * one request from its front, and recordAcknowledged() or setAside() settles what was sent. Those
 * two change the settled set but not the unsettled list, so nextBatch() gives the same events
 * until refresh() or compact() rebuilds it.
 */
#include "ui/event_outbox.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "platform/json_input.h"

namespace ui {

namespace {

// A file that cannot be read counts as empty, so a log without an acknowledgement list simply has
// no acknowledged ids.
std::string slurp(const std::string& path) {
  std::string bytes, reason;
  return platform::readTextFile(path, SIZE_MAX, bytes, reason) ? bytes : std::string();
}

// Appends `bytes` as whole lines and syncs them. A last line left without its newline by a kill
// is cut off first: joined to a newline it could read as an id it never was (a prefix of one).
// Only the sender writes these files, so nobody else appends meanwhile.
bool appendLinesDurably(const std::string& path, const std::string& bytes) {
  const int fd = openPrivateAppend(path);
  if (fd < 0) return false;
  bool ok = true;
  if (!endsWithNewline(fd)) {
    const std::string old = slurp(path);
    const size_t lastNewline = old.find_last_of('\n');
    // Keeps everything up to and including the last newline: "ab\ncd" has it at 2 and is cut to 3
    // bytes; with no newline at all the file is emptied.
    ok = ::ftruncate(fd, lastNewline == std::string::npos ? 0 : static_cast<off_t>(lastNewline + 1)) == 0;
  }
  bool partial = false;
  // True is returned only after the sync, so callers may rely on the lines being on disk. What a
  // short write leaves unfinished is cut off by the next call.
  ok = ok && writeFully(fd, bytes, partial) && ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// A rename lasts through a crash only once the folder holding the name is synced too. "a.log"
// gives ".", "/a.log" gives "/" and "x/a.log" gives "x".
bool syncFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::vector<std::string> OutboxBatch::ids() const {
  std::vector<std::string> out;
  out.reserve(events.size());
  for (const LoggedEvent& e : events) out.push_back(e.id);
  return out;
}

std::set<std::string> readAcknowledgedIds(const std::string& path) {
  std::set<std::string> ids;
  const std::string bytes = slurp(path);
  size_t start = 0;
  for (size_t end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n', start)) {
    if (end > start) ids.insert(bytes.substr(start, end - start));
    start = end + 1;
  }
  return ids;
}

EventOutbox::EventOutbox(const std::string& logPath) : files_(logPath) {}

void EventOutbox::refresh() {
  settled_ = readAcknowledgedIds(files_.acked);
  for (const LoggedEvent& e : readEventLog(files_.dead).events) settled_.insert(e.id);
  const EventLogContents log = readEventLog(files_.log);
  // Damaged lines count as well, so compact() sees a difference and rewrites the log even when no
  // event in it is settled.
  logLines_ = log.events.size() + static_cast<size_t>(log.damagedLines);
  unsettled_.clear();
  for (const LoggedEvent& e : log.events)
    if (!settled_.count(e.id)) unsettled_.push_back(e);
}

OutboxBatch EventOutbox::nextBatch() const {
  OutboxBatch batch;
  std::string items;
  const std::string head = "{\"events\": [", tail = "]}";
  for (const LoggedEvent& e : unsettled_) {
    if (batch.events.size() == kMaxBatchEvents) break;
    const std::string json = encodeEventJson(e);
    // The body's size if this event joined, with 2 for the ", " between items: 100 bytes of items
    // and an event of 50 make 12 + 100 + 2 + 50 + 2 = 166.
    const size_t size = head.size() + items.size() + (items.empty() ? 0 : 2) + json.size() + tail.size();
    // The limit applies from the second event on. Otherwise an oversized event at the front would
    // give empty batches and hold up everything behind it.
    if (!batch.events.empty() && size > kMaxBatchBytes) break;
    items += (items.empty() ? "" : ", ") + json;
    batch.events.push_back(e);
  }
  batch.body = head + items + tail;
  return batch;
}

bool EventOutbox::recordAcknowledged(const std::vector<std::string>& ids) {
  std::string lines;
  // An id with a newline inside would read back as two other ids, so it is not written.
  for (const std::string& id : ids)
    if (!id.empty() && id.find('\n') == std::string::npos) lines += id + "\n";
  if (lines.empty()) return true;
  // Disk first, memory second: after a failed write the events still count as unsettled here.
  if (!appendLinesDurably(files_.acked, lines)) return false;
  settled_.insert(ids.begin(), ids.end());
  return true;
}

bool EventOutbox::setAside(const OutboxBatch& batch) {
  std::string lines;
  for (const LoggedEvent& e : batch.events) lines += encodeEventLine(e);
  if (!appendLinesDurably(files_.dead, lines)) return false;
  for (const LoggedEvent& e : batch.events) settled_.insert(e.id);
  return true;
}

bool EventOutbox::compact() {
  // Held until the function returns, so no append can land between reading the log and renaming
  // the new one over it.
  const FileLock lock(files_.lock, FileLock::exclusive);
  if (!lock.held()) return false;
  // Read again under the lock: games may have appended since the last refresh.
  refresh();
  if (unsettled_.size() == logLines_) return true;  // nothing to drop
  const std::string temporary = files_.log + ".new";
  // Sits beside the log so that the rename stays within one file system; O_TRUNC clears what an
  // interrupted run left behind.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  std::string bytes;
  for (const LoggedEvent& e : unsettled_) bytes += encodeEventLine(e);
  bool partial = false;
  const bool written = writeFully(fd, bytes, partial) && ::fsync(fd) == 0;
  ::close(fd);
  // Renamed only when fully written and synced, so the log's path names either the old log or the
  // complete new one.
  if (!written || std::rename(temporary.c_str(), files_.log.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  // The new log must be on disk before the acknowledgements that let it drop events go.
  if (!syncFolderOf(files_.log)) return true;
  const int acked = ::open(files_.acked.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (acked >= 0) {
    ::fsync(acked);
    ::close(acked);
  }
  logLines_ = unsettled_.size();
  // Read back instead of cleared, so that if the list could not be emptied its ids still count.
  // Refused events keep their ids through the dead-letter file.
  settled_ = readAcknowledgedIds(files_.acked);
  for (const LoggedEvent& e : readEventLog(files_.dead).events) settled_.insert(e.id);
  return true;
}

}  // namespace ui
