// Whether an army (its leader point) and each of its soldiers walk in formation or fight.
#pragma once

#include "platform/field_types.h"

namespace units {

enum class FlockUnitState { WALKING = 0, FIGHTING = 1 };

}  // namespace units

PHALANX_ENUM_NAMES(units::FlockUnitState, "WALKING", "FIGHTING")
