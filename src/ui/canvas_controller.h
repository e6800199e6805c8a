// The level's head-up display on "pref_canvas": the coins of this level, the level's number, and
// the watch on the player's army that shows the lose panel and freezes the game once the army is
// empty.
#pragma once

#include <cstdint>

#include "platform/object.h"

namespace platform {
class UIText;
}
namespace crowd {
class CrowdPositioner;
}

namespace ui {

class CanvasController : public platform::Component {
  PHALANX_COMPONENT(CanvasController)
 public:
  static constexpr const char* kObjectName = "pref_canvas";

  platform::Ref<crowd::CrowdPositioner> _cpScript;  // the player's army
  platform::Ref<platform::GameObject> losePanel;
  platform::Ref<platform::UIText> txtCoin;
  int32_t coinAmount = 0;  // coins taken in this level; a fresh level starts at 0
  platform::Ref<platform::UIText> txtLevel;
  int32_t level = 0;  // the number the player sees: build index + 1

  // The lose panel's button: the same level again. Time stays frozen until the reloaded level's
  // first touch.
  void RestartLevel();
  // Raises the coin count by one and shows it.
  void addCoin();

 protected:
  void onSetUp() override;
  void onFrame() override;
};

}  // namespace ui
