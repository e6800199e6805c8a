// A soldier's weapon: its models, its weapon set-up, and the bone follower of weapon models.
#include "platform/animation.h"
#include "platform/effects.h"
#include "platform/rendering.h"
#include "units/flock_base.h"
#include "units/soldier.h"
#include "units/weapon_bone.h"

namespace units {

// The result points into this Soldier's own lists, so it must not outlive the soldier; FIST has no
// models and gives nullptr.
std::vector<platform::Ref<platform::GameObject>>* Soldier::modelsFor(WEAPON w) {
  switch (w) {
    case WEAPON::AXE: return &AxeGOs;
    case WEAPON::BOW_AND_ARROW: return &BowGOs;
    case WEAPON::SHIELD: return &ShieldGOs;
    case WEAPON::SWORD: return &SwordGOs;
    default: return nullptr;
  }
}

void Soldier::setModelsActive(const std::vector<platform::Ref<platform::GameObject>>& models, bool active) {
  for (const auto& m : models)
    if (m) m->setActive(active);
}

void FlockBase::ConfigureSoldierType() {
  // FIST and AXE bring no cloth and no life of their own: the body keeps what it had.
  auto apply = [this](const platform::MaterialRef* cloth, float full, float range,
                      const platform::AnimatorOverrideRef& overrides) {
    // Not final: changeColorBasedOnLife(), which onSetUp() runs straight afterwards, can replace
    // this cloth with a life-band material.
    if (cloth && meshRenderer) meshRenderer->material = *cloth;
    if (full > 0) {
      // Both are set because walkingStep() copies curLife into life every frame; a shield's 4
      // written to life alone would be lost on the next walking frame.
      curLife = full;
      life = full;
    }
    // For a bow this holds only while arrows last: shootArrow() drops it to melee range at zero
    // ammunition, and walkingStep() restores it.
    curAttackRange = range;
    if (animator) animator->overrides = overrides;
  };
  const WeaponAnimatorOverrides& o = weaponAnimatorOverrides;
  switch (getWeapon()) {
    case WEAPON::SHIELD: apply(&shieldCloth, 4, meeleeAtackRange, o.Shield); break;
    case WEAPON::BOW_AND_ARROW: apply(&arrowCloth, 2, rangedAttackRange, o.Bow); break;
    case WEAPON::SWORD: apply(&swordCloth, 2, meeleeAtackRange, o.Sword); break;
    case WEAPON::AXE: apply(nullptr, 0, meeleeAtackRange, o.Axe); break;
    case WEAPON::FIST: apply(nullptr, 0, meeleeAtackRange, o.Fist); break;
    default: break;
  }
}

void FlockBase::changeWeapon(WEAPON w) {
  if (!soldier) soldier = gameObject().getComponent<Soldier>();
  if (!soldier) return;
  // Must precede the set-up, which reads the weapon back through getWeapon().
  soldier->_weap = w;
  ConfigureSoldierType();
}

// Slow path of getWeapon(): caches what it finds, so later calls stay inline; without a Soldier it
// answers FIST and searches again next time.
WEAPON FlockBase::weaponLookedUpAgain() {
  Soldier* s = gameObject().getComponent<Soldier>();
  soldier = s;
  return s ? s->_weap : WEAPON::FIST;
}

void FlockBase::playChangeEquippedWeaponParticle() {
  if (changeEquippedWeaponParticle) changeEquippedWeaponParticle->play();
}

void WeaponBone::onFrame() {
  // Only the position follows the bone; rotation and scale are left as they are.
  if (bone) transform().setPosition(bone->position());
}

}  // namespace units
