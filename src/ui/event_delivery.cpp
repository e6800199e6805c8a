/*
 * Sends logged progress events to the collector from a background thread. DeliveringAnalytics
 * appends an event to the log and then wakes EventDelivery, whose thread takes the sender lock,
 * asks DeliveryCore::next whether to wait or send, and hands each HTTP answer to
 * DeliveryCore::answered. The core and its outbox are used by that thread alone; it shares only
 * stopping_, notified_ and hurry_ with callers, under mutex_. Events leave the log once they are
 * acknowledged or set aside, and that is what drain watches for.
 */
#include "ui/event_delivery.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

#include "ui/retry_after.h"

namespace ui {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kIdlePoll{2000};
constexpr milliseconds kDrainPoll{50};
constexpr size_t kQuotedErrorChars = 200;

// The collector's own word on a refusal, made safe to print on one line.
std::string refusalReason(const platform::HttpResponse& response) {
  std::string reason;
  const nlohmann::json j = nlohmann::json::parse(response.body, nullptr, false);
  if (j.is_object() && j.contains("error") && j["error"].is_string()) reason = j["error"].get<std::string>();
  std::string clean;
  for (char c : reason.substr(0, kQuotedErrorChars)) clean += (c >= ' ' && c != 0x7f) ? c : ' ';
  return "HTTP " + std::to_string(response.status) + (clean.empty() ? "" : ": " + clean);
}

}  // namespace

DeliveryVerdict judgeResponse(const platform::HttpResponse& response, std::vector<std::string>& acknowledged) {
  acknowledged.clear();
  const int s = response.status;
  if (s == 200) {
    const nlohmann::json j = nlohmann::json::parse(response.body, nullptr, false);
    // A 200 without a readable "accepted" list proves nothing was stored, so the events are kept
    // and sent again.
    if (!j.is_object() || !j.contains("accepted") || !j["accepted"].is_array()) return DeliveryVerdict::retry;
    for (const auto& id : j["accepted"])
      if (id.is_string()) acknowledged.push_back(id.get<std::string>());
    return DeliveryVerdict::delivered;
  }
  // Timeouts (408) and rate limits (429) pass with time, but other 4xx answers would come back the
  // same for the same batch. Everything else, including status 0 for no answer, is retried.
  if (s >= 400 && s < 500 && s != 408 && s != 429) return DeliveryVerdict::refused;
  return DeliveryVerdict::retry;
}

milliseconds backoffDelay(int failures, const DeliveryTiming& timing, std::mt19937_64& random) {
  milliseconds ceiling = timing.firstBackoff;
  // With a first backoff of 1 s and a last of 60 s, the fourth failure doubles three times to 8 s
  // and the pick falls between 4 and 8 s. Stopping at the limit also keeps the doubling from
  // overflowing after many failures.
  for (int i = 1; i < failures && ceiling < timing.lastBackoff; ++i) ceiling *= 2;
  ceiling = std::min(ceiling, timing.lastBackoff);
  const milliseconds floor = std::max(timing.firstBackoff, ceiling / 2);
  if (floor >= ceiling) return ceiling;
  std::uniform_int_distribution<long long> pick(floor.count(), ceiling.count());
  return milliseconds(pick(random));
}

milliseconds retryDelay(const platform::HttpResponse& response, int failures, const DeliveryTiming& timing,
                        std::mt19937_64& random, std::chrono::system_clock::time_point now) {
  // The collector's own wait counts for these two statuses only, and within the backoff limits: a
  // request for 0 s still waits firstBackoff.
  if (response.status == 429 || response.status == 503)
    if (const std::optional<milliseconds> asked = retryAfterDelay(response.retryAfter, now))
      return std::clamp(*asked, timing.firstBackoff, timing.lastBackoff);
  return backoffDelay(failures, timing, random);
}

// startedAt_ is wall-clock time because it is compared with event times from the log, which may
// come from an earlier run; a steady clock could not be compared across runs.
DeliveryCore::DeliveryCore(const std::string& logPath, std::string origin, DeliveryTiming timing)
    : outbox_(logPath),
      origin_(std::move(origin)),
      timing_(timing),
      random_(std::random_device{}()),
      startedAt_(std::chrono::duration_cast<milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count()) {}

