#include "ui/canvas_manager.h"

#include "ui/levels.h"

namespace ui {

void CanvasManager::PlayGame(int32_t id) {
  // No build index -1 exists; the check also keeps id - 1 from overflowing.
  if (id < 1) return;
  requestLevel(id - 1);
}

}  // namespace ui
