#include "web_storage.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>

#include "ui/analytics_settings.h"
#include "ui/event_log_analytics.h"

// Asks the page to copy its storage folders to the browser's database (web/pre.js); the copy
// runs in the background, and the page folds requests made meanwhile into one more copy.
EM_JS(void, phalanx_save_storage, (), {
  if (Module.phalanxSaveStorage) Module.phalanxSaveStorage();
});

// The text of the page's settings.json, fetched before the game started (web/pre.js); empty when
// there was none.
EM_JS(int, phalanx_settings_size, (), { return lengthBytesUTF8(Module.phalanxSettings || "") + 1; });
EM_JS(void, phalanx_copy_settings, (char* out, int size), { stringToUTF8(Module.phalanxSettings || "", out, size); });

namespace phalanx_app {

void SavedAnalytics::initialize() {
  log_->initialize();
  phalanx_save_storage();
}

void SavedAnalytics::sendProgressionEvent(platform::ProgressionStatus status, const std::string& text) {
  log_->sendProgressionEvent(status, text);
  phalanx_save_storage();
  if (delivery_) delivery_->notify();
}

void saveStorage() { phalanx_save_storage(); }

SavedAnalytics& useSavedEventLog() {
  std::string text(static_cast<size_t>(phalanx_settings_size()), '\0');
  phalanx_copy_settings(text.data(), static_cast<int>(text.size()));
  text.resize(text.find('\0'));
  std::string problem;
  const ui::AnalyticsSettings settings = ui::resolveAnalyticsSettings(text, nullptr, nullptr, problem);
  if (!problem.empty()) std::fprintf(stderr, "phalanx: settings.json: %s\n", problem.c_str());
  const std::string path = ui::defaultEventLogPath();
  auto client = std::make_unique<SavedAnalytics>(
      std::make_unique<ui::EventLogAnalytics>(path),
      settings.delivers() ? std::make_unique<WebDelivery>(path, settings) : nullptr);
  SavedAnalytics& kept = *client;
  platform::setAnalytics(std::move(client));
  return kept;
}

}  // namespace phalanx_app
