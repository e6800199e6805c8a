// An army: a fixed pool of soldier objects, one per slot of a 127-slot hexagonal formation,
// made once at creation and then only activated and deactivated. Gates reach it through
// ICrowdPositioner; the leader point, the soldiers and the traps use the rest.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "feature_gate/crowd_interfaces.h"
#include "platform/object.h"
#include "platform/field_types.h"
#include "units/army_link.h"
#include "units/flock_unit_state.h"

namespace platform {
class ParticleEffect;
class TextLabel;
}  // namespace platform

namespace units {
class FlockBase;
}

namespace crowd {

using feature_gate::WEAPON;
using units::FlockUnitState;

class CrowdPositioner : public platform::Component, public feature_gate::ICrowdPositioner, public units::IArmy {
  PHALANX_COMPONENT(CrowdPositioner)
 public:
  static constexpr int kSlotCount = 127;

  float gapSize = 1.0f;  // distance between neighbouring slots
  int32_t currentActiveChildren = 0;
  platform::Ref<platform::TextLabel> numberText;
  platform::Ref<platform::Transform> canvasText;  // the count label's object
  platform::TemplateRef childrenPrefab;           // the soldier template
  int32_t maxPositions = 61;                      // pool size, at most kSlotCount
  int32_t aliveStart = 10;
  float xMovementRange = 12.0f;  // half-width of the lane
  float xMovementCenter = 0;
  float LerpXMovementCenter = 0;  // the lane centre as smoothed each frame
  float minXPosition = -12.0f;
  float maxXPosition = 12.0f;
  int32_t initialLife = 2;
  WEAPON InitialWeapon = WEAPON::FIST;
  std::vector<platform::Vector3> positions;  // slot offsets, built at creation
  std::vector<platform::Ref<platform::GameObject>> children;  // entry k: the soldier of slot k
  std::vector<platform::Ref<units::FlockBase>> flock;
  std::vector<bool> occupiedPos;
  platform::Ref<platform::ParticleEffect> deathParticleSystem;
  platform::Ref<platform::ParticleEffect> splashDeathParticle;
  platform::Ref<platform::ParticleEffect> hitSparkParticle;
  std::vector<bool> goingForward;
  std::vector<platform::Ref<platform::Transform>> unitsGoingForward;
  std::array<int32_t, 70> backArmyValues;      // archers' slots
  std::array<int32_t, 70> frontArmyValues;     // shield bearers' slots
  std::array<int32_t, 28> frontestArmyValues;  // axemen's slots

  CrowdPositioner();

  // ---- ICrowdPositioner
  feature_gate::ITargetMovement* GetTargetMovement() override;
  void AddArmy(int32_t quantityToAdd, WEAPON weaponToAdd) override;
  void EquipArmy(int32_t quantityToAdd, WEAPON weaponToAdd) override;
  int32_t CurrentActiveChildren() override { return currentActiveChildren; }

  // ---- formation
  // Builds the 127 slot offsets into positions.
  void SetPositions();
  // Moves the count label over the mean x and z of the soldiers in play.
  void PutTextOnCenterOfMass();
  // The mean place of the soldiers in play; false when none is.
  bool soldiersMiddle(platform::Vector3& middle);
  // The leader point's allowed x range, so that no soldier in play leaves the lane; also
  // stored in minXPosition and maxXPosition.
  void getMinAndMaxX(float& min, float& max);
  // The band each soldier clamps its own x to: the smoothed centre -/+ 12.
  float getMinXPosition() override;
  float getMaxXPosition() override;
  // The pool's objects whose own active flag is set, in pool order; valid for the current call.
  std::vector<platform::GameObject*> getActiveChildren();
  // The same list as references, kept between calls and rebuilt only after some object's active
  // flag has changed or the pool has been remade; an entry may read as none once destroyed.
  const std::vector<platform::Ref<platform::GameObject>>& activeChildren() override;
  const units::SoldierPositions& positionsInPlay() override;

  // ---- army changes
  // Pool entry `index` has died: frees its slot and shows the death effects. An entry that is
  // not in play, or an index outside the pool, changes nothing.
  void RemoveArmy(int32_t index) override;
  void playHitSparkAt(platform::Vector3 position) override;
  // Every soldier in play takes the state, forgets its enemy, stops, and gets its life back.
  void setAllUnitStates(FlockUnitState state);
  // Every soldier in play starts fighting; the opposing army is not stored.
  void setAllUnitsToFight(platform::Ref<platform::Transform> target);

  // ---- formation shifts
  // Sends every soldier in play armed with `type` ahead of the army as a wall.
  void GoAhead(WEAPON type);
  // Calls every soldier in play armed with `type` back to its slot.
  void StopGoAhead(WEAPON type);
  // The largest local z of the soldiers in play, at least 0.
  float GetMaxZ();

  // Writes currentActiveChildren into numberText, if the level gave one.
  void showCount();

 protected:
  void onCreate() override;
  void onFrame() override;

 private:
  bool inPool(int32_t slot) const { return slot >= 0 && slot < static_cast<int32_t>(children.size()); }
  // Tries slot s; returns whether a soldier was placed there.
  bool placeIfFree(int32_t slot, WEAPON weapon);
  void placeSoldier(int32_t slot, WEAPON weapon);

  // The pool slots of activeChildren(), in the same order.
  const std::vector<size_t>& activeSlots();
  void refreshActiveCache();

  // What activeChildren() was built from: the flag-change count and the pool's storage.
  std::vector<platform::Ref<platform::GameObject>> activeCache_;
  std::vector<size_t> activeSlots_;
  uint64_t activeCacheChanges_ = 0;  // 0: never built
  const void* activeCachePool_ = nullptr;
  size_t activeCachePoolSize_ = 0;
  uint64_t activeCacheBuilds_ = 0;  // grows with every rebuild of the list
  units::SoldierPositions positionsInPlay_;
};

}  // namespace crowd
