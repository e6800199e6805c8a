// The level-complete trigger: the first soldier of the player to run into it freezes the game and
// shows the panel, whose percentage bar fills on unscaled time; the panel's button reports the
// level and loads the next. In a sectioned-ram level it also watches the ram.
#pragma once

#include <cstdint>

#include "finale/level_complete.h"
#include "platform/object.h"

namespace platform {
class UIRect;
class UIText;
}  // namespace platform

namespace ui {

class NextLevel : public platform::Component, public finale::ILevelComplete {
  PHALANX_COMPONENT(NextLevel)
 public:
  static constexpr float kBarHeight = 257.0f;  // interface units of a full bar
  static constexpr float kFillRate = 0.5f;     // bar progress per unscaled second
  static constexpr float kStartProgress = -0.5f;  // one second of pause before the bar moves
  static constexpr int32_t kFullRam = 30;      // sections of a ram at its full size
  static constexpr float kSlideStep = 5.0f;    // units per frame towards the army

  int32_t nextLevel = 0;   // build index of the following level
  int32_t multiplier = 1;  // factor on the coins shown
  bool hasCollided = false;
  platform::Ref<platform::GameObject> endLevelPanel;
  int32_t initialPercentage = 0;  // 0 to 100
  int32_t FinalPercentage = 50;   // 0 to 100
  float filledPercentage = kStartProgress;  // below 0: not started; 1 or more: done
  platform::Ref<platform::UIText> coinsText;
  platform::Ref<platform::UIText> percentageText;
  platform::Ref<platform::UIRect> fillTransform;
  platform::Ref<platform::UIText> level;

  // The panel's button: reports the completed level and loads the next, after the last the first.
  void GoToNextLevel();

  // The level is complete, however it ended: freezes the game, plays the camera's burst, shows
  // the coins and the panel, and lets the bar fill. Once only; a trigger object that is
  // inactive (sent away by its finale) is activated first, so its bar animates.
  void completeLevel() override;
  const platform::GameObject* completionPanel() const override { return endLevelPanel.get(); }

  void onTriggerEntry(platform::Collider& other) override;

 protected:
  void onCreate() override;
  void onSetUp() override;
  void onFrame() override;

 private:
  void animateBar();
  void watchRam();
};

}  // namespace ui
