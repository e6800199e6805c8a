// Poses the soldier's parts from its animator: the clip playing (after the weapon's override
// set) and the phase in it. The animator already folds "AnimationVelocity" into the run cycle's
// speed and "WalkingOffset" into its phase, and moves to the attack and fall clips on "Attack"
// and "Falling"; each clip here is a pose as a function of that phase.
#pragma once

#include <string>

#include "platform/gl/mat4.h"

namespace platform::gl {

enum class HeldWeapon { none, sword, axe, bow, shield };

// The weapon an override set ("sword", "axe", "bow", "shield", "fist") puts in the hands.
HeldWeapon weaponFromOverride(const std::string& overrideName);
// The model drawn for a held weapon; nullptr for none.
const char* weaponModel(HeldWeapon w);

enum class Motion { run, attack, fall };
// What a clip of the soldier controller or its override sets shows ("Run", "SwordRun",
// "Attack", "AxeChop", "Fall", ...). Unknown clips run.
Motion motionOfClip(const std::string& clip);

// Part matrices relative to the character's own pose (feet at the origin, facing +z, the rig's
// own size: scale by SoldierRig::kScale for the 1.8 tall soldier).
struct SoldierPose {
  Mat4 body, head, armLeft, armRight, legLeft, legRight;
  Mat4 weapon;  // valid when the weapon is not none
};

// `phase` is the clip's, 0 ... 1 (a run cycle's stride, a strike's progress).
SoldierPose poseSoldier(Motion motion, float phase, HeldWeapon weapon);

}  // namespace platform::gl
