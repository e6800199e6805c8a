#include "web_storage.h"

#include <emscripten/emscripten.h>

#include "ui/event_log_analytics.h"

// Asks the page to copy its storage folders to the browser's database (web/pre.js); the copy
// runs in the background, and the page folds requests made meanwhile into one more copy.
EM_JS(void, phalanx_save_storage, (), {
  if (Module.phalanxSaveStorage) Module.phalanxSaveStorage();
});

namespace phalanx_app {

void SavedAnalytics::initialize() {
  log_->initialize();
  phalanx_save_storage();
}

void SavedAnalytics::sendProgressionEvent(platform::ProgressionStatus status, const std::string& text) {
  log_->sendProgressionEvent(status, text);
  phalanx_save_storage();
}

void saveStorage() { phalanx_save_storage(); }

void useSavedEventLog() {
  platform::setAnalytics(
      std::make_unique<SavedAnalytics>(std::make_unique<ui::EventLogAnalytics>(ui::defaultEventLogPath())));
}

}  // namespace phalanx_app
