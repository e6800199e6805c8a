#include "ui/manager.h"

#include <string>

#include "platform/analytics.h"
#include "platform/engine.h"

namespace ui {

platform::Ref<Manager> Manager::instance;

void Manager::onCreate() {
  // Every load of the level that holds the manager object brings another copy; the first one
  // stays and the copy goes, so reports are never sent twice and the client starts once.
  if (instance && instance.get() != this) {
    platform::Engine::current().destroy(gameObject());
    return;
  }
  instance = this;
  gameObject().keepAcrossLoads();
}

void Manager::onSetUp() {
  if (instance.get() == this) platform::analytics().initialize();
}

void Manager::OnLevelComplete(int32_t _level) {
  platform::analytics().sendProgressionEvent(platform::ProgressionStatus::Complete, "Level: " + std::to_string(_level));
}

}  // namespace ui
