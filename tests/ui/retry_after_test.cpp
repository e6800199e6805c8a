// A collector's Retry-After: both of its forms read, anything else left to the usual back-off,
// and the wait it asks for held within the back-off's bounds.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>

#include "ui/event_delivery.h"
#include "ui/retry_after.h"

namespace ui_test {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// 2026-12-24 15:00:00 UTC, a Thursday.
const std::chrono::system_clock::time_point kNow = std::chrono::sys_days(std::chrono::year(2026) / 12 / 24) + 15h;

TEST(RetryAfter, ReadsSecondsAndEachFormOfDate) {
  struct Case {
    const char* value;
    std::optional<milliseconds> wait;
  };
  const Case cases[] = {
      {"120", 120s},
      {" 7\t", 7s},
      {"0", 0s},
      {"99999999999999999999", 999999999s},  // far too long to hold: the most it can say
      {"Thu, 24 Dec 2026 15:00:30 GMT", 30s},
      {"Thursday, 24-Dec-26 15:01:00 GMT", 60s},
      {"Thu Dec 24 15:00:05 2026", 5s},
      {"Fri, 25 Dec 2026 15:00:00 GMT", 24h},
      {"Thu, 24 Dec 2026 14:59:00 GMT", 0s},  // gone by: no wait asked
      {"", std::nullopt},
      {"soon", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"12 s", std::nullopt},
      {"Thu, 32 Dec 2026 15:00:00 GMT", std::nullopt},
      {"Thu, 24 Dec 2026 25:00:00 GMT", std::nullopt},
      {"Thu, 24 Dec 2026 15:00:00 UTC", std::nullopt},
      {"Thu, 24 Dex 2026 15:00:00 GMT", std::nullopt},
      {"Thu 24 Dec 2026 15:00:00 GMT", std::nullopt},
      {"Thu, 24 Dec 26 15:00:00 GMT", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::retryAfterDelay(c.value, kNow), c.wait) << '"' << c.value << '"';
}

TEST(RetryAfter, A429Or503WaitsAsAskedWithinTheBackoffsBounds) {
  const ui::DeliveryTiming timing;  // 1 s to 5 min
  struct Case {
    int status;
    const char* retryAfter;
    int failures;
    std::optional<milliseconds> wait;  // nothing: the usual back-off
  };
  const Case cases[] = {
      {503, "7", 6, 7s},  // rather than the sixth back-off's 16 to 32 s
      {429, "7", 1, 7s},
      {503, "Thu, 24 Dec 2026 15:00:30 GMT", 1, 30s},
      {503, "3600", 1, 5min},  // no longer than the longest back-off
      {429, "0", 1, 1s},       // no sooner than the first
      {503, "soon", 6, std::nullopt},
      {503, "", 6, std::nullopt},
      {500, "7", 6, std::nullopt},  // only a 429 or a 503 says when to come back
      {0, "7", 6, std::nullopt},
  };
  for (const Case& c : cases) {
    std::mt19937_64 random(1), same(1);
    const milliseconds wait = ui::retryDelay({c.status, "", "", c.retryAfter}, c.failures, timing, random, kNow);
    EXPECT_EQ(wait, c.wait.value_or(ui::backoffDelay(c.failures, timing, same))) << c.status << " " << c.retryAfter;
  }
}

}  // namespace
}  // namespace ui_test
