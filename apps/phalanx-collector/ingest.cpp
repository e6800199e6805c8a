/*
 * Turns a request body into a list of checked events, or into one reason and status for refusing
 * it, and judges the ingest key that comes with it. checkBatch parses the body, picks out its key
 * and hands the array's elements to readEvent one at a time; the first bad one empties the result.
 * keyMatches compares what bearerKey or checkBatch found with the configured key, which
 * validIngestKey vets at startup. Nothing here keeps state between calls, and refusals travel as
 * return values rather than exceptions.
 */
#include "ingest.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

#include <nlohmann/json.hpp>

namespace collector {

namespace {

constexpr size_t kMaxIdChars = 64;
constexpr size_t kMaxTextBytes = 256;
constexpr int64_t kEarliestTime = 946684800000;   // 2000-01-01
constexpr int64_t kLatestTime = 4102444800000;    // 2100-01-01

bool idCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool validId(const std::string& id) {
  if (id.empty() || id.size() > kMaxIdChars) return false;
  for (char c : id)
    if (!idCharacter(c)) return false;
  // The last dash divides run from counter, so a run name may hold dashes itself: "a-b-12" passes
  // with counter 12, while "-12", "a-" and "a-1x" are refused.
  const size_t dash = id.find_last_of('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 == id.size()) return false;
  return id.find_first_not_of("0123456789", dash + 1) == std::string::npos;
}

// The event at `index`, or the reason it is not one.
std::optional<Event> readEvent(const nlohmann::json& j, size_t index, std::string& error) {
  const std::string where = "event " + std::to_string(index);
  if (!j.is_object()) {
    error = where + " is not an object";
    return std::nullopt;
  }
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "id" && it.key() != "status" && it.key() != "text" && it.key() != "time") {
      // The quoted name is cut to 40 bytes so that a huge field name cannot swell the answer.
      error = where + " has an unknown field \"" + it.key().substr(0, 40) + "\"";
      return std::nullopt;
    }
  Event e;
  const auto field = [&](const char* name) -> const nlohmann::json* {
    const auto it = j.find(name);
    if (it == j.end()) error = where + " has no \"" + name + "\"";
    return it == j.end() ? nullptr : &*it;
  };
  // Each lookup runs only if the one before it found its field, so `error` names the first missing
  // one and a non-null `time` proves that all four are present.
  const nlohmann::json* id = field("id");
  const nlohmann::json* status = id ? field("status") : nullptr;
  const nlohmann::json* text = status ? field("text") : nullptr;
  const nlohmann::json* time = text ? field("time") : nullptr;
  if (!time) return std::nullopt;
  if (!id->is_string() || !validId(id->get<std::string>())) {
    error = where + ": \"id\" must be a string RUN-COUNTER of at most 64 letters, digits, '_' and '-'";
    return std::nullopt;
  }
  if (!status->is_string() || (*status != "Start" && *status != "Complete" && *status != "Fail")) {
    error = where + ": \"status\" must be \"Start\", \"Complete\" or \"Fail\"";
    return std::nullopt;
  }
  if (!text->is_string() || text->get<std::string>().size() > kMaxTextBytes) {
    error = where + ": \"text\" must be a string of at most 256 bytes";
    return std::nullopt;
  }
  // The parser reads 1.0 or 1e12 as floating point, so such a time is refused even though its
  // value is whole.
  if (!time->is_number_integer() || time->get<int64_t>() < kEarliestTime || time->get<int64_t>() > kLatestTime) {
    error = where + ": \"time\" must be whole milliseconds since 1970, from 2000 to 2100";
    return std::nullopt;
  }
  e.id = id->get<std::string>();
  e.status = status->get<std::string>();
  e.text = text->get<std::string>();
  e.time = time->get<int64_t>();
  return e;
}

std::array<unsigned char, SHA256_DIGEST_LENGTH> digest(const std::string& s) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> out{};
  SHA256(reinterpret_cast<const unsigned char*>(s.data()), s.size(), out.data());
  return out;
}

}  // namespace

std::string Event::runId() const { return id.substr(0, id.find_last_of('-')); }

BatchCheck checkBatch(const std::string& body, const IngestLimits& limits, std::optional<std::string>* bodyKey) {
  BatchCheck check;
  // Clears the events already gathered, so a failure at the last event leaves none of the earlier
  // ones for the caller to store.
  const auto refuse = [&](std::string error, int status = 400) {
    check.events.clear();
    check.error = std::move(error);
    check.status = status;
    return check;
  };
  if (body.size() > limits.maxBodyBytes) return refuse("the body is larger than the collector takes", 413);
  const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded()) return refuse("the body is not JSON");
  if (!j.is_object()) return refuse("the body must be an object {\"events\": [...]}");
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "events" && it.key() != "key") return refuse("the body has an unknown field \"" + it.key().substr(0, 40) + "\"");
  if (auto k = j.find("key"); k != j.end()) {
    if (!k->is_string()) return refuse("\"key\" must be a string");
    // Set before the events are looked at, so the caller can judge the key even when the batch is
    // refused further down. Refusals above this point leave it empty.
    if (bodyKey) *bodyKey = k->get<std::string>();
  }
  const auto events = j.find("events");
  if (events == j.end() || !events->is_array()) return refuse("the body needs \"events\", an array");
  if (events->empty()) return refuse("\"events\" is empty");
  if (events->size() > limits.maxEvents)
    return refuse("a batch holds at most " + std::to_string(limits.maxEvents) + " events");
  std::set<std::string> seen;
  for (size_t i = 0; i < events->size(); ++i) {
    std::string error;
    std::optional<Event> e = readEvent((*events)[i], i, error);
    if (!e) return refuse(error);
    // An id already in `seen` has its event in `check.events`, so the search below finds one and
    // its result can be dereferenced.
    if (!seen.insert(e->id).second) {
      // The same event twice is harmless; one id with two bodies is not.
      const auto same = std::find_if(check.events.begin(), check.events.end(), [&](const Event& o) { return o.id == e->id; });
      if (!(*same == *e)) return refuse("event " + std::to_string(i) + " reuses the id of an earlier, different event", 409);
      continue;
    }
    check.events.push_back(std::move(*e));
  }
  return check;
}

bool keyMatches(const std::string& presented, const std::string& expected) {
  // Digests of equal length, compared without an early exit: neither the key's length nor how
  // much of it a guess got right shows in the time taken.
  const auto a = digest(presented), b = digest(expected);
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The scheme is matched without regard to case: "bearer abc" gives "abc". The scheme with nothing
// after its space gives no key.
std::optional<std::string> bearerKey(const std::string& authorization) {
  const std::string scheme = "Bearer ";
  if (authorization.size() <= scheme.size()) return std::nullopt;
  for (size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(authorization[i])) != std::tolower(static_cast<unsigned char>(scheme[i])))
      return std::nullopt;
  return authorization.substr(scheme.size());
}

// Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
// unsigned, they fail the second.
bool validIngestKey(const std::string& key) {
  if (key.empty() || key.size() > 512) return false;
  for (char c : key)
    if (c <= ' ' || c >= 0x7f) return false;
  return true;
}

// Bad UTF-8 is replaced rather than thrown on, which matters because a field name cut at 40 bytes
// can end inside a character.
std::string errorJson(const std::string& text) {
  return nlohmann::json{{"error", text}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace collector
