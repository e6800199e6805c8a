/*
 * Takes a snapshot of the game by walking the scene once for the HUD, the level trigger and the
 * tower's end, then finding the army by name. The walk only gathers flags, and the panel is chosen
 * after it, so the order of objects cannot decide between lose and complete. What is not found
 * keeps its default in PlayState.
 */
#include "ui/play_state.h"

#include "crowd/crowd_positioner.h"
#include "finale/tower/tower_top_end.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "ui/canvas_controller.h"
#include "ui/next_level.h"

namespace ui {

namespace {
// An active panel under an inactive parent does not count as shown, nor does an unset reference.
bool shown(const platform::Ref<platform::GameObject>& panel) { return panel && panel->activeInHierarchy(); }
}  // namespace

PlayState playState(platform::Engine& engine) {
  PlayState state;
  state.level = engine.currentBuildIndex() + 1;
  bool lost = false, complete = false, hudSeen = false;
  engine.visitScene([&](platform::GameObject& go) {
    if (const auto* hud = go.getComponent<CanvasController>()) {
      lost = lost || shown(hud->losePanel);
      if (!hudSeen) state.coins = hud->coinAmount;  // the first HUD, as the panel counts them
      hudSeen = true;
    }
    if (const auto* trigger = go.getComponent<NextLevel>()) {
      // The collision flag is enough by itself, so a trigger without a panel still completes the
      // level.
      const bool showing = trigger->hasCollided || shown(trigger->endLevelPanel);
      // Tested before `complete` is updated below, so the text comes from the first trigger found
      // showing, and not at all if a tower's panel was met earlier.
      if (showing && !complete && trigger->coinsText) state.panelCoins = trigger->coinsText->text;
      complete = complete || showing;
    }
    if (const auto* top = go.getComponent<finale::TowerTopEnd>()) complete = complete || shown(top->panel);
    return true;
  });
  state.panel = lost ? ShownPanel::lose : complete ? ShownPanel::complete : ShownPanel::none;
  if (platform::GameObject* army = engine.findIncludingInactive("TargetPlayerFlock"))
    if (const auto* cp = army->getComponent<crowd::CrowdPositioner>()) {
      state.soldiers = cp->currentActiveChildren;
      // Counts active soldiers by their x scale: 0.4 is still growing, 1.0 is not.
      for (const auto& soldier : cp->children)
        if (soldier && soldier->activeSelf() && soldier->transform().localScale().x < 1.0f) ++state.growing;
      if (cp->numberText && cp->numberText->gameObject().activeInHierarchy()) {
        state.countShown = true;
        state.countPosition = cp->numberText->transform().position();
      }
    }
  return state;
}

const char* panelName(ShownPanel panel) {
  switch (panel) {
    case ShownPanel::lose: return "lose";
    case ShownPanel::complete: return "complete";
    case ShownPanel::none: break;
  }
  return "";
}

}  // namespace ui
