// One animation override set per weapon, held by value in a soldier's FlockBase.
#pragma once

#include "feature_gate/weapon.h"
#include "platform/animation.h"
#include "platform/field_types.h"

namespace units {

struct WeaponAnimatorOverrides {
  platform::AnimatorOverrideRef Axe;
  platform::AnimatorOverrideRef Bow;
  platform::AnimatorOverrideRef Fist;
  platform::AnimatorOverrideRef Shield;
  platform::AnimatorOverrideRef Sword;

  static void describe(platform::RecordBuilder<WeaponAnimatorOverrides>& b);
};

}  // namespace units
