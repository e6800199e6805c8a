#include "finale/count_follows_army.h"

#include "crowd/crowd_positioner.h"
#include "units/flock_base.h"

namespace finale {

using platform::Vector3;

void CountFollowsArmy::onSetUp() {
  if (!army) army = gameObject().getComponent<crowd::CrowdPositioner>();
  if (army && army->canvasText) height_ = army->canvasText->position().y - army->transform().position().y;
}

void CountFollowsArmy::onFrame() {
  if (!army || army->enabled() || !army->canvasText) return;
  if (Vector3 middle; army->soldiersMiddle(middle)) army->canvasText->setPosition(middle + Vector3(0, height_, 0));
  // The finale changes the count (the carriers it takes, the climbers it hands back) while the
  // army's own step, which writes it, is off.
  army->showCount();
}

}  // namespace finale
