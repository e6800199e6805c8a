// Who is in an army: placing soldiers in free slots, arming soldiers in play, removing the dead,
// and the bulk switches between walking and fighting.
#include <algorithm>

#include "crowd/crowd_positioner.h"
#include "platform/effects.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "units/flock_base.h"
#include "units/soldier.h"

namespace crowd {

using platform::GameObject;

namespace {

// The slot table a weapon tries first, and how many of its entries it uses.
struct TablePass {
  const int32_t* entries = nullptr;
  size_t count = 0;
};

}  // namespace

void CrowdPositioner::AddArmy(int32_t quantityToAdd, WEAPON weaponToAdd) {
  TablePass pass;
  bool fill = true;
  switch (weaponToAdd) {
    case WEAPON::BOW_AND_ARROW: pass = {backArmyValues.data(), backArmyValues.size() - 1}; break;
    case WEAPON::AXE: pass = {frontestArmyValues.data(), frontestArmyValues.size() - 1}; break;
    case WEAPON::SHIELD: pass = {frontArmyValues.data(), frontArmyValues.size()}; break;
    case WEAPON::FIST:
    case WEAPON::SWORD: break;
    default: fill = false;  // not a weapon: nothing to place
  }
  int32_t count = 0;
  for (size_t i = 0; i < pass.count && count < quantityToAdd; ++i)
    if (placeIfFree(pass.entries[i], weaponToAdd)) ++count;
  // The general fill stops one short of the pool's end: the last entry is reached only through
  // the slot tables.
  const int32_t fillEnd = fill ? std::min(maxPositions, static_cast<int32_t>(children.size())) - 1 : 0;
  for (int32_t s = 0; s < fillEnd && count < quantityToAdd; ++s)
    if (placeIfFree(s, weaponToAdd)) ++count;

  currentActiveChildren += count;
  showCount();
}

bool CrowdPositioner::placeIfFree(int32_t slot, WEAPON weapon) {
  // Slot tables name slots up to 126; a smaller pool has no entry for the rest.
  if (!inPool(slot) || occupiedPos[static_cast<size_t>(slot)] || !children[static_cast<size_t>(slot)]) return false;
  placeSoldier(slot, weapon);
  return true;
}

void CrowdPositioner::placeSoldier(int32_t slot, WEAPON weapon) {
  const auto k = static_cast<size_t>(slot);
  GameObject& soldierObject = *children[k];
  soldierObject.setActive(true);
  occupiedPos[k] = true;
  if (auto* s = soldierObject.getComponent<units::Soldier>()) {
    if (auto* models = s->modelsFor(weapon)) units::Soldier::setModelsActive(*models, true);
    s->_weap = weapon;
    s->index = slot;
  }
  if (weapon != WEAPON::FIST && flock[k]) flock[k]->ConfigureSoldierType();
}

void CrowdPositioner::EquipArmy(int32_t quantityToAdd, WEAPON weaponToAdd) {
  int32_t equipped = 0;
  for (const auto& f : flock) {
    if (!f) continue;
    auto* s = f->gameObject().getComponent<units::Soldier>();
    if (!s || s->_weap != WEAPON::FIST || !f->gameObject().activeSelf()) continue;
    s->_weap = weaponToAdd;
    f->ConfigureSoldierType();
    units::Soldier::setModelsActive(s->BowGOs, weaponToAdd == WEAPON::BOW_AND_ARROW);
    units::Soldier::setModelsActive(s->AxeGOs, weaponToAdd == WEAPON::AXE);
    units::Soldier::setModelsActive(s->ShieldGOs, weaponToAdd == WEAPON::SHIELD);
    units::Soldier::setModelsActive(s->SwordGOs, weaponToAdd == WEAPON::SWORD);
    f->playChangeEquippedWeaponParticle();
    if (++equipped >= quantityToAdd) break;
  }
}

void CrowdPositioner::RemoveArmy(int32_t index) {
  // A death reported twice (or for a soldier never placed) must not count the army down again.
  if (!inPool(index) || !occupiedPos[static_cast<size_t>(index)]) return;
  const auto k = static_cast<size_t>(index);
  --currentActiveChildren;
  if (numberText) {
    if (currentActiveChildren <= 0) {
      if (canvasText) canvasText->gameObject().setActive(false);
    } else {
      showCount();
    }
  }
  occupiedPos[k] = false;
  GameObject* dead = children[k].get();
  if (!dead) return;
  if (auto* s = dead->getComponent<units::Soldier>()) {
    units::Soldier::setModelsActive(s->SwordGOs, false);
    units::Soldier::setModelsActive(s->BowGOs, false);
    units::Soldier::setModelsActive(s->AxeGOs, false);
    units::Soldier::setModelsActive(s->ShieldGOs, false);
  }
  dead->setActive(false);
  if (deathParticleSystem) {
    deathParticleSystem->transform().setPosition(dead->transform().position());
    deathParticleSystem->emit(40);
    if (splashDeathParticle) splashDeathParticle->emit(1);
  }
}

void CrowdPositioner::playHitSparkAt(platform::Vector3 position) {
  if (!hitSparkParticle) return;
  hitSparkParticle->transform().setPosition(position);
  hitSparkParticle->emit(3);
  if (auto* audio = gameObject().getComponent<platform::AudioSource>()) audio->play();
}

void CrowdPositioner::setAllUnitStates(FlockUnitState state) {
  for (const auto& f : flock) {
    if (!f || !f->gameObject().activeSelf()) continue;
    f->unitState = state;
    f->currentEnemy = nullptr;
    f->arrowAmmunition = 2;
    if (auto* body = f->gameObject().getComponent<platform::RigidBody>()) body->velocity = platform::Vector3::zero();
    f->life = f->initialLife;
  }
}

void CrowdPositioner::setAllUnitsToFight(platform::Ref<platform::Transform> target) {
  // Every frame of a fight: only the slots in play, in pool order (a soldier outside them is
  // not in play).
  for (const size_t k : activeSlots()) {
    if (k >= flock.size()) break;
    const auto& f = flock[k];
    if (!f || !f->gameObject().activeSelf()) continue;
    f->unitState = FlockUnitState::FIGHTING;
    if (auto* body = f->gameObject().getComponent<platform::RigidBody>()) body->velocity = platform::Vector3::zero();
  }
}

}  // namespace crowd
