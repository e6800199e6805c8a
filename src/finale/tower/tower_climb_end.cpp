#include "finale/tower/tower_climb_end.h"

#include "feature_gate/player_army.h"
#include "finale/player_movers.h"
#include "finale/tower/climb_tower.h"
#include "finale/tower/tower_top_end.h"
#include "platform/engine.h"

namespace finale {

void TowerClimbEnd::onSetUp() {
  if (!towerTop) towerTop = gameObject().getComponent<TowerTopEnd>();
  if (!climb)
    if (platform::GameObject* flock = feature_gate::findPlayerArmy(platform::Engine::current()))
      climb = flock->getComponent<ClimbTower>();
}

bool TowerClimbEnd::isClimbOver() const {
  if (!climb || !climb->enteringTower) return false;
  for (size_t i = 0; i < climb->units.size() && i < climb->ucvList.size(); ++i) {
    const platform::GameObject* soldier = climb->units[i].get();
    if (!soldier || !soldier->activeInHierarchy()) continue;
    if (climb->ucvList[i]._CS != CLIMBING_STATE::LEAVING_CLIMBING) return false;
    if (const auto* walk = soldier->getComponent<PlayerFindEnd>(); walk && walk->enabled()) return false;
  }
  return true;
}

void TowerClimbEnd::onFrame() {
  if (!towerTop) return;
  if (towerTop->panel && towerTop->panel->activeSelf()) {
    setEnabled(false);  // the top filled up and showed it already
    return;
  }
  // The tower top learns of a soldier only in the physics step after it stops, so the climb
  // counts as over only when it looked so in two frames running.
  const bool over = isClimbOver();
  if (over && climbOver) {
    towerTop->ShowPanel();
    setEnabled(false);
  }
  climbOver = over;
}

}  // namespace finale
