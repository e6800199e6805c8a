// What the player sees of the game at this moment: the level's number, the panel showing, the
// HUD's coins and the army's soldiers. For front ends and tools that watch a game being played
// (the page's window.phalanx, phalanx-sim play's outcome).
#pragma once

#include <string>

#include "platform/engine.h"

namespace ui {

enum class ShownPanel { none, lose, complete };

struct PlayState {
  int level = 0;     // as the player sees it: the build index + 1
  ShownPanel panel = ShownPanel::none;
  int coins = 0;     // the HUD's count
  int soldiers = 0;  // the player's army's active soldiers
  int growing = 0;   // of those, the ones still below full size (growing in after a gate)
  std::string panelCoins;  // the coins the level-complete panel shows, while it shows
  bool countShown = false;          // the army's count label is showing
  platform::Vector3 countPosition;  // where it stands in the world, while it shows
};

// Read from the engine's current scene, inactive objects included. The lose panel wins when
// both show.
PlayState playState(platform::Engine& engine);

// "lose", "complete", or an empty text for none.
const char* panelName(ShownPanel panel);

}  // namespace ui
