// The autopilot: plays a level by setting what the on-screen joystick yields, frame by frame.
// The look-ahead pilot steers for the better gate of each pair, the stronger branch of a fork,
// around hazards and towards coins; the random pilot swerves at random. phalanx-sim play and the
// window app's --bot both drive the game through this class.
#pragma once

#include <cstdint>

#include "bot/lookahead.h"
#include "platform/engine.h"
#include "platform/random.h"

namespace bot {

enum class Mode { lookahead, random };

class Autopilot {
 public:
  // `seed` drives the random pilot only; the look-ahead pilot is deterministic by itself.
  Autopilot(Mode mode, uint64_t seed);

  // Call once before each engine step: the first call starts the level (a click), every call
  // sets this frame's joystick values on the engine's input.
  void steer(platform::Engine& engine);

  // The player's own first touch starts the level (the pilot takes over from it): steer() then
  // makes no click of its own, which would replace the player's press, and so the button it is on.
  void leaveStartToPlayer() { started_ = true; }

  // The horizontal value chosen by the last steer() call, in -1 ... 1.
  float lastHorizontal() const { return horizontal_; }

 private:
  float lookahead(platform::Engine& engine);
  float randomSwerve(platform::Engine& engine);

  Mode mode_;
  Lookahead lookahead_;
  platform::Random random_;
  bool started_ = false;
  float horizontal_ = 0;
  float swerve_ = 0;
  double nextSwerveAt_ = 0;
};

}  // namespace bot
