// The two moving hazards, which kill any soldier of either side they touch and pay no heed to
// the army: the swinging axe, a pendulum with a spinning blade that kills through its trigger
// volume, and the fan, which turns steadily and kills on contact with its solid collider.
#pragma once

#include "platform/object.h"

namespace traps {

class SwingingAxe : public platform::Component {
  PHALANX_COMPONENT(SwingingAxe)
 public:
  float obsVelocity = 0;  // swing speed, degrees per second about local z
  bool goingLeft = false;  // cleared at set-up, read by nothing
  float initialRot = 0;   // starting swing angle, degrees
  platform::Vector3 startPosition;
  float acceleration = 100;  // degrees per second squared, always towards the rest angle
  platform::Ref<platform::Transform> axe;  // the blade, spun about its own up axis
  float axeRotSpeed = 0;  // degrees per second

  void onTriggerEntry(platform::Collider& other) override;

 protected:
  void onSetUp() override;
  void onFrame() override;
};

class Fan : public platform::Component {
  PHALANX_COMPONENT(Fan)
 public:
  float obsVelocity = 0;  // degrees per second about local z
  bool clockwise = true;  // turns the negative way about local z
  float initialRot = 0;   // starting angle, degrees

  // Only the start of a solid collision kills: the fan has no trigger step.
  void onCollisionStart(platform::Collider& other) override;

 protected:
  void onSetUp() override;
  void onFrame() override;
};

void registerSwingingHazards();

}  // namespace traps
