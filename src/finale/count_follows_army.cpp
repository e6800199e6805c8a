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
  Vector3 sum;
  int n = 0;
  for (const auto& f : army->flock)
    if (f && f->gameObject().activeInHierarchy()) {
      sum += f->transform().position();
      ++n;
    }
  if (n > 0) army->canvasText->setPosition(sum / static_cast<float>(n) + Vector3(0, height_, 0));
}

}  // namespace finale
