/*
 * Adds speed times frame time to world z, so the pace is independent of frame rate.
 */
#include "finale/ram_against_walls/move_obj.h"

#include "platform/engine.h"

namespace finale {

void MoveObj::onFrame() {
  if (unitArietCont < 1) return;
  platform::Vector3 p = transform().position();
  p.z += speed * platform::Engine::current().time().frameTime;
  transform().setPosition(p);
}

}  // namespace finale
