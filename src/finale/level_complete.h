// How a finale completes the level when it does not run into the level-complete trigger (the
// tower top): through the trigger's own completion, so the panel shows the level's coins and
// its bar and the game stands still whichever way the level ends. The trigger (ui::NextLevel)
// implements it; the finale sees only this.
#pragma once

#include "platform/object.h"

namespace finale {

class ILevelComplete {
 public:
  virtual ~ILevelComplete() = default;
  // The panel this completion shows.
  virtual const platform::GameObject* completionPanel() const = 0;
  // Freezes the game and shows the filled panel; once only.
  virtual void completeLevel() = 0;
};

// Completes the level through whatever completion shows `panel` (active or not); false when the
// scene has none, and the caller shows the panel by itself.
bool completeLevelShowing(const platform::GameObject& panel);

}  // namespace finale
