// A coin on the track: it spins, and when one of the player's soldiers touches it, it counts at
// once on the HUD and flies, spinning faster, to the coin counter's place on the screen.
#pragma once

#include <cstdint>

#include "platform/object.h"

namespace platform {
class Camera;
class MeshRenderer;
class ParticleEffect;
}  // namespace platform

namespace ui {

class CanvasController;

class CoinController : public platform::Component {
  PHALANX_COMPONENT(CoinController)
 public:
  static constexpr int32_t kSpinSpeed = 150;      // degrees per second on the track
  static constexpr int32_t kFlightSpinFactor = 4;
  static constexpr float kMaxFlightTime = 1.5f;   // seconds
  static constexpr float kArrivalDistance = 10.0f;

  // The camera that places every coin's target; replaced by the main camera when it is gone.
  static platform::Ref<platform::Camera> cam;

  int32_t speed = kSpinSpeed;  // degrees per second
  float moveSpeed = 5.0f;      // share of the remaining way covered per second of flight
  bool goUp = false;           // picked up and flying
  platform::Ref<platform::GameObject> canvasObj;
  platform::Ref<CanvasController> canvasScript;
  platform::Vector3 screenPosition;  // the counter's viewport point: x, y in 0...1, z the depth
  platform::Vector3 finalPosition;   // the flight's target in the world, for the coming frame
  float timeMoving = 0;              // seconds of flight
  platform::Ref<platform::MeshRenderer> meshRenderer;
  platform::Ref<platform::ParticleEffect> sparkleTrail;
  platform::Ref<platform::ParticleEffect> sparkleExplosion;

  void onTriggerEntry(platform::Collider& other) override;

 protected:
  void onSetUp() override;
  void onFrame() override;

 private:
  // The counter's place in the world as the camera stands now; the last target without a camera.
  platform::Vector3 counterPoint() const;
  void vanish();
};

}  // namespace ui
