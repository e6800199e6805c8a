// The analytics client the game reports progress through. Each engine has its own
// (Engine::analytics()); it records events in memory (scenarios read them as $analytics) until a
// durable client replaces it (see the level flow).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class ProgressionStatus { Start, Complete, Fail };

struct ProgressionEvent {
  ProgressionStatus status = ProgressionStatus::Complete;
  std::string text;
};

class AnalyticsClient {
 public:
  virtual ~AnalyticsClient() = default;
  virtual void initialize() = 0;
  virtual void sendProgressionEvent(ProgressionStatus status, const std::string& text) = 0;
  // Events sent so far in this run, oldest first.
  virtual std::vector<ProgressionEvent> sentEvents() const = 0;
};

class RecordingAnalytics : public AnalyticsClient {
 public:
  void initialize() override { initialized = true; }
  void sendProgressionEvent(ProgressionStatus status, const std::string& text) override {
    events.push_back({status, text});
  }
  std::vector<ProgressionEvent> sentEvents() const override { return events; }
  bool initialized = false;
  std::vector<ProgressionEvent> events;
};

// The current engine's client (Engine::analytics()), and installing one there; nullptr puts a
// fresh RecordingAnalytics back. An engine must be running.
AnalyticsClient& analytics();
void setAnalytics(std::unique_ptr<AnalyticsClient> client);

}  // namespace platform
