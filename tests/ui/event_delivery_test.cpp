// Delivery of the event log with a scripted collector: batches and their limits, durable
// acknowledgements, compaction under writers, the dead-letter file, backoff, and a frame that
// never waits for the network.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_folder.h"
#include "ui/event_delivery.h"
#include "ui/event_log.h"
#include "ui/event_log_analytics.h"
#include "ui/event_outbox.h"

namespace ui_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::HttpResponse;
using platform::ProgressionStatus;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Answers from a script, then like a collector that holds everything; records what it got.
class ScriptedCollector : public platform::HttpTransport {
 public:
  struct Shared {
    std::mutex mutex;
    std::deque<HttpResponse> script;  // a status of -1 means: answer 200 with the batch's ids
    std::vector<nlohmann::json> bodies;
    std::vector<std::string> keys, paths;
    std::vector<std::chrono::steady_clock::time_point> times;  // when each request came
    bool hold = false;  // blocks every request until released
    std::condition_variable released;
  };
  explicit ScriptedCollector(std::shared_ptr<Shared> shared) : s_(std::move(shared)) {}

  HttpResponse postJson(const std::string& origin, const std::string& path, const std::string& key,
                        const std::string& body) override {
    std::unique_lock<std::mutex> lock(s_->mutex);
    s_->released.wait(lock, [&] { return !s_->hold; });
    s_->bodies.push_back(nlohmann::json::parse(body));
    s_->keys.push_back(key);
    s_->paths.push_back(origin + path);
    s_->times.push_back(std::chrono::steady_clock::now());
    HttpResponse r{-1, "", "", ""};
    if (!s_->script.empty()) {
      r = s_->script.front();
      s_->script.pop_front();
    }
    if (r.status != -1) return r;
    nlohmann::json ids = nlohmann::json::array();
    for (const auto& e : s_->bodies.back()["events"]) ids.push_back(e["id"]);
    return {200, nlohmann::json{{"accepted", ids}}.dump(), "", ""};
  }

 private:
  std::shared_ptr<Shared> s_;
};

constexpr ui::DeliveryTiming kFast{20ms, 5ms, 40ms, 10ms};

class Delivery : public ::testing::Test {
 protected:
  void SetUp() override {
    log = temp.file("phalanx/events.log");
    shared = std::make_shared<ScriptedCollector::Shared>();
  }

  std::unique_ptr<ui::EventDelivery> deliver(ui::DeliveryTiming timing = kFast) {
    return std::make_unique<ui::EventDelivery>(log, ui::AnalyticsSettings{"http://127.0.0.1:9/base", "the-key"},
                                               std::make_unique<ScriptedCollector>(shared), timing);
  }
  void report(int count, const std::string& text = "Level: 0") {
    ui::EventLogAnalytics writer(log);
    for (int i = 0; i < count; ++i) writer.sendProgressionEvent(ProgressionStatus::Complete, text);
  }
  std::vector<size_t> batchSizes() {
    std::lock_guard<std::mutex> lock(shared->mutex);
    std::vector<size_t> sizes;
    for (const auto& b : shared->bodies) sizes.push_back(b["events"].size());
    return sizes;
  }

  testing_support::TempFolder temp{"phalanx-delivery"};
  std::string log;
  std::shared_ptr<ScriptedCollector::Shared> shared;
};

TEST_F(Delivery, SendsBatchesOfAtMostAHundredEventsAndCompactsTheLog) {
  report(250);
  auto delivery = deliver();
  ASSERT_TRUE(delivery->drain(10s));
  delivery.reset();  // the compaction under way ends with the thread
  EXPECT_EQ(batchSizes(), (std::vector<size_t>{100, 100, 50}));
  std::set<std::string> ids;
  for (const auto& b : shared->bodies)
    for (const auto& e : b["events"]) {
      ids.insert(e["id"].get<std::string>());
      EXPECT_EQ(e.size(), 4u) << "each event is the log's own object: id, status, text, time";
      EXPECT_EQ(e["status"], "Complete");
    }
  EXPECT_EQ(ids.size(), 250u) << "no event sent twice";
  EXPECT_EQ(shared->keys.front(), "the-key");
  EXPECT_EQ(shared->paths.front(), "http://127.0.0.1:9/base/v1/events");
  EXPECT_EQ(slurp(log), "") << "delivered events leave the log";
  EXPECT_EQ(slurp(log + ".acked"), "");
}

