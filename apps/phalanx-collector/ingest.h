// What the collector accepts: the ingest key, and a batch {"events": [EVENT, ...]} whose every
// event holds exactly the game's four fields. Pure checks, no database and no network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace collector {

struct IngestLimits {
  size_t maxBodyBytes = 1024 * 1024;  // the game sends at most 64 KB
  size_t maxEvents = 1000;            // the game sends at most 100
};

struct Event {
  std::string id;      // RUN-COUNTER: 1 to 64 of [A-Za-z0-9_-], a '-' before a decimal counter
  std::string status;  // Start, Complete or Fail
  std::string text;    // at most 256 bytes
  int64_t time = 0;    // milliseconds since 1970, from 2000 to 2100
  // The id's part before its counter: one run of the game.
  std::string runId() const;
  bool operator==(const Event& o) const {
    return id == o.id && status == o.status && text == o.text && time == o.time;
  }
};

struct BatchCheck {
  std::vector<Event> events;  // when `error` is empty: the batch's events, each id once
  std::string error;          // why the batch is refused (a 400 or 409), for its JSON answer
  int status = 200;
};

// Reads and checks a batch; nothing of a batch with one bad event is accepted. A key in the body
// ("key", for beacons that cannot send headers) is returned through `bodyKey`.
BatchCheck checkBatch(const std::string& body, const IngestLimits& limits, std::optional<std::string>* bodyKey);

// Compares a presented key with the expected one in time that depends on neither's content.
bool keyMatches(const std::string& presented, const std::string& expected);

// The key of an "Authorization: Bearer KEY" header value; nothing for other schemes.
std::optional<std::string> bearerKey(const std::string& authorization);

// A key is 1 to 512 visible ASCII characters.
bool validIngestKey(const std::string& key);

// {"error": TEXT}
std::string errorJson(const std::string& text);

}  // namespace collector
