// Two armies facing each other for the fight tests: the player's with its leader point, an enemy
// army further up the track, and helpers to hold single soldiers still while others act.
#pragma once

#include "support/army_fixture.h"
#include "units/arrow.h"

namespace army_test {

class FightFixture : public ArmyFixture {
 protected:
  // The player's army at the origin and an enemy army at `enemyZ`; both set up, the level
  // started (the last frame ran at time scale 1) and the leader point standing still.
  void twoArmies(int playerCount, int enemyCount, float enemyZ = 30.0f) {
    ground();
    player = &army({.aliveStart = playerCount, .position = Vector3(), .leader = true});
    enemy = &army({.aliveStart = enemyCount,
                   .position = Vector3(0, 0, enemyZ),
                   .name = "EnemyFlock",
                   .soldierTag = "Enemy"});
    engine.service<platform::Input>().setPointer(true, 10, 10);
    frames(2);  // the touch frame itself still runs at time scale 0
    leader().constantForwardSpeed = 0;
    leader().maxForwardSpeed = 0;
  }

  TargetMovement& leader() { return *player->gameObject().getComponent<TargetMovement>(); }

  // Makes the player's army fight `enemy` without the leader's distance test.
  void startFight() {
    leader().currentEnemyCrowdScript = enemy;
    leader().currentCrowdToFight = &enemy->transform();
    leader().unitState = units::FlockUnitState::FIGHTING;
    player->setAllUnitsToFight(&enemy->transform());
    enemy->setAllUnitsToFight(&leader().transform());
  }

  // A soldier that stays where a test puts it: its own steps no longer run.
  static FlockBase& hold(FlockBase& f) {
    f.setEnabled(false);
    return f;
  }

  // Gives a soldier the flying arrow of the template: a holder and an arrow on it, disabled.
  units::ArrowDamage& giveFlyingArrow(FlockBase& f, float speed) {
    GameObject& holder = engine.createObject("Quiver", &f.transform());
    holder.transform().setLocalPosition(Vector3(0, 1, 0));
    GameObject& flying = engine.createObject("FlyingArrow", &holder.transform());
    auto& shot = flying.addComponent<units::ArrowDamage>();
    shot.myParent = &holder.transform();
    shot.speed = speed;
    shot.setEnabled(false);
    f.arrowDamage = &flying;
    return shot;
  }

  CrowdPositioner* player = nullptr;
  CrowdPositioner* enemy = nullptr;
};

}  // namespace army_test
