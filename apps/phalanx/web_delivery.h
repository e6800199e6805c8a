// Delivery of the event log from the page: the same batches, acknowledgements, dead letters and
// backoff as the desktop (ui::DeliveryCore), sent with the browser's fetch (keepalive), which never
// blocks a frame. The page's settings.json names the collector; at pagehide the page sends by
// beacon the batch under way, or else what the log still holds (web/pre.js). The acknowledged ids
// live beside the log in the page's storage.
#pragma once

#include <memory>
#include <string>

#include "ui/event_delivery.h"

namespace phalanx_app {

class WebDelivery {
 public:
  // `settings` must deliver (AnalyticsSettings::delivers).
  WebDelivery(const std::string& logPath, const ui::AnalyticsSettings& settings);
  // Called every frame: looks at the log now and then, starts a request when a batch is due, and
  // takes the answer of the one under way.
  void tick();
  // A new event is in the log: look at once.
  void notify() { lookAt_ = {}; }
  // The page is going away: the batch for its beacon is the one under way, or else the next one
  // due, sent without waiting to fill.
  void leave();

 private:
  std::string url() const;
  void keepBeacon(const ui::OutboxBatch& batch);

  ui::DeliveryCore core_;
  ui::AnalyticsEndpoint endpoint_;
  std::string key_;
  bool compacted_ = false;  // what an earlier visit delivered is dropped on the first look
  bool waiting_ = false;    // a request is under way
  ui::OutboxBatch sent_;
  std::chrono::steady_clock::time_point lookAt_{};
};

}  // namespace phalanx_app
