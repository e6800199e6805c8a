// Animation state. A controller has named states and float, bool and trigger parameters, and
// transitions between states on those parameters; an override set swaps the controller's clips
// by name (one set per weapon for soldiers). Headless runs keep the state only; the renderer
// poses characters from currentClip() and clipPhase().
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/registry.h"

namespace platform {

struct AnimationClip {
  std::string name;
  float length = 1.0f;  // seconds
  bool loop = true;
};

struct AnimatorState {
  std::string name;
  std::string clip;
  std::string speedParam;        // float parameter multiplying playback speed; empty for 1
  std::string cycleOffsetParam;  // float parameter shifting a looping clip's phase; empty for 0
};

// Leaves state `from` (empty: any state but `to`) for `to` when its condition holds.
struct AnimatorTransition {
  enum class When { trigger, boolTrue, boolFalse, clipEnded };
  std::string from, to;
  When when = When::clipEnded;
  std::string param;  // the trigger or bool; unused for clipEnded
};

struct AnimatorController {
  std::string name;
  std::vector<AnimatorState> states;  // the first is the default state
  std::vector<AnimatorTransition> transitions;  // checked in order, first that holds wins
  std::vector<std::string> floatParams, boolParams, triggerParams;

  const AnimatorState* state(const std::string& n) const;
  bool hasFloat(const std::string& n) const;
  bool hasBool(const std::string& n) const;
  bool hasTrigger(const std::string& n) const;

  // The names above as numbers (parameter ids, positions in `states`; -1 for none), worked out
  // once when a built-in controller is made, so a running animator compares no strings.
  struct Numbers {
    // When a transition may leave the state playing (its position; -1 for none): only from
    // `state`, or from any state but `state` (a position no state has: from any, or none).
    struct Transition {
      bool onlyFrom = false;
      int state = -1;
      int param = -1;
      AnimatorTransition::When when = AnimatorTransition::When::clipEnded;
      bool appliesIn(int current) const { return onlyFrom ? current == state : current != state; }
    };
    std::vector<int> speed, cycleOffset;       // by state
    std::vector<Transition> transitions;       // by transition
    // By state: the transitions that may leave it (their positions and rules), in the order they
    // are checked. A running animator looks only at these (the soldier's run cycle at two of four).
    struct Leaving {
      size_t transition;
      Transition rule;
    };
    std::vector<std::vector<Leaving>> leaving;
    std::vector<unsigned char> kinds;          // by parameter id: kFloat | kBool | kTrigger
    static constexpr unsigned char kFloat = 1, kBool = 2, kTrigger = 4;
    // A transition's rule from the positions of its states and parameter (-1: none by that name).
    static Transition ruleOf(const AnimatorTransition& t, int from, int to, int param);
  } numbers;
};

// A parameter name looked up once: callers that set a parameter every frame keep one (a static)
// instead of passing the name, which would be compared with the declared names at every call.
class AnimatorParameter {
 public:
  explicit AnimatorParameter(const std::string& name);
  int id() const { return id_; }  // -1 when no built-in controller declares the name

 private:
  int id_;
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
// Every clip a built-in controller or override set names; nullptr for an unknown name.
const AnimationClip* findAnimationClip(const std::string& name);
std::vector<std::string> animatorControllerNames();
std::vector<std::string> animatorOverrideNames();

class Animator : public Component {
  PHALANX_COMPONENT(Animator)
 public:
  AnimatorControllerRef controller;
  AnimatorOverrideRef overrides;  // the override set in force, or none

  // Plays `state` from `normalizedTime` (0 ... 1) of it. False, and nothing changes, when the
  // controller has no such state.
  bool play(const std::string& state, float normalizedTime = 0.0f);
  // Parameters the controller does not declare are ignored on write and read as 0 / false, so a
  // misspelt name shows up as a value that never changes rather than a parameter of its own.
  void setFloat(const std::string& name, float value) { setFloat(AnimatorParameter(name), value); }
  float getFloat(const std::string& name) const { return getFloat(AnimatorParameter(name)); }
  void setBool(const std::string& name, bool value) { setBool(AnimatorParameter(name), value); }
  bool getBool(const std::string& name) const { return getBool(AnimatorParameter(name)); }
  // A trigger stays set until a transition consumes it (or resetTrigger).
  void setTrigger(const std::string& name) { setTrigger(AnimatorParameter(name)); }
  void resetTrigger(const std::string& name) { resetTrigger(AnimatorParameter(name)); }
  bool isTriggerSet(const std::string& name) const { return isTriggerSet(AnimatorParameter(name)); }
  // The same by a parameter looked up before.
  void setFloat(AnimatorParameter p, float value);
  float getFloat(AnimatorParameter p) const { return valuesOf(p.id()).number; }
  void setBool(AnimatorParameter p, bool value) {
    if (Values* v = writable(p, AnimatorController::Numbers::kBool)) v->flag = value;
  }
  bool getBool(AnimatorParameter p) const { return valuesOf(p.id()).flag; }
  void setTrigger(AnimatorParameter p);
  void resetTrigger(AnimatorParameter p);
  bool isTriggerSet(AnimatorParameter p) const { return valuesOf(p.id()).pending; }

