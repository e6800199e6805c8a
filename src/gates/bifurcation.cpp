#include "gates/bifurcation.h"

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace gates {

void Bifurcation::onSetUp() {
  targetMovement = platform::Engine::current().findObjectOfType<crowd::TargetMovement>();
}

float Bifurcation::laneShift() const {
  if (!otherPath) return 0;
  // Each marker compares positions inside its own parent: the two branches are laid out as
  // siblings, so local x tells which side each lies on.
  const float d = transform().localPosition().x - otherPath->localPosition().x;
  const float towardsOwnSide = d > 0 ? kShift : -kShift;
  return isFinishLine ? -towardsOwnSide : towardsOwnSide;
}

void Bifurcation::onTriggerEntry(platform::Collider& other) {
  // A marker on a branch removed in this very physics step no longer counts.
  if (hasBeenActivated || !isActiveAndEnabled() || !other.gameObject().compareTag("Player")) return;
  // Without the other branch there is no side to tell; the marker stays ready.
  if (!otherPath) return;
  if (targetMovement && targetMovement->crowdPositioner)
    targetMovement->crowdPositioner->xMovementCenter += laneShift();
  otherPath->gameObject().setActive(false);
  hasBeenActivated = true;
}

}  // namespace gates
