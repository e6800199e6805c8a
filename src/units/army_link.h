// The army and the player's leader point as a soldier sees them. The soldier module knows nothing
// else of the crowd module: the crowd's CrowdPositioner and TargetMovement implement these, so
// the dependency runs one way (crowd on units).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "units/soldier_positions.h"

namespace platform {
class GameObject;
class Transform;
}  // namespace platform

namespace units {

class IArmy {
 public:
  virtual ~IArmy();
  // The lane's edges a soldier of the army keeps inside.
  virtual float getMinXPosition() = 0;
  virtual float getMaxXPosition() = 0;
  // Soldiers in play, in pool order.
  virtual const std::vector<platform::Ref<platform::GameObject>>& activeChildren() = 0;
  // The world positions of the same soldiers, up to date; valid for the current call.
  virtual const SoldierPositions& positionsInPlay() = 0;
  // A hit spark where a soldier of the army is struck.
  virtual void playHitSparkAt(platform::Vector3 position) = 0;
  // Takes the soldier of pool entry `index` out of play (its death).
  virtual void RemoveArmy(int32_t index) = 0;
};

class ILeader {
 public:
  virtual ~ILeader();
  // The leader's own army, and the army it fights now; nullptr when none.
  virtual IArmy* ownArmy() = 0;
  virtual IArmy* armyToFight() = 0;
  // The object of the army it fights, or nullptr.
  virtual platform::Transform* crowdToFight() = 0;
  // The steering's latest horizontal value, which the player's soldiers lean into.
  virtual float horizontalLean() = 0;
  // The leader point itself.
  virtual platform::Transform& leaderPoint() = 0;

  // The level's leader point (the player's), set when it is created; reset at every level load.
  static platform::Ref<ILeader> player;
};

// Registers the reset of ILeader::player with the engine's class fields.
void registerArmyLinkFields();

}  // namespace units
