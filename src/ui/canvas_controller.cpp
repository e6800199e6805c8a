#include "ui/canvas_controller.h"

#include <string>

#include "crowd/crowd_positioner.h"
#include "feature_gate/player_army.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "ui/levels.h"

namespace ui {

void CanvasController::onSetUp() {
  platform::Engine& engine = platform::Engine::current();
  if (platform::GameObject* army = feature_gate::findPlayerArmy(engine))
    _cpScript = army->getComponent<crowd::CrowdPositioner>();
  if (txtCoin) txtCoin->text = std::to_string(coinAmount);
  level = engine.currentBuildIndex() + 1;
  if (txtLevel) txtLevel->text = "Level " + std::to_string(level);
}

void CanvasController::onFrame() {
  // Looked at only here, so a finale that empties the army and refills it within one step (the
  // carried ram's end trigger) never reads as a loss.
  const crowd::CrowdPositioner* army = _cpScript.get();
  if (!army || army->currentActiveChildren > 0) return;
  if (losePanel && !losePanel->activeSelf()) losePanel->setActive(true);
  platform::Engine::current().time().timeScale = 0;
}

void CanvasController::RestartLevel() { requestLevel(platform::Engine::current().currentBuildIndex()); }

void CanvasController::addCoin() {
  if (coinAmount < INT32_MAX) ++coinAmount;
  if (txtCoin) txtCoin->text = std::to_string(coinAmount);
}

}  // namespace ui