TEST_F(Delivery, KeepsABatchUnderSixtyFourKilobytes) {
  report(30, "Level: " + std::string(4000, 'x'));
  ui::EventOutbox outbox(log);
  outbox.refresh();
  const ui::OutboxBatch batch = outbox.nextBatch();
  EXPECT_LE(batch.body.size(), ui::EventOutbox::kMaxBatchBytes);
  EXPECT_GT(batch.body.size(), ui::EventOutbox::kMaxBatchBytes - 4200) << "as full as the limit lets it be";
  EXPECT_EQ(nlohmann::json::parse(batch.body)["events"].size(), batch.events.size());
}

TEST_F(Delivery, ALoneEventWaitsForCompanyAtMostTheBatchDelay) {
  // The rule on a clock of the test's own: a batch is due the delay after its first event was seen,
  // and what is logged meanwhile goes with it.
  using Step = ui::DeliveryCore::Step;
  ui::DeliveryCore core(log, "http://127.0.0.1:9", {300ms, 5ms, 40ms, 10ms});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(core.next(start, false).kind, Step::idle) << "nothing logged yet";
  report(1, "Level: 0");
  Step step = core.next(start, false);
  EXPECT_EQ(step.kind, Step::wait);
  EXPECT_EQ(step.until, start + 300ms);
  report(1, "Level: 1");
  step = core.next(start + 100ms, false);
  EXPECT_EQ(step.kind, Step::wait);
  EXPECT_EQ(step.until, start + 300ms) << "the first event's wait, not the second's";
  EXPECT_EQ(core.next(start + 100ms, true).kind, Step::send) << "hurried, it goes at once";
  step = core.next(start + 300ms, false);
  ASSERT_EQ(step.kind, Step::send);
  EXPECT_EQ(step.batch.events.size(), 2u) << "the second event joined the first one's batch";
}

