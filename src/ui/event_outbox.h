// The event log as an outbox: which events the collector does not hold yet, the next batch to send,
// and the durable record of what it acknowledged or refused for good. No network here; the
// delivery (event_delivery.h) drives it from its own thread.
//
// An event is settled once its id is in LOG.acked (the collector holds it) or its line is in
// LOG.dead (the collector refused it for good; kept, not retried). Compaction drops settled events
// from the log, so the log holds only what is still to be sent.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "ui/event_log.h"
#include "ui/event_log_lock.h"

namespace ui {

struct OutboxBatch {
  std::vector<LoggedEvent> events;  // oldest first
  std::string body;                 // {"events": [EVENT, ...]}
  std::vector<std::string> ids() const;
};

class EventOutbox {
 public:
  static constexpr size_t kMaxBatchEvents = 100;
  static constexpr size_t kMaxBatchBytes = 64 * 1024;

  explicit EventOutbox(const std::string& logPath);

  // Reads the log and the settled ids again.
  void refresh();
  // Events in the log that are not settled, oldest first (valid until the next refresh).
  const std::vector<LoggedEvent>& unsettled() const { return unsettled_; }
  // The oldest unsettled events that fit one request: at most 100, a body of at most 64 KB (an
  // event too big for that alone still goes, by itself).
  OutboxBatch nextBatch() const;

  // Durably notes the ids the collector acknowledged; false when the disk refused, in which case
  // they are simply sent again.
  bool recordAcknowledged(const std::vector<std::string>& ids);
  // Durably keeps the batch's events in the dead-letter file, which settles them.
  bool setAside(const OutboxBatch& batch);
  // Rewrites the log without its settled events and damaged lines, then empties the
  // acknowledgement list. False when nothing could be rewritten (the log is left as it was).
  bool compact();

  const EventLogFiles& files() const { return files_; }

 private:
  EventLogFiles files_;
  std::set<std::string> settled_;
  std::vector<LoggedEvent> unsettled_;
  size_t logLines_ = 0;  // events and damaged lines in the log at the last refresh
};

// The whole lines of an acknowledgement list (a line cut short by a kill is not an id).
std::set<std::string> readAcknowledgedIds(const std::string& path);

}  // namespace ui
