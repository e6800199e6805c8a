// A soldier's behaviour: keeps its slot in the running formation, leans into the player's
// steering, grows in when added during play, falls off the track's edges, and carries its life.
// The fields are the soldier's whole record, in the order the soldier template lists them.
#pragma once

#include <cstdint>
#include <vector>

#include "feature_gate/weapon.h"
#include "platform/assets.h"
#include "platform/object.h"
#include "units/casualties.h"
#include "units/army_link.h"
#include "units/flock_unit_state.h"
#include "units/soldier.h"
#include "units/weapon_animator_overrides.h"

namespace platform {
class Animator;
class ParticleEffect;
class RigidBody;
class SkinnedMeshRenderer;
}  // namespace platform


namespace units {

using feature_gate::WEAPON;

class FlockBase : public platform::Component {
  PHALANX_COMPONENT(FlockBase)
 public:
  platform::Ref<Soldier> soldier;
  platform::Ref<platform::Transform> target;        // the army object the slot follows
  platform::Ref<platform::Transform> currentEnemy;  // the opponent in a fight
  platform::Ref<platform::Transform> tf;
  platform::Ref<platform::RigidBody> rg;
  platform::Vector3 targetDifference;         // slot offset from target, world axes
  platform::Vector3 initialTargetDifference;  // targetDifference as set up
  float distanceFromTarget = 0;
  platform::Vector3 direction;
  float verticalSpeed = 8;    // along the track, units per second
  float horizontalSpeed = 8;  // sideways, units per second
  float lerpSpeed = 13;
  bool isFalling = false;
  float currentFallSpeed = 0;  // units per second
  float vision = 5;
  float separation = 1;
  std::vector<platform::Ref<platform::Transform>> nearbyTranforms;
  float cohesionStrenght = 1;
  float aligmentStrenght = 1;
  float avoidanceStrenght = 1;
  float targetStrenght = 1;
  platform::Ref<platform::Animator> animator;
  WeaponAnimatorOverrides weaponAnimatorOverrides;
  float curAttackRange = 1;
  float meeleeAtackRange = 1;
  float rangedAttackRange = 4;
  platform::Ref<platform::Transform> arrow;  // drawn on the bow; rests at kArrowRest
  platform::Ref<platform::GameObject> arrowDamage;
  int32_t arrowAmmunition = 2;
  platform::Ref<ILeader> targetMovement;
  float timeCurrentAttack = 0;
  bool isPlayer = false;
  platform::Ref<IArmy> crowdPositioner;
  float life = 2;
  std::vector<platform::MaterialRef> lifeMaterials;  // body colours by life band
  platform::Ref<platform::SkinnedMeshRenderer> meshRenderer;
  float initialLife = 2;  // what the army restores
  float curLife = 2;      // what every walking frame restores
  float dancingDelay = 0;  // phase of the standing wiggle, seconds
  float obstacleResistance = 2;
  platform::MaterialRef shieldCloth;
  platform::MaterialRef arrowCloth;
  platform::MaterialRef swordCloth;
  FlockUnitState unitState = FlockUnitState::WALKING;
  platform::Ref<platform::ParticleEffect> changeEquippedWeaponParticle;

  static constexpr platform::Vector3 kArrowRest{0, 0, -0.339f};

  // ---- weapon set-up
  // Applies the present weapon (soldier's _weap): body material, life, attack range, animations.
  void ConfigureSoldierType();
  // The weapon becomes w, then ConfigureSoldierType(); models and effect are left alone.
  void changeWeapon(WEAPON w);
  // Inline: every walking frame asks. The record is looked up again only once it has gone.
  WEAPON getWeapon() {
    if (Soldier* s = soldier.get()) return s->_weap;
    return weaponLookedUpAgain();
  }
  void playChangeEquippedWeaponParticle();

  // ---- life
  // Takes d damage: hit spark, removal from the army at life 0 or below, body colour.
  void getDamaged(float d);
  // Damage from a known source; getDamaged is a fight's blow.
  void getDamagedBy(float d, DeathCause cause);
  // Body material by life band; needs at least three life materials.
  void changeColorBasedOnLife();
  void SetLife(float i);
  void RecoverLife();

  // ---- motion
  // The falling test: ground under the soldier, or a fall at 15 units/s² down to removal at -20.
  void Fall();

  // ---- combat
  // Damage of one blow by a soldier armed with `attacker` on one armed with `opponent`; the axe's
  // figure is per soldier on its sweep.
  static float blowDamage(WEAPON attacker, WEAPON opponent);
  // currentEnemy becomes the nearest active soldier of the opposing army (the earlier one in pool
  // order on a tie), or none.
  void GetClosestEnemy();
  // One frame of striking: the 0.5 s cycle with its hit when the timer passes 0.25 s.
  void Attack();
  void setNewEnemyTarget(platform::Ref<platform::Transform> t);

 protected:
  void onActivate() override;
  void onSetUp() override;
  void onFrame() override;

 private:
  WEAPON weaponLookedUpAgain();
  void walkingStep(float dt);
  void fightingStep(float dt);
  void advanceOnArmy(float dt);
  void closeIn(float dt);
  void landHit();
  void axeSweep();
  void shootArrow(FlockBase& opponent);
  void growOrFall(float dt);
  platform::Vector3 restingFacing() const;
  // Turns the soldier to look along `forward` (world), unless it already does.
  void face(const platform::Vector3& forward);

  // What the last face() worked from and gave; the parent is only compared, never followed.
  struct Facing {
    const platform::Transform* parent = nullptr;
    platform::Vector3 forward;
    platform::Quaternion parentRotation;
    platform::Quaternion local;
  };
  Facing faced_{nullptr, platform::Vector3(0, 0, 0), platform::Quaternion{0, 0, 0, 0}, platform::Quaternion{0, 0, 0, 0}};
};

}  // namespace units
