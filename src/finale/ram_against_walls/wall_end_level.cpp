/*
 * Turns a trigger contact with an object tagged "ArieteOrUnit" into a loss of one on both sides.
 * onTriggerEntry reaches the ram through the shared GoToAriete::instance and lowers resistance;
 * onFrame waits until resistance is 0 or less, then turns the doors one step per frame. A wall
 * whose resistance starts at 0 therefore opens from its first frame, without a strike.
 */
#include "finale/ram_against_walls/wall_end_level.h"

#include "finale/ram_against_walls/go_to_ariete.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace finale {

using platform::Vector3;

void WallEndLevel::onSetUp() {
  if (!amountTxt) return;
  amountTxt->text = std::to_string(amount) + "x";
  amountTxt->setEnabled(false);
}

void WallEndLevel::onTriggerEntry(platform::Collider& other) {
  if (!other.gameObject().compareTag("ArieteOrUnit")) return;
  // A strike with nothing left to take (no assembly point, a spent ram) or on a wall already
  // broken changes nothing.
  GoToAriete* ram = GoToAriete::instance.get();
  if (!ram || ram->arieteSectionsList.empty() || ram->arieteCont <= 0 || resistance <= 0) return;

  platform::Engine& engine = platform::Engine::current();
  if (ramParticles) engine.instantiate(*ramParticles, transform().position(), transform().rotation());
  // Copied before erase drops the list's entry, so the section can still be destroyed at the end;
  // SendAllForward runs on the shortened list.
  platform::Ref<platform::GameObject> front = ram->arieteSectionsList.front();
  ram->arieteSectionsList.erase(ram->arieteSectionsList.begin());
  resistance -= 1;
  ram->SendAllForward();
  if (resistance <= 0) {
    for (platform::Collider* c : gameObject().getComponents<platform::Collider>()) {
      if (c->shape != platform::ColliderShape::box) continue;
      c->setEnabled(false);
      break;
    }
    if (amountTxt) amountTxt->setEnabled(true);
    // The breach is heard when the wall carries a sound for it.
    if (auto* audio = gameObject().getComponent<platform::AudioSource>()) audio->play();
  }
  ram->arieteCont -= 1;
  if (front) engine.destroy(*front);
}

void WallEndLevel::onFrame() {
  if (resistance > 0) return;
  openDoors();
  platform::Engine::current().invoke(*this, "TurnOff", kLabelTime);
}

void WallEndLevel::openDoors() {
  if (!leftDoor) return;
  const float angle = leftDoor->localEulerAngles().z;
  // Exactly 0 is the closed start. With angles read back as 0 to 360, the steps give 357, 354 and
  // so on; the one taken at 240 leaves 237 and ends the swing. The left door's angle decides for
  // both.
  if (!(angle >= kDoorOpen || angle == 0.0f)) return;
  for (platform::Transform* door : {leftDoor.get(), rightDoor.get()}) {
    if (!door) continue;
    const Vector3 e = door->localEulerAngles();
    door->setLocalEulerAngles(Vector3(e.x, e.y, e.z - kDoorStep));
  }
}

void WallEndLevel::TurnOff() {
  if (amountTxt) amountTxt->setEnabled(false);
}

}  // namespace finale
