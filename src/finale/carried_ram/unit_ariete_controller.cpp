#include "finale/carried_ram/unit_ariete_controller.h"

#include "finale/carried_ram/end_level.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace finale {

using platform::Vector3;

void UnitArieteController::onFrame() {
  platform::Engine& engine = platform::Engine::current();
  if (EndLevel* end = endLevelScript.get(); end && !end->unitList.empty() && !end->unitPositionList.empty()) {
    const platform::GameObject* last = end->unitList.back().get();
    if (last && last->transform().position() == end->unitPositionList.back()) startSpeed = true;
  }

  if (unitArietCont >= 1 && startSpeed) {
    Vector3 p = transform().position();
    p.z += speed * engine.time().frameTime;
    transform().setPosition(p);
  } else {
    engine.invoke(*this, "NextLevel", kNextLevelDelay);
  }

  if (!cameraEnd) return;
  Vector3 local = cameraEnd->localPosition();
  if (local.y >= 24.0f) local.y -= kCameraStep;
  distance = Vector3::distance(local, colliderCentre());
  if (distance >= static_cast<float>(endLevelScript ? endLevelScript->unitList.size() : 0) + 20.0f)
    local.z += kCameraStep;
  cameraEnd->setLocalPosition(local);
}

// In the ram's own space, as cameraEnd's local position is (a collider's centre is local to its
// object): compared in one space, the end camera's point settles instead of creeping on for ever.
Vector3 UnitArieteController::colliderCentre() const {
  for (platform::Collider* c : gameObject().getComponents<platform::Collider>())
    if (c->shape == platform::ColliderShape::box) return c->center;
  return Vector3::zero();
}

void UnitArieteController::NextLevel() {
  if (!nextLevel) return;
  const float z = nextLevel->transform().position().z;
  nextLevel->transform().setPosition(Vector3(0, 0, z - 1.0f));
}

}  // namespace finale
