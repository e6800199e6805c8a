// Delivery of the event log to the collector, on a thread of its own so that no frame ever waits
// for the network. The thread is owned here: made by the constructor, stopped and joined by the
// destructor.
//
// At-least-once: a batch counts as delivered only when the collector answers 200 with its ids;
// those are then noted durably (EventOutbox) and never sent again. A crash before that sends the
// batch again, and the collector keeps one copy per id. Failures back off exponentially with
// jitter from 1 s to 5 min, or wait as long as a 429's or 503's Retry-After asks (within the same
// bounds); a 4xx other than 408 and 429 is reported once and its events are set aside in the
// dead-letter file.
#pragma once

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "platform/analytics.h"
#include "platform/http.h"
#include "ui/analytics_settings.h"
#include "ui/event_log_analytics.h"
#include "ui/event_outbox.h"

namespace ui {

struct DeliveryTiming {
  std::chrono::milliseconds batchDelay{5000};     // an event waits at most this long for company
  std::chrono::milliseconds firstBackoff{1000};   // the wait after a first failure
  std::chrono::milliseconds lastBackoff{300000};  // the longest wait between tries
  std::chrono::milliseconds senderPoll{1000};     // how often a process waits for another's sending to end
};

// What the collector's answer means for a batch.
enum class DeliveryVerdict { delivered, retry, refused };
// 200 with the ids it holds is delivered (the ids in `acknowledged`); no answer, 5xx, 408 and 429
// are retried; other statuses are refused for good.
DeliveryVerdict judgeResponse(const platform::HttpResponse& response, std::vector<std::string>& acknowledged);

// The wait before try number `failures` + 1 after `failures` failures in a row (1 or more):
// doubling from `first`, capped at `last`, each wait drawn from its upper half so that many
// clients do not knock together.
std::chrono::milliseconds backoffDelay(int failures, const DeliveryTiming& timing, std::mt19937_64& random);

// The wait before the next try after a failed `response`: what a 429's or 503's Retry-After asks,
// held within firstBackoff ... lastBackoff, else backoffDelay's.
std::chrono::milliseconds retryDelay(const platform::HttpResponse& response, int failures, const DeliveryTiming& timing,
                                     std::mt19937_64& random, std::chrono::system_clock::time_point now);

// What the one sender of a log does next, whatever carries its requests: the desktop's thread and
// the browser's frame tick both drive it. Not thread-safe: one caller at a time.
class DeliveryCore {
 public:
  using Clock = std::chrono::steady_clock;
  // `origin` names the collector in messages.
  DeliveryCore(const std::string& logPath, std::string origin, DeliveryTiming timing);

  struct Step {
    enum Kind { idle, wait, send } kind = idle;
    Clock::time_point until{};  // wait: nothing is due before then
    OutboxBatch batch;          // send: the request's events and body
  };
  // Reads the log again and says what to do: nothing waits (idle), the next batch is not due yet
  // (wait), or send `batch`. With `hurry` a batch goes without waiting to fill.
  Step next(Clock::time_point now, bool hurry);
  // The collector's answer to the batch of the last send step: acknowledged ids are noted and
  // compacted away, a refusal is set aside (and said once), a failure is retried after a backoff
  // (said once per run of failures). True when the batch's events (some of them) are settled.
  bool answered(const OutboxBatch& batch, const platform::HttpResponse& response);

  EventOutbox& outbox() { return outbox_; }

 private:
  EventOutbox outbox_;
  std::string origin_;
  DeliveryTiming timing_;
  std::mt19937_64 random_;
  int64_t startedAt_;  // wall clock, milliseconds since 1970, as the log's times
  // When this sender first saw each unsettled event: a lone event waits batchDelay for company.
  std::map<std::string, Clock::time_point> firstSeen_;
  int failures_ = 0;
  bool failureReported_ = false;
  Clock::time_point retryAt_{};
};

class EventDelivery {
 public:
  EventDelivery(std::string logPath, AnalyticsSettings settings, std::unique_ptr<platform::HttpTransport> transport,
                DeliveryTiming timing = {});
  // Stops the thread (a request under way ends with its timeout) and joins it. What is not yet
  // acknowledged stays in the log for the next run.
  ~EventDelivery();
  EventDelivery(const EventDelivery&) = delete;
  EventDelivery& operator=(const EventDelivery&) = delete;

  // A new event is in the log.
  void notify();
  // Sends what the log holds without waiting for a batch to fill, and waits until the log is
  // delivered and compacted (no event left in it) or `timeout` passed. True when it is.
  bool drain(std::chrono::milliseconds timeout);

 private:
  void run();
  // Waits until `until`, a notification or the stop; false once stopping.
  bool sleepUntil(std::chrono::steady_clock::time_point until);

  std::string logPath_;
  AnalyticsSettings settings_;
  AnalyticsEndpoint endpoint_;
  std::unique_ptr<platform::HttpTransport> transport_;
  DeliveryTiming timing_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool hurry_ = false;     // drain() asked: send without waiting for a batch to fill
  bool notified_ = false;  // an event arrived since the thread last looked
  std::thread thread_;
};

// The game's client when reports are delivered: each event goes to the durable log first, then
// the delivery thread is told. With settings that deliver nothing it is the plain log.
class DeliveringAnalytics : public platform::AnalyticsClient {
 public:
  DeliveringAnalytics(const std::string& logPath, const AnalyticsSettings& settings,
                      std::unique_ptr<platform::HttpTransport> transport);
  void initialize() override { log_.initialize(); }
  void sendProgressionEvent(platform::ProgressionStatus status, const std::string& text) override;
  std::vector<platform::ProgressionEvent> sentEvents() const override { return log_.sentEvents(); }

  bool delivers() const { return delivery_ != nullptr; }
  // See EventDelivery::drain; true at once when nothing is delivered.
  bool drain(std::chrono::milliseconds timeout);

 private:
  EventLogAnalytics log_;
  std::unique_ptr<EventDelivery> delivery_;
};

// Makes the game's client the event log on the default path, delivered through `transport` when
// the settings name an endpoint (a settings problem is reported on standard error, and then the log
// stays local). A null transport keeps the log local whatever the settings say.
void useDeliveredEventLog(std::unique_ptr<platform::HttpTransport> transport);

}  // namespace ui
