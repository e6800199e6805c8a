// Two per-soldier movers on the soldier template, both disabled there. PlayerFindEnd takes a
// soldier out of its formation and walks it to a point at a fixed step per frame (ram slots,
// tower top places); PlayerFindTower walks a carrier to its end position after the ram's run and
// hands it back to the army.
#pragma once

#include "platform/object.h"

namespace finale {

class PlayerFindEnd : public platform::Component {
  PHALANX_COMPONENT(PlayerFindEnd)
 public:
  static constexpr float kStep = 0.5f;  // units per frame, not per second

  platform::Vector3 targetPosition;  // world point

 protected:
  void onSetUp() override;
  void onFrame() override;
};

class PlayerFindTower : public platform::Component {
  PHALANX_COMPONENT(PlayerFindTower)
 public:
  static constexpr float kSpeed = 20.0f;  // units per second

  platform::Vector3 towerEndPosition;  // world point
  platform::Ref<platform::GameObject> targetFlock;
  platform::Ref<platform::GameObject> unitAriete;

  // One frame of the walk; on arrival the soldier rejoins the army and the ram is put away.
  void StartMovement();

 protected:
  void onSetUp() override;
  void onFrame() override;
};

}  // namespace finale
