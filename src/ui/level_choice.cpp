#include "ui/level_choice.h"

#include "platform/engine.h"

namespace ui {

bool LevelChoice::offerAtStart = false;

void LevelChoice::onSetUp() {
  if (!offerAtStart) return;
  offerAtStart = false;
  Show();
}

void LevelChoice::onFrame() {
  // Frozen every frame it shows, as the lose panel does: a tap beside the buttons must not start
  // the level behind the screen.
  if (panel && panel->activeInHierarchy()) platform::Engine::current().time().timeScale = 0;
}

void LevelChoice::Show() {
  if (panel && !panel->activeSelf()) panel->setActive(true);
}

}  // namespace ui
