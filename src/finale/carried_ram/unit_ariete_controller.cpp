#include "finale/carried_ram/unit_ariete_controller.h"

#include "crowd/crowd_positioner.h"
#include "finale/carried_ram/end_level.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "units/flock_base.h"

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

  frameCarriers(engine.time().frameTime);

  if (!cameraEnd) return;
  Vector3 local = cameraEnd->localPosition();
  if (local.y >= 24.0f) local.y -= kCameraStep;
  distance = Vector3::distance(local, colliderCentre());
  if (distance >= static_cast<float>(endLevelScript ? endLevelScript->unitList.size() : 0) + 20.0f)
    local.z += kCameraStep;
  cameraEnd->setLocalPosition(local);
}

void UnitArieteController::frameCarriers(float dt) {
  platform::Camera* camera = platform::Camera::main();
  const crowd::CrowdPositioner* army = endLevelScript ? endLevelScript->_cp.get() : nullptr;
  if (!camera || !army) return;
  if (!endCamera_.taken()) endCamera_.takeOver(*camera);
  // Every soldier of the army in play, the carriers and any left over, feet and head.
  std::vector<Vector3> shown;
  for (const auto& soldier : army->flock)
    if (soldier && soldier->gameObject().activeInHierarchy())
      for (float up : {0.0f, kSoldierHeight}) shown.push_back(soldier->transform().position() + Vector3(0, up, 0));
  endCamera_.aim(*camera, shown, dt);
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
