// A soldier's life: the one damage operation of the game, death, and the body colour by life.
#include "platform/rendering.h"
#include "units/flock_base.h"
#include "units/soldier.h"

namespace units {

const char* deathCauseName(DeathCause cause) {
  switch (cause) {
    case DeathCause::fight: return "fight";
    case DeathCause::arrowWall: return "arrow wall";
    case DeathCause::stalactite: return "stalactite";
    case DeathCause::palisade: return "palisade";
    case DeathCause::axe: return "swinging axe";
    case DeathCause::fan: return "fan";
    case DeathCause::fall: return "fall";
  }
  return "fight";
}

void FlockBase::getDamaged(float d) { getDamagedBy(d, DeathCause::fight); }

void FlockBase::getDamagedBy(float d, DeathCause cause) {
  life -= d;
  IArmy* army = crowdPositioner.get();
  if (army) {
    const platform::Transform& t = transform();
    army->playHitSparkAt(t.position() + t.forward() + platform::Vector3::up());
    if (life <= 0) {
      if (!soldier) soldier = gameObject().getComponent<Soldier>();
      if (soldier) {
        // Only a soldier still in its army dies; a second blow in the same frame is no death.
        if (gameObject().activeSelf())
          platform::Engine::current().service<Casualties>().record({t.position(), cause, isPlayer});
        army->RemoveArmy(soldier->index);
      }
    }
  }
  changeColorBasedOnLife();
}

void FlockBase::changeColorBasedOnLife() {
  if (lifeMaterials.size() < 3 || !meshRenderer) return;
  size_t band = 4;
  if (life <= 2) band = 0;
  else if (life <= 4) band = 1;
  else if (life <= 6) band = 2;
  else if (life <= 8) band = 3;
  // Three or four materials colour only the bands they cover; above those the body keeps its look.
  if (band < lifeMaterials.size()) meshRenderer->material = lifeMaterials[band];
}

void FlockBase::SetLife(float i) {
  life = i;
  initialLife = i;
  curLife = i;
}

void FlockBase::RecoverLife() { life = initialLife; }

}  // namespace units
