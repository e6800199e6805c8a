/*
 * Describes the army and its leader point to the platform registry by pairing text names with
 * member pointers and methods. registerCrowdTypes is the way in; it runs one file-local function
 * per type, and a static flag keeps a second call from repeating them. The army's description ends
 * in a check that reports every bad setting it finds into a problem list rather than stopping at
 * the first. The text names stand apart from the C++ names, so renaming a member leaves its
 * registered name unchanged until the string is edited too.
 */
#include "crowd/register_types.h"

#include <algorithm>

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "platform/effects.h"
#include "platform/input.h"
#include "platform/registry.h"
#include "platform/rendering.h"
#include "units/flock_base.h"
#include "units/soldier.h"

namespace crowd {

namespace {

// registerFormationShiftOps calls add with the same type and the same name to attach GoAhead,
// StopGoAhead and GetMaxZ, so the two names have to stay equal.
void registerCrowdPositioner() {
  using C = CrowdPositioner;
  platform::registry()
      .add<C>("CrowdPositioner")
      .field("gapSize", &C::gapSize)
      .field("currentActiveChildren", &C::currentActiveChildren)
      .field("numberText", &C::numberText)
      .field("canvasText", &C::canvasText)
      .field("childrenPrefab", &C::childrenPrefab).required()
      .field("maxPositions", &C::maxPositions)
      .field("aliveStart", &C::aliveStart)
      .field("xMovementRange", &C::xMovementRange)
      .field("xMovementCenter", &C::xMovementCenter)
      .field("LerpXMovementCenter", &C::LerpXMovementCenter)
      .field("minXPosition", &C::minXPosition)
      .field("maxXPosition", &C::maxXPosition)
      .field("initialLife", &C::initialLife)
      .field("InitialWeapon", &C::InitialWeapon)
      .field("positions", &C::positions)
      .field("children", &C::children)
      .field("flock", &C::flock)
      .field("occupiedPos", &C::occupiedPos)
      .field("deathParticleSystem", &C::deathParticleSystem)
      .field("splashDeathParticle", &C::splashDeathParticle)
      .field("hitSparkParticle", &C::hitSparkParticle)
      .field("goingForward", &C::goingForward)
      .field("unitsGoingForward", &C::unitsGoingForward)
      .field("backArmyValues", &C::backArmyValues)
      .field("frontArmyValues", &C::frontArmyValues)
      .field("frontestArmyValues", &C::frontestArmyValues)
      .op("GetTargetMovement", &C::GetTargetMovement)
      .op("AddArmy", &C::AddArmy)
      .op("EquipArmy", &C::EquipArmy)
      .op("CurrentActiveChildren", &C::CurrentActiveChildren)
      .op("SetPositions", &C::SetPositions)
      .op("PutTextOnCenterOfMass", &C::PutTextOnCenterOfMass)
      .op("getMinXPosition", &C::getMinXPosition)
      .op("getMaxXPosition", &C::getMaxXPosition)
      .op("getActiveChildren", &C::getActiveChildren)
      .op("RemoveArmy", &C::RemoveArmy)
      .op("playHitSparkAt", &C::playHitSparkAt)
      .op("setAllUnitStates", &C::setAllUnitStates)
      .op("setAllUnitsToFight", &C::setAllUnitsToFight)
      .check([](const C& c, platform::Problems& p) {
        // A pool larger than the formation gets its own message, which names the slot count. The
        // else keeps such a value from being reported twice and leaves inRange to catch negative
        // numbers.
        if (c.maxPositions > C::kSlotCount)
          p.add("maxPositions", "must be at most " + std::to_string(C::kSlotCount) + " (the formation has " +
                                    std::to_string(C::kSlotCount) + " slots), got " + std::to_string(c.maxPositions));
        else p.inRange("maxPositions", c.maxPositions, 0, C::kSlotCount, "the formation's slots");
        // maxPositions may itself be out of range here, so it is clamped before it serves as the
        // upper bound. With maxPositions at -5 the allowed range for aliveStart is 0 to 0 rather
        // than 0 to -5.
        p.inRange("aliveStart", c.aliveStart, 0, std::clamp(c.maxPositions, 0, C::kSlotCount), "the army's pool");
        // The null test comes first because the component lookups go through the reference. A pool
        // soldier lacking either component would be passed over by GoAhead and StopGoAhead.
        if (c.childrenPrefab && (!c.childrenPrefab->getComponent<units::FlockBase>() ||
                                 !c.childrenPrefab->getComponent<units::Soldier>()))
          p.add("childrenPrefab", "the soldier template needs a FlockBase and a Soldier component");
      });
}

// Some registered values do not last: onSetUp rebuilds enemyCrowds, and walk overwrites minimumX
// and maximumX while there is an army. maxForwardSpeed is required because its default of 0 would
// make walk cut the cruising speed to 0 in its first step.
void registerTargetMovement() {
  using T = TargetMovement;
  platform::registry()
      .add<T>("TargetMovement")
      .staticField("instance", &T::instance)
      .field("tf", &T::tf)
      .field("dragToMove", &T::dragToMove).required()
      .field("Joystick", &T::Joystick).required()
      .field("joystickHorizontal", &T::joystickHorizontal)
      .field("forwardSpeed", &T::forwardSpeed)
      .field("maxForwardSpeed", &T::maxForwardSpeed).required()
      .field("accel", &T::accel)
      .field("constantForwardSpeed", &T::constantForwardSpeed)
      .field("horizontalSpeed", &T::horizontalSpeed)
      .field("minimumX", &T::minimumX)
      .field("maximumX", &T::maximumX)
      .field("crowdPositioner", &T::crowdPositioner)
      .field("unitState", &T::unitState)
      .field("enemyCrowds", &T::enemyCrowds)
      .field("currentCrowdToFight", &T::currentCrowdToFight)
      .field("currentEnemyCrowdScript", &T::currentEnemyCrowdScript)
      .field("isUsingEquippingVersionOfGame", &T::isUsingEquippingVersionOfGame)
      .field("cameraTf", &T::cameraTf)
      .field("defaulfCameraRotation", &T::defaulfCameraRotation)
      .op("IsUsingEquippingVersionOfGame", &T::IsUsingEquippingVersionOfGame)
      .op("getCrowdPositioner", &T::getCrowdPositioner)
      .op("getCurrentEnemyCrowdScript", &T::getCurrentEnemyCrowdScript)
      .op("closestCrowdPositioner", &T::closestCrowdPositioner)
      .op("updateCurrentCrowdTarget", &T::updateCurrentCrowdTarget)
      .op("CameraPositioning", &T::CameraPositioning);
}

}  // namespace

void registerCrowdTypes() {
  // The flag is set before the two calls, so even a call made from within them would return at
  // once.
  static bool done = false;
  if (done) return;
  done = true;
  registerCrowdPositioner();
  registerTargetMovement();
}

}  // namespace crowd
