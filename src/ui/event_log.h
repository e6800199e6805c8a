// The progress report's event log: one event per line, appended and synced to disk before the
// send returns, so that a killed game loses no event it reported and a later delivery, keyed by
// the event ids, sends none twice.
//
// A line is `CRC SP JSON LF`: JSON is {"id", "status", "text", "time"} and CRC the CRC-32 of the
// JSON bytes in eight lower-case hex digits. A line that is cut short (the game killed during the
// write), fails its check or does not read as an event is damaged; the reader skips it and keeps
// every good event around it. Only the newline of the last line may be missing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/analytics.h"

namespace ui {

struct LoggedEvent {
  std::string id;  // unique across runs
  platform::ProgressionStatus status = platform::ProgressionStatus::Complete;
  std::string text;
  int64_t time = 0;  // milliseconds since 1970, wall clock at sending
};

struct EventLogContents {
  std::vector<LoggedEvent> events;  // good events, oldest first, each id once
  int damagedLines = 0;             // lines skipped, a torn last line included
  bool missing = false;             // no log file could be read
};

// Name of a status in the log ("Start", "Complete", "Fail").
const char* statusName(platform::ProgressionStatus status);

// The event's JSON object as the log and the collector hold it: {"id", "status", "text", "time"}.
std::string encodeEventJson(const LoggedEvent& event);

// The line for one event, newline included.
std::string encodeEventLine(const LoggedEvent& event);

// Reads a whole log; one that is not a regular file (or cannot be read) is missing. Never throws
// for what the file holds.
EventLogContents readEventLog(const std::string& path);
// The same for log bytes already in memory.
EventLogContents parseEventLog(const std::string& bytes);

}  // namespace ui
