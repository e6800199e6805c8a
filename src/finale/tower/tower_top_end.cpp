#include "finale/tower/tower_top_end.h"

#include "finale/level_complete.h"
#include "finale/player_movers.h"
#include "platform/effects.h"
#include "platform/physics.h"
#include "platform/rendering.h"

namespace finale {

using platform::Vector3;

void TowerTopEnd::onSetUp() {
  // Built here whatever the level file held, so that place i is always grid place i.
  topPositions.clear();
  Vector3 place = startPosition;
  for (int row = 0; row < kRows; ++row) {
    place.x = startPosition.x;
    for (int column = 0; column < kColumns; ++column) {
      topPositions.push_back(place);
      place.x -= 3.0f;
    }
    place.z -= 2.0f;
  }
}

void TowerTopEnd::onTriggerEntry(platform::Collider& other) {
  platform::GameObject& soldier = other.gameObject();
  if (!soldier.compareTag("Player")) return;
  // The top is full: the soldier stays where it stands.
  if (topPositionsID < 0 || topPositionsID >= static_cast<int32_t>(topPositions.size())) return;

  if (auto* walk = soldier.getComponent<PlayerFindEnd>()) {
    walk->targetPosition = topPositions[static_cast<size_t>(topPositionsID)];
    walk->setEnabled(true);
  }
  ++topPositionsID;
  if (!panel || !panel->activeSelf())
    if (platform::Camera* cam = platform::Camera::main())
      if (auto* burst = cam->gameObject().getComponentInChildren<platform::ParticleEffect>()) burst->play();
  if (topPositionsID >= kArrivalsForPanel) ShowPanel();
}

void TowerTopEnd::ShowPanel() {
  if (!panel) return;
  if (platform::Transform* parent = panel->transform().parent()) parent->gameObject().setActive(true);
  panel->setActive(true);
  // Shown alone the panel would read 0 coins and 0 % over a game still running: the level's
  // completion fills it and freezes the game, as running into the level-complete trigger does.
  completeLevelShowing(*panel);
}

}  // namespace finale
