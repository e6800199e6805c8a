#include "bot/autopilot.h"

#include <algorithm>

#include "crowd/target_movement.h"
#include "platform/input.h"

namespace bot {

namespace {
// Joystick deflection per unit of sideways distance still to cover: full deflection from 1.5
// units away, so the army settles on its mark without swinging past it.
constexpr float kSteerGain = 1.0f / 1.5f;
}  // namespace

Autopilot::Autopilot(Mode mode, uint64_t seed) : mode_(mode), random_(seed) {}

void Autopilot::steer(platform::Engine& engine) {
  platform::Input& input = engine.service<platform::Input>();
  if (!started_) {
    // One click lifts the first-touch freeze; no finger stays down, so a later freeze (the
    // lose panel, the level-complete panel) is never lifted by the pilot. It lands off the
    // screen, so it presses no button.
    input.click(-1, -1);
    started_ = true;
  }
  horizontal_ = mode_ == Mode::random ? randomSwerve(engine) : lookahead(engine);
  input.setScriptedJoystick(true, horizontal_, 0);
}

float Autopilot::lookahead(platform::Engine& engine) {
  const crowd::TargetMovement* leader = crowd::TargetMovement::instance.get();
  if (!leader) return 0;
  const std::optional<float> target = lookahead_.target(engine);
  if (!target) return 0;
  return std::clamp((*target - leader->transform().position().x) * kSteerGain, -1.0f, 1.0f);
}

float Autopilot::randomSwerve(platform::Engine& engine) {
  const double now = engine.time().gameTime;
  if (now >= nextSwerveAt_) {
    swerve_ = random_.range(-1.0f, 1.0f);
    nextSwerveAt_ = now + static_cast<double>(random_.range(0.3f, 1.5f));
  }
  return swerve_;
}

}  // namespace bot
