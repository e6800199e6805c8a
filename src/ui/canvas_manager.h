// A menu canvas's level choice: its buttons load a level by the number the player sees.
#pragma once

#include <cstdint>

#include "platform/object.h"

namespace ui {

class CanvasManager : public platform::Component {
  PHALANX_COMPONENT(CanvasManager)
 public:
  // Loads the level numbered `id` from 1 (build index id - 1). A number with no level behind it,
  // below 1 or past the build, changes nothing.
  void PlayGame(int32_t id);
};

}  // namespace ui
