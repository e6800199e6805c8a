// The game's analytics client: local and durable. Each event goes to the event log (event_log.h)
// in the user's data directory before the send returns; nothing is sent anywhere from here, and
// no key or address is built in. Delivering the log is event_delivery.h's part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/analytics.h"

namespace ui {

class EventLogAnalytics : public platform::AnalyticsClient {
 public:
  // Writes to the log at `path`; an empty path keeps events in memory only.
  explicit EventLogAnalytics(std::string path);
  ~EventLogAnalytics() override;
  EventLogAnalytics(const EventLogAnalytics&) = delete;
  EventLogAnalytics& operator=(const EventLogAnalytics&) = delete;

  // Opens the log (making its folders); a later call writes what the disk refused so far. Only a
  // regular file is used, and neither the log nor its own folder is followed through a link.
  void initialize() override;
  // Appends the event and syncs it to disk; opens the log first if initialize() has not run. An
  // event the disk refuses (a full disk, a failed sync) stays queued and is written before the
  // next one; the failure is said once on standard error, and so is the recovery. At destruction
  // a last attempt is made, and the number of events still not stored is said.
  void sendProgressionEvent(platform::ProgressionStatus status, const std::string& text) override;
  std::vector<platform::ProgressionEvent> sentEvents() const override { return sent_; }

  const std::string& path() const { return path_; }
  // Events sent but not yet safely on disk.
  size_t pendingCount() const { return pending_.size(); }

 private:
  bool open();
  bool writeAll(const std::string& bytes);
  void reopenIfCompacted();
  void flushPending();
  void reportStoreFailure(const char* why);
  std::string nextId();

  std::string path_;
  int fd_ = -1;
  bool openFailed_ = false;    // reported once
  bool storeFailing_ = false;  // the last write or sync failed; reported once
  bool tornTail_ = false;    // the file does not end with a whole line
  std::string runToken_;
  uint64_t sequence_ = 0;
  std::vector<std::string> pending_;  // encoded lines, oldest first
  std::vector<platform::ProgressionEvent> sent_;
};

// Where the log lives: $XDG_DATA_HOME/phalanx/events.log, or ~/.local/share/phalanx/events.log
// when that is unset or not an absolute path; empty when neither gives an absolute folder.
std::string defaultEventLogPath();
// The game's folder for what it keeps: $XDG_DATA_HOME/phalanx, or ~/.local/share/phalanx; empty
// when neither variable holds an absolute path.
std::string gameDataFolder();

}  // namespace ui
