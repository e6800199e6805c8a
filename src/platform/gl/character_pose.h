// Poses the soldier's parts from its animation state: a run cycle (phase from the controller's
// "WalkingOffset", speed from "AnimationVelocity"), a strike on "Attack", arms up on "Falling".
#pragma once

#include <string>

#include "platform/gl/mat4.h"

namespace platform::gl {

enum class HeldWeapon { none, sword, axe, bow, shield };

// The weapon an override set ("sword", "axe", "bow", "shield", "fist") puts in the hands.
HeldWeapon weaponFromOverride(const std::string& overrideName);
// The model drawn for a held weapon; nullptr for none.
const char* weaponModel(HeldWeapon w);

struct PoseInput {
  float cyclePhase = 0;  // run cycle, in cycles (only the fraction matters)
  float runAmount = 1;   // 0 standing ... 1 full stride
  float attack = -1;     // progress of a strike 0 ... 1, or < 0 when none is playing
  bool falling = false;
};

// Part matrices relative to the character's own pose (feet at the origin, facing +z).
struct SoldierPose {
  Mat4 body, head, armLeft, armRight, legLeft, legRight;
  Mat4 weapon;  // valid when the weapon is not none
};

SoldierPose poseSoldier(const PoseInput& in, HeldWeapon weapon);

// Per-character clock the renderer keeps between frames.
struct CharacterClock {
  double phase = 0;        // accumulated cycles
  int attacksSeen = 0;     // the animator's Attack trigger count last frame
  float attackTime = -1;   // seconds into the current strike, < 0 when none
  static constexpr float kAttackSeconds = 0.45f;
  static constexpr float kCyclesPerVelocity = 0.45f;  // run cycles per second per unit of AnimationVelocity

  // Advances by `dt` seconds of game time and returns the pose input for this frame.
  PoseInput advance(float dt, float animationVelocity, float walkingOffset, int attackCount, bool falling);
};

}  // namespace platform::gl