DeliveryCore::Step DeliveryCore::next(Clock::time_point now, bool hurry) {
  Step step;
  outbox_.refresh();
  const std::vector<LoggedEvent>& waiting = outbox_.unsettled();
  if (waiting.empty()) {
    firstSeen_.clear();
    return step;
  }
  // Logged before this sender started (left over from an earlier run): already overdue.
  for (const LoggedEvent& e : waiting) firstSeen_.emplace(e.id, e.time < startedAt_ ? now - timing_.batchDelay : now);
  // Forgets ids that are no longer waiting, so the map cannot outgrow the log. The others keep the
  // time they were first seen, since emplace does not overwrite, and so their batch delay is not
  // restarted.
  for (auto it = firstSeen_.begin(); it != firstSeen_.end();) {
    const bool gone = std::none_of(waiting.begin(), waiting.end(), [&](const LoggedEvent& e) { return e.id == it->first; });
    it = gone ? firstSeen_.erase(it) : std::next(it);
  }
  step.kind = Step::wait;
  // Checked before hurry, so a drain does not cut a backoff short.
  if (now < retryAt_) {
    step.until = retryAt_;
    return step;
  }
  step.batch = outbox_.nextBatch();
  // Once events are left over or the count limit is reached, waiting longer could not enlarge this
  // batch.
  const bool full =
      step.batch.events.size() < waiting.size() || step.batch.events.size() == EventOutbox::kMaxBatchEvents;
  // The delay runs from the first event in the batch: seen at 10 s with a delay of 5 s, it goes
  // out at 15 s at the latest, backoff aside. There must be at least one event in the batch here.
  step.until = firstSeen_[step.batch.events.front().id] + timing_.batchDelay;
  if (!full && !hurry && now < step.until) {
    step.batch = {};
    return step;
  }
  step.kind = Step::send;
  return step;
}

bool DeliveryCore::answered(const OutboxBatch& batch, const platform::HttpResponse& response) {
  std::vector<std::string> acknowledged;
  const DeliveryVerdict verdict = judgeResponse(response, acknowledged);
  bool settledSome = false;
  if (verdict == DeliveryVerdict::delivered) {
    // Only ids of this batch count; the answer may not speak for anything else.
    const std::vector<std::string> sent = batch.ids();
    std::vector<std::string> ours;
    for (const std::string& id : acknowledged)
      if (std::find(sent.begin(), sent.end(), id) != sent.end()) ours.push_back(id);
    // An answer that settles none of our ids falls through to the failure path; otherwise the same
    // batch would be posted again at once, without pause.
    settledSome = !ours.empty() && outbox_.recordAcknowledged(ours);
  } else if (verdict == DeliveryVerdict::refused) {
    std::fprintf(stderr, "phalanx: the collector refused %zu progress report(s) (%s); they are kept in %s\n",
                 batch.events.size(), refusalReason(response).c_str(), outbox_.files().dead.c_str());
    // Takes the refused batch out of the way, so it cannot hold up the events behind it.
    settledSome = outbox_.setAside(batch);
  }
  // Partial success is enough to reset the backoff; ids not acknowledged stay unsettled for a
  // later batch.
  if (settledSome) {
    if (failureReported_) std::fprintf(stderr, "phalanx: progress reports are delivered again\n");
    failures_ = 0;
    failureReported_ = false;
    retryAt_ = {};
    outbox_.compact();
    return true;
  }
  ++failures_;
  // Needs the system clock because Retry-After may give a calendar date instead of seconds.
  const milliseconds wait = retryDelay(response, failures_, timing_, random_, std::chrono::system_clock::now());
  // Read anew after the request, so the time a slow post took is not deducted from the wait.
  retryAt_ = Clock::now() + wait;
  // One message per spell of failures; the flag is cleared when something is settled again.
  if (!failureReported_) {
    const std::string why = response.status == 0 ? response.error : refusalReason(response);
    std::fprintf(stderr, "phalanx: cannot deliver progress reports to %s (%s); trying again, first in %.1f s\n",
                 origin_.c_str(), why.c_str(), static_cast<double>(wait.count()) / 1000.0);
    failureReported_ = true;
  }
  return false;
}

EventDelivery::EventDelivery(std::string logPath, AnalyticsSettings settings,
                             std::unique_ptr<platform::HttpTransport> transport, DeliveryTiming timing)
    : logPath_(std::move(logPath)), settings_(std::move(settings)), transport_(std::move(transport)), timing_(timing) {
  std::string problem;
  // Without a valid URL, a transport or a log path no thread starts, and drain then reports just
  // whether the log is empty. The thread must start after endpoint_ is filled, since run reads it.
  if (!parseAnalyticsEndpoint(settings_.url, endpoint_, problem) || !transport_ || logPath_.empty()) return;
  thread_ = std::thread([this] { run(); });
}

