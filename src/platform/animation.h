// Animation state. A controller has named states and float, bool and trigger parameters; an
// override set swaps the controller's clips by name (one set per weapon for soldiers). Headless
// runs keep the state only; the renderer poses characters from it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"

namespace platform {

struct AnimationClip {
  std::string name;
  float length = 1.0f;  // seconds
  bool loop = true;
};

struct AnimatorController {
  std::string name;
  std::vector<std::string> states;              // the first is the default state
  std::map<std::string, std::string> stateClip;  // state -> clip name
  std::vector<std::string> floatParams, boolParams, triggerParams;
};

// Replaces clips of a controller by name.
struct AnimatorOverride {
  std::string name;
  std::map<std::string, std::string> clips;  // original clip -> replacement clip
};

using AnimatorControllerRef = std::shared_ptr<const AnimatorController>;
using AnimatorOverrideRef = std::shared_ptr<const AnimatorOverride>;

// Built-in controllers and override sets by name ("soldier"; "axe", "bow", "fist", "shield",
// "sword"); nullptr for an unknown name.
AnimatorControllerRef findAnimatorController(const std::string& name);
AnimatorOverrideRef findAnimatorOverride(const std::string& name);

class Animator : public Component {
  PHALANX_COMPONENT(Animator)
 public:
  AnimatorControllerRef controller;
  AnimatorOverrideRef overrides;  // the override set in force, or none

  // Plays `state` from `normalizedTime` (0 ... 1) of it.
  void play(const std::string& state, float normalizedTime = 0.0f);
  void setFloat(const std::string& name, float value);
  float getFloat(const std::string& name) const;
  void setBool(const std::string& name, bool value);
  bool getBool(const std::string& name) const;
  void setTrigger(const std::string& name);
  void resetTrigger(const std::string& name);
  bool isTriggerSet(const std::string& name) const;

  const std::string& currentState() const { return state_; }
  float normalizedTime() const { return normalizedTime_; }
  // The clip the current state shows, after overrides.
  std::string currentClip() const;
  int triggerCount(const std::string& name) const;  // times the trigger was set

 protected:
  void onFrame() override;

 private:
  std::string state_;
  float normalizedTime_ = 0;
  std::map<std::string, float> floats_;
  std::map<std::string, bool> bools_;
  std::map<std::string, int> triggers_;       // pending triggers
  std::map<std::string, int> triggerCounts_;  // all-time count, for tests and the renderer
};

}  // namespace platform
