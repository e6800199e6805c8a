#include "platform/analytics.h"

namespace platform {

namespace {
std::unique_ptr<AnalyticsClient>& client() {
  static std::unique_ptr<AnalyticsClient> c = std::make_unique<RecordingAnalytics>();
  return c;
}
}  // namespace

AnalyticsClient& analytics() { return *client(); }

void setAnalytics(std::unique_ptr<AnalyticsClient> c) {
  // Nobody may be left without a client: none means back to recording.
  client() = c ? std::move(c) : std::make_unique<RecordingAnalytics>();
}

}  // namespace platform
