/*
 * Runs a wall of arrows that reacts to the player army's distance. onSetUp makes the arrow copies
 * and places the shown ones on the slots; onFrame then measures the distance and triggers
 * targeting and release, once each, guarded by setUped and attack. Targeting sorts the soldiers by
 * weapon, gives each arrow a target and may halt the army until GoBack lets it walk on. Release
 * enables the arrows' flight controllers, and the wall sinks while the army stays in attack range.
 */
#include "traps/arrow_wall_trap.h"

#include <algorithm>
#include <string>

#include "crowd/crowd_positioner.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/rendering.h"
#include "units/arrow.h"

namespace traps {

using platform::Vector3;

void ArrowWallTrap::onSetUp() {
  const PlayerArmy army = findPlayerArmy();
  targetPlayer = army.transform;
  _cp = army.positioner;
  if (arrowsSlot)
    for (platform::Transform* slot : arrowsSlot->transform().children()) slots.push_back(slot);

  platform::Engine& engine = platform::Engine::current();
  platform::Transform& wall = transform();
  if (arrowPref) {
    for (int i = 0; i < kArrowPool; ++i) {
      platform::GameObject& copy = engine.instantiate(*arrowPref, wall.position(), wall.rotation(), &wall);
      // Flight stays off until release enables it, so an arrow shown on the wall does not fly yet.
      if (auto* flight = copy.getComponent<units::ArrowsDamageController>()) flight->setEnabled(false);
      arrows.push_back(&copy);
      copy.setActive(false);
    }
  }
  // The load check keeps levels within the store and the positions; a wall built otherwise shows
  // what it can rather than read past either list.
  const size_t shown = std::min({static_cast<size_t>(std::max(arrowsAmount, 0)), arrows.size(), slots.size()});
  // The smallest of the three counts decides: an amount of 12 with 32 copies and 10 slots shows 10
  // arrows. A negative amount is raised to 0 before the cast, which would otherwise make it huge.
  for (size_t i = 0; i < shown; ++i) {
    platform::GameObject* arrow = arrows[i].get();
    if (slots[i]) arrow->transform().setPosition(slots[i]->position());
    allActiveArrows.push_back(arrow);
    arrow->setActive(true);
  }
  // Shows the configured amount, even when fewer arrows found a place.
  if (arrowsAmountText) arrowsAmountText->text = std::to_string(arrowsAmount);
}

void ArrowWallTrap::onFrame() {
  if (!targetPlayer) return;
  dist = Vector3::distance(targetPlayer->position(), transform().position());
  const float attackRange = static_cast<float>(attackDistance);
  // Release is tested before target choice: an army that arrives within both ranges in one frame
  // is shot before its arrows have targets.
  if (dist < attackRange && !attack) release();
  if (dist < setUpDistance && !setUped) chooseTargets();
  if (dist < attackRange) {
    // Runs on every frame in range, not just the one of the release, so the wall keeps sinking
    // while the army is near.
    transform().translate(Vector3(0, -kSinkPerFrame, 0));
    if (arrowsAmountText) arrowsAmountText->text.clear();
  }
}

void ArrowWallTrap::release() {
  const size_t loosed = std::min(static_cast<size_t>(std::max(arrowsAmount, 0)), allActiveArrows.size());
  for (size_t i = 0; i < loosed; ++i)
    if (units::ArrowsDamageController* flight = controllerOf(i)) flight->setEnabled(true);
  attack = true;
  spawnEffect(deathEffect, transform());
}

void ArrowWallTrap::chooseTargets() {
  // Set before anything else, so targeting happens once even when the army has no shield bearers.
  // In that case the army is not halted and no GoBack is scheduled.
  setUped = true;
  GetLists();
  SetTargets();
  if (shieldsTargets.empty()) return;
  setArmyState(_cp.get(), units::FlockUnitState::FIGHTING);
  if (_cp) _cp->GoAhead(WEAPON::SHIELD);
  // The string matches the op registered at the end of this file; keep the two the same when
  // renaming.
  platform::Engine::current().invoke(*this, "GoBack", kShieldsAheadTime);
}

void ArrowWallTrap::GetLists() {
  if (_cp) sortByWeapon(*_cp, WEAPON::SHIELD, shieldsTargets, otherTargets);
}

void ArrowWallTrap::SetTargets() {
  const size_t shields = shieldsTargets.size();
  const size_t others = otherTargets.size();
  // With 2 shield bearers, 3 others and 8 arrows the limit is 3 + 2 * 2 = 7. Arrows 0 and 1 aim at
  // the shield bearers, 2 to 4 at the others, 5 and 6 at the shield bearers again, and arrow 7
  // keeps the target it had.
  for (size_t i = 0; i < allActiveArrows.size() && i < others + 2 * shields; ++i) {
    platform::Ref<platform::Transform> target;
    if (i < shields) {
      target = shieldsTargets[i];
    } else if (i - shields < others) {
      target = otherTargets[i - shields];
    } else {
      target = shieldsTargets[i - shields - others];
      platform::debugLog("ArrowWallTrap " + gameObject().path() + ": second arrow " + std::to_string(i - shields));
    }
    if (units::ArrowsDamageController* flight = controllerOf(i)) flight->target = target;
  }
}

void ArrowWallTrap::GoBack() {
  setArmyState(_cp.get(), units::FlockUnitState::WALKING);
  if (_cp) _cp->StopGoAhead(WEAPON::SHIELD);
}

// Sorts and aims again without halting the army or touching setUped.
void ArrowWallTrap::PlayerInFirstRange() {
  GetLists();
  SetTargets();
}

void ArrowWallTrap::onTriggerEntry(platform::Collider& other) {
  // Disables this component only; the wall's object and its arrows are left as they are.
  if (other.gameObject().compareTag("Player")) setEnabled(false);
}

// The index must be below allActiveArrows.size(), which both callers ensure through their loop
// limits. Gives null when the arrow is gone or carries no controller.
units::ArrowsDamageController* ArrowWallTrap::controllerOf(size_t arrow) const {
  platform::GameObject* copy = allActiveArrows[arrow].get();
  return copy ? copy->getComponent<units::ArrowsDamageController>() : nullptr;
}

void registerArrowWallTrap() {
  using A = ArrowWallTrap;
  platform::registry()
      .add<A>("ArrowWallTrap")
      .field("arrowPref", &A::arrowPref).required()
      .field("arrowsAmount", &A::arrowsAmount)
      .field("attackDistance", &A::attackDistance)
      .field("arrowsAmountText", &A::arrowsAmountText)
      .field("setUpDistance", &A::setUpDistance)
      .field("setUped", &A::setUped)
      .field("attack", &A::attack)
      .field("arrows", &A::arrows)
      .field("allActiveArrows", &A::allActiveArrows)
      .field("arrowsSlot", &A::arrowsSlot)
      .field("slots", &A::slots)
      .field("targetPlayer", &A::targetPlayer)
      .field("dist", &A::dist)
      .field("otherTargets", &A::otherTargets)
      .field("shieldsTargets", &A::shieldsTargets)
      .field("_cp", &A::_cp)
      .field("deathEffect", &A::deathEffect)
      .op("GetLists", &A::GetLists)
      .op("SetTargets", &A::SetTargets)
      .op("GoBack", &A::GoBack)
      .op("PlayerInFirstRange", &A::PlayerInFirstRange)
      .check([](const A& wall, platform::Problems& p) {
        const std::string amount = std::to_string(wall.arrowsAmount);
        if (wall.arrowsAmount > A::kArrowPool)
          p.add("arrowsAmount", "at most " + std::to_string(A::kArrowPool) + " arrows (the wall's store), got " + amount);
        // Adds both sources because onSetUp appends the children of arrowsSlot to slots.
        const size_t positions = wall.slots.size() + (wall.arrowsSlot ? wall.arrowsSlot->transform().children().size() : 0);
        // The test for a positive amount comes first, so the cast never sees a negative number.
        if (wall.arrowsAmount > 0 && positions < static_cast<size_t>(wall.arrowsAmount))
          p.add("arrowsSlot", "has " + std::to_string(positions) + " arrow positions (children of arrowsSlot and slots) for " +
                                  amount + " arrows; every arrow needs one");
        if (wall.arrowPref && !wall.arrowPref->getComponent<units::ArrowsDamageController>())
          p.add("arrowPref", "the arrow template needs an ArrowsDamageController");
      });
}

}  // namespace traps
