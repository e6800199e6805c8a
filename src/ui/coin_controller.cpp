/*
 * Spins a coin and, after a soldier's touch, flies it to the world point behind the HUD counter.
 * The trigger counts the coin and sets goUp; onFrame then moves it until it arrives or its time
 * runs out, and vanish ends the flight.
 */
#include "ui/coin_controller.h"

#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "ui/canvas_controller.h"

namespace ui {

using platform::Vector3;

platform::Ref<platform::Camera> CoinController::cam;

void CoinController::onSetUp() {
  // A camera of an earlier load reads as none here, so the new level's camera takes over.
  if (!cam) cam = platform::Camera::main();
  platform::GameObject* canvas = platform::Engine::current().find(CanvasController::kObjectName);
  canvasObj = canvas;
  canvasScript = canvas ? canvas->getComponent<CanvasController>() : nullptr;
}

void CoinController::onFrame() {
  const float dt = platform::Engine::current().time().frameTime;
  transform().rotate(Vector3(0, 0, -(static_cast<float>(speed) * dt)));
  if (!goUp) return;

  const Vector3 p = transform().position();
  // At moveSpeed 5 and a 0.02 s frame a tenth of the remaining way is covered: 10 units become 9.
  // The clamp keeps a long frame from overshooting.
  transform().setPosition(p + (finalPosition - p) * platform::mathf::clamp01(moveSpeed * dt));
  // Taken anew each frame because the point shifts with the camera; the arrival test below already
  // uses it.
  finalPosition = counterPoint();
  timeMoving += dt;
  if (timeMoving > kMaxFlightTime || Vector3::distance(transform().position(), finalPosition) < kArrivalDistance)
    vanish();
}

void CoinController::onTriggerEntry(platform::Collider& other) {
  // Two soldiers can reach the coin in the same physics step; it still counts once.
  if (goUp || !other.gameObject().compareTag("Player")) return;
  for (platform::Collider* c : gameObject().getComponents<platform::Collider>())
    if (c->shape == platform::ColliderShape::box) {
      c->setEnabled(false);
      break;
    }
  // Set before the flight starts, since the first flying frame moves towards it before computing a
  // new one.
  finalPosition = counterPoint();
  goUp = true;
  speed *= kFlightSpinFactor;
  if (CanvasController* hud = canvasScript.get()) hud->addCoin();
  if (sparkleTrail) sparkleTrail->play();
}

Vector3 CoinController::counterPoint() const {
  const platform::Camera* camera = cam.get();
  return camera ? camera->viewportToWorldPoint(screenPosition) : finalPosition;
}

void CoinController::vanish() {
  if (meshRenderer) meshRenderer->setEnabled(false);
  if (sparkleTrail) sparkleTrail->stop();
  setEnabled(false);
  if (sparkleExplosion) sparkleExplosion->play();
}

}  // namespace ui
