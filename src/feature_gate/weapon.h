// The enums a gate and the army agree on: what a soldier carries and what a gate does.
#pragma once

#include "platform/field_types.h"

namespace feature_gate {

// A soldier's weapon; FIST means unarmed.
enum class WEAPON { FIST = 0, BOW_AND_ARROW = 1, SWORD = 2, AXE = 3, SHIELD = 4 };

// A gate's arithmetic.
enum class OPERATION { ADDITION = 0, MULTIPLICATION = 1, NONE = 2 };

}  // namespace feature_gate

PHALANX_ENUM_NAMES(feature_gate::WEAPON, "FIST", "BOW_AND_ARROW", "SWORD", "AXE", "SHIELD")
PHALANX_ENUM_NAMES(feature_gate::OPERATION, "ADDITION", "MULTIPLICATION", "NONE")
