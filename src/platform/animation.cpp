#include "platform/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/builtin_names.h"
#include "platform/builtin_types.h"
#include "platform/engine.h"

namespace platform {

namespace {

// Every clip the built-in controllers and override sets use. The renderer makes the poses; the
// lengths here are what headless time advances by.
const std::vector<AnimationClip>& clipTable() {
  static const std::vector<AnimationClip> clips = {
      {"Run", 1.0f, true},         {"Attack", 0.5f, false},     {"Fall", 1.0f, true},
      {"AxeRun", 1.0f, true},      {"AxeChop", 0.5f, false},    {"BowRun", 1.0f, true},
      {"BowShoot", 0.5f, false},   {"FistRun", 1.0f, true},     {"FistPunch", 0.5f, false},
      {"ShieldRun", 1.0f, true},   {"ShieldBash", 0.5f, false}, {"SwordRun", 1.0f, true},
      {"SwordSlash", 0.5f, false},
  };
  return clips;
}

using When = AnimatorTransition::When;

const std::vector<AnimatorControllerRef>& controllerTable() {
  static const std::vector<AnimatorControllerRef> controllers = [] {
    auto soldier = std::make_shared<AnimatorController>();
    soldier->name = "soldier";
    // The soldiers run the whole level, so the base state is the run cycle, put out of step with
    // the neighbours by its speed and phase parameters.
    soldier->states = {{"CharacterIdle", "Run", "AnimationVelocity", "WalkingOffset"},
                       {"Attack", "Attack", "", ""},
                       {"Fall", "Fall", "", ""}};
    soldier->transitions = {{"", "Fall", When::boolTrue, "Falling"},
                            {"Fall", "CharacterIdle", When::boolFalse, "Falling"},
                            {"CharacterIdle", "Attack", When::trigger, "Attack"},
                            {"Attack", "CharacterIdle", When::clipEnded, ""}};
    soldier->floatParams = {"WalkingOffset", "AnimationVelocity"};
    soldier->boolParams = {"Falling"};
    soldier->triggerParams = {"Attack"};
    return std::vector<AnimatorControllerRef>{soldier};
  }();
  return controllers;
}

const std::vector<AnimatorOverrideRef>& overrideTable() {
  static const std::vector<AnimatorOverrideRef> sets = [] {
    auto make = [](const char* name, const char* run, const char* attack) -> AnimatorOverrideRef {
      auto o = std::make_shared<AnimatorOverride>();
      o->name = name;
      o->clips = {{"Run", run}, {"Attack", attack}};
      return o;
    };
    return std::vector<AnimatorOverrideRef>{make("axe", "AxeRun", "AxeChop"), make("bow", "BowRun", "BowShoot"),
                                            make("fist", "FistRun", "FistPunch"),
                                            make("shield", "ShieldRun", "ShieldBash"),
                                            make("sword", "SwordRun", "SwordSlash")};
  }();
  return sets;
}

bool contains(const std::vector<std::string>& list, const std::string& n) {
  return std::find(list.begin(), list.end(), n) != list.end();
}

}  // namespace

const AnimatorState* AnimatorController::state(const std::string& n) const {
  for (const AnimatorState& s : states)
    if (s.name == n) return &s;
  return nullptr;
}
bool AnimatorController::hasFloat(const std::string& n) const { return contains(floatParams, n); }
bool AnimatorController::hasBool(const std::string& n) const { return contains(boolParams, n); }
bool AnimatorController::hasTrigger(const std::string& n) const { return contains(triggerParams, n); }

AnimatorControllerRef findAnimatorController(const std::string& name) {
  for (const auto& c : controllerTable())
    if (c->name == name) return c;
  return nullptr;
}

AnimatorOverrideRef findAnimatorOverride(const std::string& name) {
  for (const auto& o : overrideTable())
    if (o->name == name) return o;
  return nullptr;
}

const AnimationClip* findAnimationClip(const std::string& name) {
  for (const AnimationClip& c : clipTable())
    if (c.name == name) return &c;
  return nullptr;
}

std::vector<std::string> animatorControllerNames() {
  std::vector<std::string> out;
  for (const auto& c : controllerTable()) out.push_back(c->name);
  return out;
}

std::vector<std::string> animatorOverrideNames() {
  std::vector<std::string> out;
  for (const auto& o : overrideTable()) out.push_back(o->name);
  return out;
}

// ---------------------------------------------------------------- Animator

const Animator::Resolved& Animator::resolved() const {
  Resolved& r = resolved_;
  if (r.valid && r.controller == controller && r.overrides == overrides) return r;
  r = Resolved{controller, overrides};
  r.valid = true;
  if (!controller) return r;
  r.state = controller->state(state_);
  if (!r.state && !controller->states.empty()) r.state = &controller->states.front();
  if (!r.state) return r;
  r.clipName = &r.state->clip;
  if (overrides)
    if (auto it = overrides->clips.find(r.state->clip); it != overrides->clips.end()) r.clipName = &it->second;
  r.clip = findAnimationClip(*r.clipName);
  return r;
}

const std::string& Animator::currentState() const {
  static const std::string none;
  const AnimatorState* s = stateInfo();
  return s ? s->name : none;
}

void Animator::enter(const std::string& state, float normalizedTime) {
  state_ = state;
  resolved_.valid = false;
  normalizedTime_ = normalizedTime;
}

bool Animator::play(const std::string& state, float normalizedTime) {
  if (!controller || !controller->state(state)) return false;
  // A NaN start would stick for good; treat anything that is not a time from 0 on as the start.
  enter(state, std::isfinite(normalizedTime) && normalizedTime > 0.0f ? normalizedTime : 0.0f);
  return true;
}

void Animator::setFloat(const std::string& name, float value) {
  if (controller && controller->hasFloat(name)) floats_[name] = value;
}

float Animator::getFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

void Animator::setBool(const std::string& name, bool value) {
  if (controller && controller->hasBool(name)) bools_[name] = value;
}

bool Animator::getBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::setTrigger(const std::string& name) {
  if (!controller || !controller->hasTrigger(name)) return;
  triggers_[name] = true;
  ++triggerCounts_[name];
}

void Animator::resetTrigger(const std::string& name) { triggers_.erase(name); }

bool Animator::isTriggerSet(const std::string& name) const { return triggers_.count(name) != 0; }

int Animator::triggerCount(const std::string& name) const {
  auto it = triggerCounts_.find(name);
  return it == triggerCounts_.end() ? 0 : it->second;
}

Value Animator::parameters() const {
  std::vector<std::string> names;
  std::vector<Value> values;
  if (controller) {
    for (const std::string& n : controller->floatParams) {
      names.push_back(n);
      values.push_back(Value::real(getFloat(n)));
    }
    for (const std::string& n : controller->boolParams) {
      names.push_back(n);
      values.push_back(Value::boolean(getBool(n)));
    }
    for (const std::string& n : controller->triggerParams) {
      names.push_back(n);
      values.push_back(Value::boolean(isTriggerSet(n)));
    }
  }
  return Value::record(std::move(names), std::move(values));
}

Value Animator::triggerCounts() const {
  std::vector<std::string> names;
  std::vector<Value> counts;
  if (controller)
    for (const std::string& n : controller->triggerParams) {
      names.push_back(n);
      counts.push_back(Value::integer(triggerCount(n)));
    }
  return Value::record(std::move(names), std::move(counts));
}

std::string Animator::currentClip() const {
  const Resolved& r = resolved();
  return r.clipName ? *r.clipName : std::string();
}

float Animator::clipPhase() const {
  const Resolved& r = resolved();
  const AnimatorState* s = r.state;
  if (!s) return 0.0f;
  const AnimationClip* clip = r.clip;
  if (clip && !clip->loop) return std::min(normalizedTime_, 1.0f);
  float t = normalizedTime_ + (s->cycleOffsetParam.empty() ? 0.0f : getFloat(s->cycleOffsetParam));
  return t - std::floor(t);
}

void Animator::runTransitions() {
  // A name inside the controller, which entering a state leaves alone.
  const std::string& from = currentState();
  for (const AnimatorTransition& tr : controller->transitions) {
    if (!tr.from.empty() ? tr.from != from : tr.to == from) continue;
    bool holds = false;
    switch (tr.when) {
      case When::trigger: holds = isTriggerSet(tr.param); break;
      case When::boolTrue: holds = getBool(tr.param); break;
      case When::boolFalse: holds = !getBool(tr.param); break;
      case When::clipEnded: holds = normalizedTime_ >= 1.0f; break;
    }
    if (!holds) continue;
    if (tr.when == When::trigger) resetTrigger(tr.param);
    enter(tr.to, 0.0f);
    return;
  }
}

void Animator::onFrame() {
  float dt = Engine::current().time().frameTime;
  // Frozen time (time scale 0) freezes the poses and the state machine with them.
  if (!controller || dt <= 0.0f) return;
  runTransitions();
  const Resolved& r = resolved();
  const AnimatorState* s = r.state;
  if (!s) return;
  const AnimationClip* clip = r.clip;
  float length = clip && clip->length > 0.0f ? clip->length : 1.0f;
  float speed = s->speedParam.empty() ? 1.0f : getFloat(s->speedParam);
  normalizedTime_ += dt * speed / length;
  if (normalizedTime_ < 0.0f) normalizedTime_ = 0.0f;  // a negative speed parameter holds the pose
}

// ---------------------------------------------------------------- loading

void ValueTraits<AnimatorControllerRef>::fromJson(const nlohmann::json& j, AnimatorControllerRef& out, ValueContext&) {
  if (j.is_null()) { out = nullptr; return; }
  AnimatorControllerRef c = findAnimatorController(detail::builtinNameOf("animation controller", j));
  if (!c) throw detail::unknownBuiltinName("animation controller", j, animatorControllerNames());
  out = c;
}

void ValueTraits<AnimatorOverrideRef>::fromJson(const nlohmann::json& j, AnimatorOverrideRef& out, ValueContext&) {
  if (j.is_null()) { out = nullptr; return; }
  AnimatorOverrideRef o = findAnimatorOverride(detail::builtinNameOf("animation override set", j));
  if (!o) throw detail::unknownBuiltinName("animation override set", j, animatorOverrideNames());
  out = o;
}

void detail::registerAnimationTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  registry()
      .add<Animator>("Animator")
      .field("controller", &Animator::controller)
      .field("overrides", &Animator::overrides)
      .readOnly<std::string>("currentState", &Animator::currentState)
      .readOnly<std::string>("currentClip", &Animator::currentClip)
      .readOnly<float>("normalizedTime", &Animator::normalizedTime)
      .readOnly<Value>("parameters", &Animator::parameters)
      .readOnly<Value>("triggerCounts", &Animator::triggerCounts);
}

}  // namespace platform
