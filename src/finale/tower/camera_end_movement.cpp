/*
 * Moves the camera each frame towards movePoints[pointCont]. Arriving does not select the next
 * point; entering a "CameraPoint" trigger does.
 */
#include "finale/tower/camera_end_movement.h"

#include "finale/carried_ram/end_level.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace finale {

void CameraEndMovement::onSetUp() {
  platform::GameObject* end = platform::Engine::current().find("pref_end_level");
  _elScript = end ? end->getComponent<EndLevel>() : nullptr;
}

void CameraEndMovement::onFrame() {
  // With an empty list, or once pointCont has passed the last index, there is no target and the
  // position is left alone.
  if (pointCont < 0 || pointCont >= static_cast<int32_t>(movePoints.size())) return;
  const platform::Transform* point = movePoints[static_cast<size_t>(pointCont)].get();
  if (!point) return;
  const float step = static_cast<float>(speedMove) * platform::Engine::current().time().frameTime;
  transform().setPosition(platform::Vector3::moveTowards(transform().position(), point->position(), step));
}

void CameraEndMovement::onTriggerEntry(platform::Collider& other) {
  if (other.gameObject().compareTag("CameraPoint")) ++pointCont;
}

}  // namespace finale
