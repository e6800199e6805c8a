// The army and its leader point as a gate sees them. A gate knows nothing else of the game: it
// reaches the player's army only through these two interfaces.
#pragma once

#include <cstdint>

#include "feature_gate/weapon.h"

namespace feature_gate {

class ITargetMovement {
 public:
  virtual ~ITargetMovement();
  // Whether gates hand weapons to soldiers already in play instead of adding armed ones.
  virtual bool IsUsingEquippingVersionOfGame() = 0;
};

class ICrowdPositioner {
 public:
  virtual ~ICrowdPositioner();
  // The leader point on the army's own object, or nullptr (valid for the current call).
  virtual ITargetMovement* GetTargetMovement() = 0;
  // Places up to quantityToAdd new soldiers carrying weaponToAdd.
  virtual void AddArmy(int32_t quantityToAdd, WEAPON weaponToAdd) = 0;
  // Hands weaponToAdd to up to quantityToAdd unarmed soldiers in play.
  virtual void EquipArmy(int32_t quantityToAdd, WEAPON weaponToAdd) = 0;
  // Soldiers in play.
  virtual int32_t CurrentActiveChildren() = 0;
};

}  // namespace feature_gate