TEST_F(Delivery, TheThreadHoldsALoneEventForTheBatchDelay) {
  ui::EventLogAnalytics writer(log);
  writer.initialize();  // the log's folder, where the thread takes its sender lock
  auto delivery = deliver({300ms, 5ms, 40ms, 10ms});
  // Once it holds the lock the thread has started, so the event is new to it, not left over from
  // an earlier run (which would go at once). The waits here only keep a stuck thread from hanging.
  const auto giveUp = std::chrono::steady_clock::now() + 30s;
  while (!fs::exists(log + ".sender") && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(5ms);
  writer.sendProgressionEvent(ProgressionStatus::Complete, "Level: 0");
  const auto logged = std::chrono::steady_clock::now();
  delivery->notify();
  while (batchSizes().empty() && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(5ms);
  std::lock_guard<std::mutex> lock(shared->mutex);
  ASSERT_EQ(shared->times.size(), 1u);
  // Only a lower bound: a busy machine makes the batch later, never sooner.
  EXPECT_GE(shared->times[0] - logged, 250ms) << "sent before its wait for company was over";
}

TEST_F(Delivery, RetriesWhatIsNotAcknowledgedAndNeverResendsWhatIs) {
  report(3);
  shared->script = {{0, "", "Connection refused", ""}, {503, "{\"error\": \"down\"}", "", ""}, {429, "", "", ""},
                    {408, "", "", ""}, {200, "not json", "", ""},
                    // holds only the first two: the third is sent again
                    {-2, "", "", ""}};
  {
    ui::EventOutbox outbox(log);
    outbox.refresh();
    const std::vector<std::string> ids = outbox.nextBatch().ids();
    shared->script.back() = {200, nlohmann::json{{"accepted", {ids[0], ids[1], "not-ours-1"}}}.dump(), "", ""};
  }
  auto delivery = deliver();
  ASSERT_TRUE(delivery->drain(10s));
  EXPECT_EQ(batchSizes(), (std::vector<size_t>{3, 3, 3, 3, 3, 3, 1}));
  EXPECT_EQ(shared->bodies[6]["events"][0], shared->bodies[0]["events"][2]);
}

TEST_F(Delivery, SendsAgainNoSoonerThanA503sRetryAfterAsks) {
  report(1);
  shared->script = {{503, "{\"error\": \"busy\"}", "", "1"}};
  auto delivery = deliver({20ms, 5ms, 5s, 10ms});  // unheeded, the answer would be retried 5 ms later
  ASSERT_TRUE(delivery->drain(30s));
  std::lock_guard<std::mutex> lock(shared->mutex);
  ASSERT_EQ(shared->times.size(), 2u);
  EXPECT_GE(shared->times[1] - shared->times[0], 1s) << "sent again before the collector asked";
}

TEST_F(Delivery, AcknowledgedIdsSurviveACrashBeforeCompaction) {
  report(4);
  ui::EventOutbox outbox(log);
  outbox.refresh();
  const std::vector<std::string> ids = outbox.nextBatch().ids();
  ASSERT_TRUE(outbox.recordAcknowledged({ids[0], ids[1]}));
  // A kill in the middle of noting the next acknowledgement leaves part of an id on its last line.
  std::ofstream(log + ".acked", std::ios::app) << ids[2].substr(0, ids[2].size() - 1);
  ui::EventOutbox after(log);
  after.refresh();
  ASSERT_EQ(after.unsettled().size(), 2u);
  EXPECT_EQ(after.unsettled()[0].id, ids[2]) << "a cut line acknowledges nothing";
  EXPECT_EQ(after.unsettled()[1].id, ids[3]);
  ASSERT_TRUE(after.recordAcknowledged({ids[2]}));
  EXPECT_EQ(ui::readAcknowledgedIds(log + ".acked"), (std::set<std::string>{ids[0], ids[1], ids[2]}));
}

TEST_F(Delivery, SetsAsideWhatTheCollectorRefusesForGood) {
  report(2);
  shared->script = {{400, "{\"error\": \"event 0: \\\"time\\\" is wrong\"}", "", ""}};
  auto delivery = deliver();
  ASSERT_TRUE(delivery->drain(10s));
  EXPECT_EQ(batchSizes(), std::vector<size_t>{2}) << "refused once, not retried";
  const ui::EventLogContents dead = ui::readEventLog(log + ".dead");
  EXPECT_EQ(dead.events.size(), 2u) << "kept, not lost";
  EXPECT_EQ(slurp(log), "");
  report(1);
  delivery->notify();
  ASSERT_TRUE(delivery->drain(10s));
  EXPECT_EQ(batchSizes(), (std::vector<size_t>{2, 1})) << "later events still go";
}

TEST_F(Delivery, AFrameNeverWaitsForTheNetwork) {
  shared->hold = true;  // a collector that does not answer
  ui::DeliveringAnalytics client(log, {"http://127.0.0.1:9", "k"}, std::make_unique<ScriptedCollector>(shared));
  ASSERT_TRUE(client.delivers());
  // A send that waited for an answer would wait for ever: a watchdog lets the collector go after a
  // minute, and says it had to.
  bool sendsReturned = false, watchdogReleased = false;  // guarded by shared->mutex
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (shared->released.wait_for(lock, 60s, [&] { return sendsReturned; })) return;
    watchdogReleased = true;
    shared->hold = false;
    shared->released.notify_all();
  });
  for (int i = 0; i < 3; ++i) client.sendProgressionEvent(ProgressionStatus::Complete, "Level: " + std::to_string(i));
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    sendsReturned = true;
  }
  shared->released.notify_all();
  watchdog.join();
  EXPECT_FALSE(watchdogReleased) << "a send waited for the collector's answer";
  EXPECT_FALSE(client.drain(200ms)) << "nothing is acknowledged while the collector is silent";
  EXPECT_EQ(ui::readEventLog(log).events.size(), 3u) << "the events wait in the log";
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->hold = false;
  }
  shared->released.notify_all();
  EXPECT_TRUE(client.drain(10s));
}

