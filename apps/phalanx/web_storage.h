// The event log in the browser: the page keeps the log's folder in the browser's persistent
// storage (web/pre.js mounts it before the game starts); this client writes through the game's
// own log and then has the page save the folder, so an event survives the tab being closed. When
// the page's settings.json names a collector, the log is delivered to it (web_delivery.h).
#pragma once

#include <memory>

#include "platform/analytics.h"
#include "web_delivery.h"

namespace phalanx_app {

class SavedAnalytics : public platform::AnalyticsClient {
 public:
  SavedAnalytics(std::unique_ptr<platform::AnalyticsClient> log, std::unique_ptr<WebDelivery> delivery)
      : log_(std::move(log)), delivery_(std::move(delivery)) {}
  void initialize() override;
  void sendProgressionEvent(platform::ProgressionStatus status, const std::string& text) override;
  std::vector<platform::ProgressionEvent> sentEvents() const override { return log_->sentEvents(); }
  // The delivery's share of a frame; nothing without a collector.
  void tick() {
    if (delivery_) delivery_->tick();
  }
  // The page is going away (pagehide): what waits to be sent goes with its beacon.
  void leavePage() {
    if (delivery_) delivery_->leave();
  }

 private:
  std::unique_ptr<platform::AnalyticsClient> log_;
  std::unique_ptr<WebDelivery> delivery_;
};

// Makes the game's event log, saved as above and delivered by the page's settings, the process's
// client; returns it for its per-frame tick (it lives as long as the page).
SavedAnalytics& useSavedEventLog();
// Has the page copy its storage folders to the browser's database now (after the player's
// preferences changed).
void saveStorage();

}  // namespace phalanx_app
