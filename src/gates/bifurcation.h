// A junction marker at one end of a branch of a forked track. The first of the player's soldiers
// to run into it moves the army's lane centre 13.5 over onto this branch (or, at a finish marker,
// back towards the other one) and removes the other branch.
#pragma once

#include "platform/object.h"

namespace crowd {
class TargetMovement;
}

namespace gates {

class Bifurcation : public platform::Component {
  PHALANX_COMPONENT(Bifurcation)
 public:
  // Half the distance between the centres of the two branches.
  static constexpr float kShift = 13.5f;

  platform::Ref<crowd::TargetMovement> targetMovement;
  platform::Ref<platform::Transform> otherPath;  // root of the other branch
  bool isFinishLine = false;
  bool hasBeenActivated = false;

  // The lane shift this marker makes: towards its own side at a start marker, the opposite way
  // at a finish marker; 0 without another branch to compare with.
  float laneShift() const;
  void onTriggerEntry(platform::Collider& other) override;

 protected:
  void onSetUp() override;
};

}  // namespace gates
