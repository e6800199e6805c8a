/*
 * Forwards to the current engine, which holds the client; setAnalytics gives up the caller's
 * ownership.
 */
#include "platform/analytics.h"

#include "platform/engine.h"

namespace platform {

AnalyticsClient& analytics() { return Engine::current().analytics(); }

void setAnalytics(std::unique_ptr<AnalyticsClient> client) { Engine::current().setAnalytics(std::move(client)); }

}  // namespace platform