TEST_F(Delivery, AWriterKeptOpenAcrossCompactionLosesNothing) {
  ui::EventLogAnalytics writer(log);
  writer.sendProgressionEvent(ProgressionStatus::Complete, "Level: 0");
  ui::EventOutbox outbox(log);
  outbox.refresh();
  ASSERT_TRUE(outbox.recordAcknowledged(outbox.nextBatch().ids()));
  ASSERT_TRUE(outbox.compact());
  EXPECT_EQ(slurp(log), "");
  // The writer's open file was replaced; its next event must land in the log that is delivered.
  writer.sendProgressionEvent(ProgressionStatus::Complete, "Level: 1");
  outbox.refresh();
  ASSERT_EQ(outbox.unsettled().size(), 1u);
  EXPECT_EQ(outbox.unsettled()[0].text, "Level: 1");
}

TEST(DeliveryRules, JudgesTheCollectorsAnswers) {
  struct Case {
    int status;
    std::string body;
    ui::DeliveryVerdict verdict;
  };
  const Case cases[] = {
      {200, R"({"accepted": ["a-1", "a-2"]})", ui::DeliveryVerdict::delivered},
      {200, "{}", ui::DeliveryVerdict::retry},
      {200, "", ui::DeliveryVerdict::retry},
      {0, "", ui::DeliveryVerdict::retry},
      {500, "", ui::DeliveryVerdict::retry},
      {503, "", ui::DeliveryVerdict::retry},
      {408, "", ui::DeliveryVerdict::retry},
      {429, "", ui::DeliveryVerdict::retry},
      {302, "", ui::DeliveryVerdict::retry},
      {400, "", ui::DeliveryVerdict::refused},
      {401, "", ui::DeliveryVerdict::refused},
      {409, "", ui::DeliveryVerdict::refused},
      {413, "", ui::DeliveryVerdict::refused},
  };
  for (const Case& c : cases) {
    std::vector<std::string> acknowledged;
    EXPECT_EQ(ui::judgeResponse({c.status, c.body, "", ""}, acknowledged), c.verdict) << c.status << " " << c.body;
    if (c.verdict == ui::DeliveryVerdict::delivered) {
      EXPECT_EQ(acknowledged, (std::vector<std::string>{"a-1", "a-2"}));
    }
  }
}

TEST(DeliveryRules, BacksOffFromOneSecondToFiveMinutesWithJitter) {
  const ui::DeliveryTiming timing;
  std::mt19937_64 random(7);
  std::set<long long> firstWaits;
  for (int failures = 1; failures <= 20; ++failures) {
    const long long ceiling = std::min(1000LL << std::min(failures - 1, 20), 300000LL);
    std::set<long long> seen;
    for (int draw = 0; draw < 50; ++draw) {
      const long long ms = ui::backoffDelay(failures, timing, random).count();
      EXPECT_GE(ms, std::max(1000LL, ceiling / 2)) << failures;
      EXPECT_LE(ms, ceiling) << failures;
      seen.insert(ms);
    }
    if (failures >= 3) {
      EXPECT_GT(seen.size(), 10u) << "clients spread out after " << failures << " failures";
    }
  }
  EXPECT_EQ(ui::backoffDelay(1, timing, random).count(), 1000);
  EXPECT_LE(ui::backoffDelay(1000, timing, random).count(), 300000);
}

}  // namespace
}  // namespace ui_test
