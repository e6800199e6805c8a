// The event log in the browser: the page keeps the log's folder in the browser's persistent
// storage (web/pre.js mounts it before the game starts); this client writes through the game's
// own log and then has the page save the folder, so an event survives the tab being closed.
#pragma once

#include <memory>

#include "platform/analytics.h"

namespace phalanx_app {

class SavedAnalytics : public platform::AnalyticsClient {
 public:
  explicit SavedAnalytics(std::unique_ptr<platform::AnalyticsClient> log) : log_(std::move(log)) {}
  void initialize() override;
  void sendProgressionEvent(platform::ProgressionStatus status, const std::string& text) override;
  std::vector<platform::ProgressionEvent> sentEvents() const override { return log_->sentEvents(); }

 private:
  std::unique_ptr<platform::AnalyticsClient> log_;
};

// Makes the game's event log, saved as above, the process's client.
void useSavedEventLog();

// Has the page copy its storage folders to the browser's database.
void saveStorage();

}  // namespace phalanx_app
