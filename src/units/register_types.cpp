/*
 * Describes FlockBase, Soldier, WeaponBone and the WeaponAnimatorOverrides record to the platform
 * by pairing names, given as text, with member pointers. registerUnitsTypes() is the way in: it
 * runs registerArmyLinkFields() on each call and goes on to the component types on the first call
 * alone. The names are strings apart from the members, so renaming a member leaves its registered
 * name as it was, and a new member stays unregistered until a line is added here. The two helpers
 * have no guard of their own against a second run.
 */
#include "units/register_types.h"

#include "platform/animation.h"
#include "platform/effects.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/registry.h"
#include "units/flock_base.h"
#include "units/soldier.h"
#include "units/weapon_bone.h"

namespace units {

// FlockBase holds this record by value and registers it as the single field
// weaponAnimatorOverrides; the names inside it are given here.
void WeaponAnimatorOverrides::describe(platform::RecordBuilder<WeaponAnimatorOverrides>& b) {
  b.field("Axe", &WeaponAnimatorOverrides::Axe)
      .field("Bow", &WeaponAnimatorOverrides::Bow)
      .field("Fist", &WeaponAnimatorOverrides::Fist)
      .field("Shield", &WeaponAnimatorOverrides::Shield)
      .field("Sword", &WeaponAnimatorOverrides::Sword);
}

namespace {

void registerFlockBase() {
  using F = FlockBase;
  // arrow, lifeMaterials and meshRenderer are marked required(); the mark follows its field, so
  // move the two together.
  platform::registry()
      .add<F>("FlockBase")
      .field("soldier", &F::soldier)
      .field("target", &F::target)
      .field("currentEnemy", &F::currentEnemy)
      .field("tf", &F::tf)
      .field("rg", &F::rg)
      .field("targetDifference", &F::targetDifference)
      .field("initialTargetDifference", &F::initialTargetDifference)
      .field("distanceFromTarget", &F::distanceFromTarget)
      .field("direction", &F::direction)
      .field("verticalSpeed", &F::verticalSpeed)
      .field("horizontalSpeed", &F::horizontalSpeed)
      .field("lerpSpeed", &F::lerpSpeed)
      .field("isFalling", &F::isFalling)
      .field("currentFallSpeed", &F::currentFallSpeed)
      .field("vision", &F::vision)
      .field("separation", &F::separation)
      .field("nearbyTranforms", &F::nearbyTranforms)
      .field("cohesionStrenght", &F::cohesionStrenght)
      .field("aligmentStrenght", &F::aligmentStrenght)
      .field("avoidanceStrenght", &F::avoidanceStrenght)
      .field("targetStrenght", &F::targetStrenght)
      .field("animator", &F::animator)
      .field("weaponAnimatorOverrides", &F::weaponAnimatorOverrides)
      .field("curAttackRange", &F::curAttackRange)
      .field("meeleeAtackRange", &F::meeleeAtackRange)
      .field("rangedAttackRange", &F::rangedAttackRange)
      .field("arrow", &F::arrow).required()
      .field("arrowDamage", &F::arrowDamage)
      .field("arrowAmmunition", &F::arrowAmmunition)
      .field("targetMovement", &F::targetMovement)
      .field("timeCurrentAttack", &F::timeCurrentAttack)
      .field("isPlayer", &F::isPlayer)
      .field("crowdPositioner", &F::crowdPositioner)
      .field("life", &F::life)
      .field("lifeMaterials", &F::lifeMaterials).required()
      .field("meshRenderer", &F::meshRenderer).required()
      .field("initialLife", &F::initialLife)
      .field("curLife", &F::curLife)
      .field("dancingDelay", &F::dancingDelay)
      .field("obstacleResistance", &F::obstacleResistance)
      .field("shieldCloth", &F::shieldCloth)
      .field("arrowCloth", &F::arrowCloth)
      .field("swordCloth", &F::swordCloth)
      .field("unitState", &F::unitState)
      .field("changeEquippedWeaponParticle", &F::changeEquippedWeaponParticle)
      .op("ConfigureSoldierType", &F::ConfigureSoldierType)
      .op("changeWeapon", &F::changeWeapon)
      .op("getWeapon", &F::getWeapon)
      .op("playChangeEquippedWeaponParticle", &F::playChangeEquippedWeaponParticle)
      .op("getDamaged", &F::getDamaged)
      .op("changeColorBasedOnLife", &F::changeColorBasedOnLife)
      .op("SetLife", &F::SetLife)
      .op("RecoverLife", &F::RecoverLife)
      .op("Fall", &F::Fall);
}

// Data alone is registered: modelsFor() and setModelsActive() get no entry by name.
void registerSoldier() {
  using S = Soldier;
  platform::registry()
      .add<S>("Soldier")
      .field("index", &S::index)
      .field("_weap", &S::_weap)
      .field("AxeGOs", &S::AxeGOs)
      .field("BowGOs", &S::BowGOs)
      .field("ShieldGOs", &S::ShieldGOs)
      .field("SwordGOs", &S::SwordGOs);
}

}  // namespace

void registerUnitsTypes() {
  // Stands before the guard, so later calls run it again; below the return it would run once.
  registerArmyLinkFields();
  static bool done = false;
  if (done) return;
  // Set before the work, so a call that came back in here while registering would return at once
  // instead of adding the types twice. The flag has no lock: first calls must not overlap on two
  // threads.
  done = true;
  registerFlockBase();
  registerSoldier();
  platform::registry().add<WeaponBone>("WeaponBone").field("bone", &WeaponBone::bone);
}

}  // namespace units