EventDelivery::~EventDelivery() {
  {
    // Changed under the mutex so the worker cannot miss it between testing its condition and
    // falling asleep.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Waits for a request in progress to end; events not yet settled remain in the log.
  if (thread_.joinable()) thread_.join();
}

void EventDelivery::notify() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    notified_ = true;
  }
  wake_.notify_all();
}

bool EventDelivery::drain(milliseconds timeout) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stays set after the drain, so later events skip the batch delay as well.
    hurry_ = true;
    notified_ = true;
  }
  wake_.notify_all();
  const Clock::time_point end = Clock::now() + timeout;
  for (;;) {
    // Settled and compacted away: the log is empty.
    if (readEventLog(logPath_).events.empty()) return true;
    // The log is read before the time is checked, so even a zero timeout can succeed.
    if (!thread_.joinable() || Clock::now() >= end) return false;
    std::this_thread::sleep_for(kDrainPoll);
  }
}

bool EventDelivery::sleepUntil(Clock::time_point until) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A notify that arrived during a request is still pending here and ends the wait at once;
  // clearing it below uses it up.
  wake_.wait_until(lock, until, [this] { return stopping_ || notified_; });
  notified_ = false;
  return !stopping_;
}

void EventDelivery::run() {
  DeliveryCore core(logPath_, endpoint_.origin(), timing_);
  std::unique_ptr<FileLock> sender;
  for (;;) {
    if (!sender || !sender->held()) {
      // One sender per log: another game delivering it now is left to it until it ends.
      sender = std::make_unique<FileLock>(core.outbox().files().sender, FileLock::exclusive, false);
      if (!sender->held()) {
        if (!sleepUntil(Clock::now() + timing_.senderPoll)) return;
        continue;
      }
      core.outbox().compact();  // what an earlier run had delivered when it ended
    }
    bool hurry;
    {
      // Copied so that file and network work run without the mutex, and notify on the game's
      // thread is not held up by them.
      std::lock_guard<std::mutex> lock(mutex_);
      hurry = hurry_;
    }
    const DeliveryCore::Step step = core.next(Clock::now(), hurry);
    if (step.kind != DeliveryCore::Step::send) {
      // Another game may append to a shared log without telling this one: look again now and then.
      if (!sleepUntil(step.kind == DeliveryCore::Step::idle ? Clock::now() + kIdlePoll : step.until)) return;
      continue;
    }
    // No pause is needed after this: next decides on the following pass whether to send more or
    // wait out retryAt_.
    core.answered(step.batch, transport_->postJson(endpoint_.origin(), endpoint_.eventsPath, settings_.key, step.batch.body));
  }
}

DeliveringAnalytics::DeliveringAnalytics(const std::string& logPath, const AnalyticsSettings& settings,
                                         std::unique_ptr<platform::HttpTransport> transport)
    : log_(logPath) {
  if (settings.delivers() && transport && !logPath.empty())
    delivery_ = std::make_unique<EventDelivery>(logPath, settings, std::move(transport));
}

void DeliveringAnalytics::sendProgressionEvent(platform::ProgressionStatus status, const std::string& text) {
  // The log comes first, so the woken thread finds the event there and a failed delivery does not
  // lose it.
  log_.sendProgressionEvent(status, text);
  if (delivery_) delivery_->notify();
}

bool DeliveringAnalytics::drain(milliseconds timeout) { return !delivery_ || delivery_->drain(timeout); }

void useDeliveredEventLog(std::unique_ptr<platform::HttpTransport> transport) {
  AnalyticsSettings settings;
  // Without a transport nothing could be sent, so the settings are not read and no complaint about
  // them is printed.
  if (transport) {
    std::string problem;
    settings = loadAnalyticsSettings(problem);
    if (!problem.empty()) std::fprintf(stderr, "phalanx: %s\n", problem.c_str());
  }
  const std::string path = defaultEventLogPath();
  if (path.empty())
    std::fprintf(stderr, "phalanx: neither XDG_DATA_HOME nor HOME names an absolute folder, so progress events are "
                 "kept in memory only\n");
  platform::setAnalytics(std::make_unique<DeliveringAnalytics>(path, settings, std::move(transport)));
}

}  // namespace ui
