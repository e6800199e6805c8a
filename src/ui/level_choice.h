// The level-choice screen on the HUD: five buttons that load a level by its number (through the
// screen's CanvasManager). The lose panel's "Levels" button opens it, and the game's first level
// opens it by itself when the player started the game without naming a level.
#pragma once

#include "platform/object.h"

namespace ui {

class LevelChoice : public platform::Component {
  PHALANX_COMPONENT(LevelChoice)
 public:
  // Set by the apps before the first level loads (after the engine is made, which clears every
  // class field) when the player named no level: the window app without --level, the page
  // without ?level=. The first level-choice set-up that sees it shows the screen and clears it,
  // so later loads start straight into play.
  static bool offerAtStart;

  platform::Ref<platform::GameObject> panel;  // the screen, inactive in the level file

  // Shows the screen. The level behind it stands still while it shows; a choice loads a level.
  void Show();

 protected:
  void onSetUp() override;
  void onFrame() override;
};

}  // namespace ui
