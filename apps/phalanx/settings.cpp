#include "settings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "ui/event_log_analytics.h"

namespace phalanx_app {

namespace fs = std::filesystem;

std::string defaultSettingsPath() {
  const std::string log = ui::defaultEventLogPath();
  if (log.empty()) return {};
  return (fs::path(log).parent_path() / "preferences.json").string();
}

bool loadSettings(const std::string& path, Settings& out) {
  if (path.empty()) return false;
  std::ifstream in(path);
  if (!in) return false;
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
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
  if (ec) return false;
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << nlohmann::json{{"muted", settings.muted}}.dump() << "\n";
    if (!out.flush()) return false;
  }
  fs::rename(temporary, path, ec);
  return !ec;
}

}  // namespace phalanx_app
