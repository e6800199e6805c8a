/*
 * Keeps the player's settings as a JSON object in a file beside the event log. An empty path
 * stands for no place to keep them, and both loading and saving then return false without touching
 * the disk.
 */
#include "settings.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/json_input.h"
#include "ui/event_log_analytics.h"

namespace phalanx_app {

namespace fs = std::filesystem;

namespace {
// Far more than the few settings there are; anything larger is not ours.
constexpr size_t kMaxSettingsBytes = 64 * 1024;
}  // namespace

std::string defaultSettingsPath() {
  const std::string log = ui::defaultEventLogPath();
  if (log.empty()) return {};
  return (fs::path(log).parent_path() / "preferences.json").string();
}

bool loadSettings(const std::string& path, Settings& out) {
  if (path.empty()) return false;
  std::string text, reason;
  if (!platform::readTextFile(path, kMaxSettingsBytes, text, reason)) return false;
  // With exceptions turned off, malformed text gives a discarded value, which the next line tests.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return false;
  const auto muted = doc.find("muted");
  if (muted == doc.end() || !muted->is_boolean()) return false;
  out.muted = muted->get<bool>();
  return true;
}

bool saveSettings(const std::string& path, const Settings& settings) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  // Only ec tells of failure: create_directories also returns false when the folder already
  // exists.
  if (ec) return false;
  std::string reason;
  return platform::writeFileReplacing(path, nlohmann::json{{"muted", settings.muted}}.dump() + "\n", reason);
}

}  // namespace phalanx_app
