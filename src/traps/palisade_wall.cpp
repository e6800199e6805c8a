/*
 * Runs a wall whose resistance is paid off by sword blows and by soldiers crossing it. onFrame
 * sorts the army at one distance and at a nearer one either halts it and starts the LessResistance
 * routine, or goes straight to crossing when no swordsmen were found. The routine ends by setting
 * crowdPassing, after which onFrame calls CrowdPassing each frame. Both routes count down the same
 * resistance and finish in breakIfPaid. SwordStopAttack is a separate way to settle everything in
 * one call.
 */
#include "traps/palisade_wall.h"

#include <string>

#include "crowd/crowd_positioner.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/rendering.h"
#include "units/flock_base.h"

namespace traps {

using platform::Vector3;
using units::FlockUnitState;

void PalisadeWallController::onSetUp() {
  const PlayerArmy army = findPlayerArmy();
  targetPlayer = army.transform;
  _cp = army.positioner;
  showResistance(resistance);
}

void PalisadeWallController::onFrame() {
  if (!targetPlayer) return;
  dist = Vector3::distance(targetPlayer->position(), transform().position());
  // Sorting is tested first: with setUpDistance below 15 the soldiers are not sorted yet when the
  // army arrives, and the wall takes it for an army without swordsmen.
  if (dist < static_cast<float>(setUpDistance) && !setUped) {
    setUped = true;
    GetLists();
  }
  if (dist < kAttackDistance && !attack) {
    if (!swordsTargets.empty()) {
      halt();
      // crowdPassing stays false while the routine waits between blows, so no soldier is charged
      // for crossing until the swordsmen are done.
      platform::Engine::current().startRoutine(*this, LessResistance());
    } else {
      crowdPassing = true;
    }
    // Set on either branch, so the choice between halting and crossing is made once.
    attack = true;
  }
  if (crowdPassing) CrowdPassing();
}

// Stops the whole army first, then sends the sword bearers ahead and starts their attack. Entries
// without a soldier behind them are skipped.
void PalisadeWallController::halt() {
  setArmyState(_cp.get(), FlockUnitState::FIGHTING);
  if (_cp) _cp->GoAhead(WEAPON::SWORD);
  for (const auto& sword : swordsTargets)
    if (units::FlockBase* soldier = soldierOf(sword)) soldier->Attack();
}

void PalisadeWallController::GetLists() {
  if (_cp) sortByWeapon(*_cp, WEAPON::SWORD, swordsTargets, otherTargets);
}

platform::Routine PalisadeWallController::LessResistance() {
  co_await platform::WaitSeconds{kFirstBlowDelay};
  // Every swordsman sorted at the start strikes once, alive or not.
  for (size_t i = 0; i < swordsTargets.size() && resistance > 0; ++i) {
    --resistance;
    showResistance(resistance);
    co_await platform::WaitSeconds{kBlowInterval};
  }
  setArmyState(_cp.get(), FlockUnitState::WALKING);
  if (_cp) _cp->StopGoAhead(WEAPON::SWORD);
  crowdPassing = true;
  // Breaks the wall here if the blows used up the resistance, without waiting for CrowdPassing.
  breakIfPaid();
}

void PalisadeWallController::CrowdPassing() {
  // The list is filled from the active children once and then kept, so soldiers who join later are
  // not in it. While it is empty, each call tries again.
  if (passingUnits.empty() && _cp)
    for (const auto& child : _cp->children)
      if (child && child->activeInHierarchy()) passingUnits.push_back(&child->transform());
  const float line = transform().position().z;
  for (const auto& unit : passingUnits) {
    if (resistance <= 0) break;
    // Only active soldiers strictly beyond the wall's z pay. With resistance 2 and three of them
    // past the line, the first two are damaged and the third goes free.
    if (!unit || !unit->gameObject().activeInHierarchy() || unit->position().z <= line) continue;
    --resistance;
    showResistance(resistance);
    if (units::FlockBase* soldier = soldierOf(unit)) soldier->getDamagedBy(kCrossingDamage, units::DeathCause::palisade);
  }
  breakIfPaid();
}

void PalisadeWallController::breakIfPaid() {
  // Blows and crossings take one point at a time and stop at zero, so a positive resistance lands
  // exactly on 0. One that starts negative is not counted down by them and does not break the wall
  // here.
  if (resistance != 0) return;
  spawnEffect(deathEffect, transform());
  gameObject().setActive(false);
}

void PalisadeWallController::SwordStopAttack() {
  // R + 1 payments for a resistance R (none when R is negative), each taking the army's first
  // soldier in play while it has one. Counted wide so that no resistance overflows it.
  int64_t payments = static_cast<int64_t>(resistance) + 1;
  // The soldiers in play are read again for each payment, so one who has dropped out is not picked
  // twice. With resistance 3 and two soldiers who each fall at once, two of the 4 payments are
  // made, and the other two take resistance from 1 to -1.
  for (; payments > 0 && _cp; --payments) {
    const std::vector<platform::GameObject*> inPlay = _cp->getActiveChildren();
    if (inPlay.empty()) break;
    --resistance;
    if (units::FlockBase* soldier = inPlay.front()->getComponent<units::FlockBase>()) soldier->getDamagedBy(kCrossingDamage, units::DeathCause::palisade);
  }
  // With nobody left to pay, the remaining payments only count down.
  if (payments > 0) resistance = static_cast<int32_t>(resistance - payments);
  // Shows 0 because the extra payment leaves resistance itself at -1.
  showResistance(0);
  setArmyState(_cp.get(), FlockUnitState::WALKING);
  if (_cp) {
    // swordsTargets tells which soldiers to call back: the sword bearers if any were sorted,
    // otherwise the shield bearers and archers.
    if (!swordsTargets.empty()) {
      _cp->StopGoAhead(WEAPON::SWORD);
    } else {
      _cp->StopGoAhead(WEAPON::SHIELD);
      _cp->StopGoAhead(WEAPON::BOW_AND_ARROW);
    }
  }
  platform::Engine::current().destroy(gameObject());
}

void PalisadeWallController::showResistance(int32_t value) {
  if (resistanceText) resistanceText->text = std::to_string(value);
}

// LessResistance is not among the ops; onFrame starts it as a routine.
void registerPalisadeWall() {
  using P = PalisadeWallController;
  platform::registry()
      .add<P>("PalisadeWallController")
      .field("resistance", &P::resistance)
      .field("resistanceText", &P::resistanceText)
      .field("setUpDistance", &P::setUpDistance)
      .field("otherTargets", &P::otherTargets)
      .field("swordsTargets", &P::swordsTargets)
      .field("_cp", &P::_cp)
      .field("dist", &P::dist)
      .field("attack", &P::attack)
      .field("setUped", &P::setUped)
      .field("unitsToDestroy", &P::unitsToDestroy)
      .field("targetPlayer", &P::targetPlayer)
      .field("crowdPassing", &P::crowdPassing)
      .field("passingUnits", &P::passingUnits)
      .field("deathEffect", &P::deathEffect)
      .op("GetLists", &P::GetLists)
      .op("CrowdPassing", &P::CrowdPassing)
      .op("SwordStopAttack", &P::SwordStopAttack);
}

}  // namespace traps
