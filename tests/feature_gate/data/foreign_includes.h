// Not compiled: the include check is run on this folder and must name each foreign header below
// and none of the allowed ones.
#pragma once

#include <vector>

#include "feature_gate/weapon.h"
#include "platform/engine.h"
#include "crowd/crowd_positioner.h"
#include <units/soldier.h>
#  include "../gates/old_gate.h"
