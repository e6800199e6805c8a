// One animation override set per weapon, held by value in a soldier's FlockBase.
#pragma once

#include "feature_gate/weapon.h"
#include "platform/animation.h"

namespace units {

struct WeaponAnimatorOverrides {
  platform::AnimatorOverrideRef Axe;
  platform::AnimatorOverrideRef Bow;
  platform::AnimatorOverrideRef Fist;
  platform::AnimatorOverrideRef Shield;
  platform::AnimatorOverrideRef Sword;

  static void describe(platform::RecordBuilder<WeaponAnimatorOverrides>& b) {
    b.field("Axe", &WeaponAnimatorOverrides::Axe)
        .field("Bow", &WeaponAnimatorOverrides::Bow)
        .field("Fist", &WeaponAnimatorOverrides::Fist)
        .field("Shield", &WeaponAnimatorOverrides::Shield)
        .field("Sword", &WeaponAnimatorOverrides::Sword);
  }
};

}  // namespace units