  // The state playing; the controller's default state until something plays.
  const std::string& currentState() const;
  // Time in the state as a fraction of its clip: 1 per pass, growing past 1 while a clip loops.
  float normalizedTime() const { return normalizedTime_; }
  // The clip the current state shows, after overrides; empty without a controller.
  std::string currentClip() const;
  // Where in its clip the pose is, 0 ... 1 (looping clips wrap, cycle offset included).
  float clipPhase() const;
  int triggerCount(const std::string& name) const { return valuesOf(AnimatorParameter(name).id()).count; }  // times set
  // Every parameter the controller declares by name: floats, bools, and triggers as whether
  // one is pending. For scenarios and the inspector.
  Value parameters() const;
  // Every trigger the controller declares, by name, with the times it was set.
  Value triggerCounts() const;

 protected:
  void onFrame() override;

 private:
  // The state playing and its clip after overrides, looked up by name once and kept while the
  // controller, the override set and the state stay the same.
  static constexpr int kNoSpeedParam = -2;
  struct Resolved {
    AnimatorControllerRef controller;  // held, so the pointers below stay valid and the check exact
    AnimatorOverrideRef overrides;
    const AnimatorState* state = nullptr;
    const std::string* clipName = nullptr;  // inside the controller or the override set
    const AnimationClip* clip = nullptr;
    bool valid = false;
    // What every frame reads of them: the state's position (-1 for none), its speed
    // parameter's id (kNoSpeedParam: it has none, speed 1) and its clip's length.
    int stateIndex = -1;
    int speedParam = kNoSpeedParam;
    float length = 1.0f;
    // The transitions that may leave the state (Numbers::leaving); none: check them all by rule.
    const std::vector<AnimatorController::Numbers::Leaving>* leaving = nullptr;
  };
  const Resolved& resolved() const {
    const Resolved& r = resolved_;
    if (r.valid && r.controller == controller && r.overrides == overrides) return r;
    return resolve();
  }
  const Resolved& resolve() const;
  const AnimatorState* stateInfo() const { return resolved().state; }
  void enter(const std::string& state, float normalizedTime);
  void runTransitions();
  // Whether transition k holds and, if so, takes it.
  bool tryTransition(size_t k, const AnimatorController::Numbers::Transition& rule);

  // One parameter's values, by kind; a parameter never written reads 0 / false.
  struct Values {
    float number = 0;
    bool flag = false;
    bool pending = false;  // a trigger not yet consumed
    int count = 0;         // times the trigger was set, for tests and the renderer
  };
  const Values& valuesOf(int id) const;
  // The values to write, or nullptr when the controller declares no parameter of this kind so.
  // Inline: soldiers set their falling flag every frame.
  Values* writable(AnimatorParameter p, unsigned char kind) {
    if (!controller || p.id() < 0) return nullptr;
    auto id = static_cast<size_t>(p.id());
    const std::vector<unsigned char>& kinds = controller->numbers.kinds;
    if (id >= kinds.size() || (kinds[id] & kind) == 0) return nullptr;
    if (values_.size() <= id) values_.resize(id + 1);
    return &values_[id];
  }

  mutable Resolved resolved_;
  std::string state_;
  float normalizedTime_ = 0;
  std::vector<Values> values_;  // by parameter id, grown as parameters are written
};

// Fields naming a built-in controller or override set ("soldier", "sword", ...); an unknown
// name is a load error that lists the known ones.
template <>
struct ValueTraits<AnimatorControllerRef> {
  static Value toValue(const AnimatorControllerRef& c) { return c ? Value::string(c->name) : Value(); }
  static void fromJson(const nlohmann::json& j, AnimatorControllerRef& out, ValueContext& ctx);
};

template <>
struct ValueTraits<AnimatorOverrideRef> {
  static Value toValue(const AnimatorOverrideRef& o) { return o ? Value::string(o->name) : Value(); }
  static void fromJson(const nlohmann::json& j, AnimatorOverrideRef& out, ValueContext& ctx);
};

}  // namespace platform
