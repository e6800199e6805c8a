// A collector's Retry-After on a 429 or 503: how long it asks the game to wait before sending
// again. Both of the header's forms are read: whole seconds ("120") and an HTTP date
// ("Wed, 24 Dec 2026 15:00:00 GMT", and the two older forms a server may still send).
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace ui {

// The wait `value` asks for as of `now`; nothing when it is empty or malformed (the caller then
// backs off as usual). A date already gone by asks for no wait at all.
std::optional<std::chrono::milliseconds> retryAfterDelay(const std::string& value,
                                                         std::chrono::system_clock::time_point now);

}  // namespace ui
