#include "ui/event_log.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/json_input.h"

namespace ui {

namespace {

constexpr size_t kCrcDigits = 8;
// Millions of events; a log larger than this is not a progress report.
constexpr size_t kMaxLogBytes = size_t{1} << 30;
constexpr platform::ProgressionStatus kStatuses[] = {platform::ProgressionStatus::Start,
                                                     platform::ProgressionStatus::Complete,
                                                     platform::ProgressionStatus::Fail};

uint32_t crc32(const std::string& bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (const char b : bytes) c = table[(c ^ static_cast<unsigned char>(b)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string hex8(uint32_t v) {
  char buf[kCrcDigits + 1];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(v));
  return buf;
}

// The event on one line without its newline, or false when the line is damaged.
bool decodeLine(const std::string& line, LoggedEvent& out) {
  if (line.size() < kCrcDigits + 2 || line[kCrcDigits] != ' ') return false;
  const std::string json = line.substr(kCrcDigits + 1);
  if (line.compare(0, kCrcDigits, hex8(crc32(json))) != 0) return false;
  const nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
  if (!j.is_object()) return false;
  const auto id = j.find("id"), status = j.find("status"), text = j.find("text"), time = j.find("time");
  if (id == j.end() || !id->is_string() || id->get<std::string>().empty()) return false;
  if (status == j.end() || !status->is_string()) return false;
  if (text == j.end() || !text->is_string()) return false;
  if (time == j.end() || !time->is_number_integer()) return false;
  bool known = false;
  for (platform::ProgressionStatus s : kStatuses)
    if (status->get<std::string>() == statusName(s)) {
      out.status = s;
      known = true;
    }
  if (!known) return false;
  out.id = id->get<std::string>();
  out.text = text->get<std::string>();
  out.time = time->get<int64_t>();
  return true;
}

}  // namespace

const char* statusName(platform::ProgressionStatus status) {
  switch (status) {
    case platform::ProgressionStatus::Start: return "Start";
    case platform::ProgressionStatus::Complete: return "Complete";
    case platform::ProgressionStatus::Fail: return "Fail";
  }
  return "Complete";
}

std::string encodeEventJson(const LoggedEvent& event) {
  const nlohmann::json j = {{"id", event.id}, {"status", statusName(event.status)}, {"text", event.text},
                            {"time", event.time}};
  // Replacing invalid UTF-8 keeps a strange level text from making the event unwritable.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string encodeEventLine(const LoggedEvent& event) {
  const std::string json = encodeEventJson(event);
  return hex8(crc32(json)) + " " + json + "\n";
}

EventLogContents parseEventLog(const std::string& bytes) {
  EventLogContents contents;
  std::set<std::string> seen;
  size_t start = 0;
  while (start < bytes.size()) {
    // A last line without its newline was cut by a kill; it still counts when its check holds,
    // since then every byte of the event made it to disk.
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    LoggedEvent event;
    if (end == start) {
      // an empty line holds nothing (a retry after a torn write may leave one)
    } else if (!decodeLine(bytes.substr(start, end - start), event)) ++contents.damagedLines;
    else if (seen.insert(event.id).second) contents.events.push_back(std::move(event));
    start = end + 1;
  }
  return contents;
}

EventLogContents readEventLog(const std::string& path) {
  // Only a regular file is read, so a pipe in the log's place cannot stall the reader.
  std::string bytes, reason;
  if (!platform::readTextFile(path, kMaxLogBytes, bytes, reason)) {
    EventLogContents none;
    none.missing = true;
    return none;
  }
  return parseEventLog(bytes);
}

}  // namespace ui
