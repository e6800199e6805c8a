/*
 * Plays animation as a state machine without rendering: an Animator names a state of a shared
 * controller, and time moves its normalized position through that state's clip. The built-in
 * controllers, override sets and clips live in static tables built on first use; parameters get
 * ids there, so rules compare numbers instead of names. Each frame runs the transitions first,
 * then advances the time. The cached Resolved ties state, clip, length and outgoing rules together
 * and must be invalidated when the state changes, which enter does.
 */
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
  // The attack clips don't loop, so they can end; Fall loops until its flag clears. The table
  // never changes once built, so the pointers findAnimationClip returns can be cached.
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

// Every parameter name the built-in controllers declare, in order of first appearance: the
// parameter ids.
std::vector<std::string> parameterNamesOf(const std::vector<std::shared_ptr<AnimatorController>>& controllers) {
  // Ids are positions in this list, shared by all controllers, and a repeated name keeps its first
  // id. The soldier controller gives WalkingOffset 0, AnimationVelocity 1, Falling 2 and Attack 3.
  std::vector<std::string> names;
  for (const auto& c : controllers)
    for (const auto* list : {&c->floatParams, &c->boolParams, &c->triggerParams})
      for (const std::string& n : *list)
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  return names;
}

int indexOf(const std::vector<std::string>& names, const std::string& n) {
  auto it = std::find(names.begin(), names.end(), n);
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// Translates a controller's names into indices, so that testing the rules needs no string
// comparison. The lists are appended to, so it must run once per controller, and every declared
// parameter must already be in parameters, since mark uses the found index unchecked. For the
// soldier controller, speed becomes 1, -1, -1 and cycleOffset 0, -1, -1.
void number(AnimatorController& c, const std::vector<std::string>& parameters) {
  AnimatorController::Numbers& n = c.numbers;
  std::vector<std::string> stateNames;
  for (const AnimatorState& s : c.states) {
    stateNames.push_back(s.name);
    n.speed.push_back(s.speedParam.empty() ? -1 : indexOf(parameters, s.speedParam));
    n.cycleOffset.push_back(s.cycleOffsetParam.empty() ? -1 : indexOf(parameters, s.cycleOffsetParam));
  }
  for (const AnimatorTransition& t : c.transitions)
    n.transitions.push_back(AnimatorController::Numbers::ruleOf(t, t.from.empty() ? -1 : indexOf(stateNames, t.from),
                                                               indexOf(stateNames, t.to), indexOf(parameters, t.param)));
  // Lists for each state the transitions that can leave it, in declared order, which is their
  // priority. For the soldier, state 0 (CharacterIdle) gets transitions 0 and 2, state 1 (Attack)
  // 0 and 3, and state 2 (Fall) only 1.
  n.leaving.resize(c.states.size());
  for (size_t state = 0; state < c.states.size(); ++state)
    for (size_t k = 0; k < n.transitions.size(); ++k)
      if (n.transitions[k].appliesIn(static_cast<int>(state))) n.leaving[state].push_back({k, n.transitions[k]});
  n.kinds.assign(parameters.size(), 0);
  auto mark = [&](const std::vector<std::string>& list, unsigned char kind) {
    for (const std::string& p : list) n.kinds[static_cast<size_t>(indexOf(parameters, p))] |= kind;
  };
  mark(c.floatParams, AnimatorController::Numbers::kFloat);
  mark(c.boolParams, AnimatorController::Numbers::kBool);
  mark(c.triggerParams, AnimatorController::Numbers::kTrigger);
}

struct ControllerTable {
  std::vector<AnimatorControllerRef> controllers;
  std::vector<std::string> parameters;  // by id
};

const ControllerTable& controllerTable() {
  static const ControllerTable table = [] {
    auto soldier = std::make_shared<AnimatorController>();
    soldier->name = "soldier";
    // The soldiers run the whole level, so the base state is the run cycle, put out of step with
    // the neighbours by its speed and phase parameters.
    soldier->states = {{"CharacterIdle", "Run", "AnimationVelocity", "WalkingOffset"},
                       {"Attack", "Attack", "", ""},
                       {"Fall", "Fall", "", ""}};
    // An empty from means any state but the target, so falling interrupts both running and
    // attacking. It comes first and therefore wins over an Attack trigger set in the same frame.
    soldier->transitions = {{"", "Fall", When::boolTrue, "Falling"},
                            {"Fall", "CharacterIdle", When::boolFalse, "Falling"},
                            {"CharacterIdle", "Attack", When::trigger, "Attack"},
                            {"Attack", "CharacterIdle", When::clipEnded, ""}};
    soldier->floatParams = {"WalkingOffset", "AnimationVelocity"};
    soldier->boolParams = {"Falling"};
    soldier->triggerParams = {"Attack"};
    std::vector<std::shared_ptr<AnimatorController>> made{soldier};
    ControllerTable t;
    // The ids must cover all controllers before any is numbered, because number looks each name up
    // in the finished list.
    t.parameters = parameterNamesOf(made);
    for (const auto& c : made) {
      number(*c, t.parameters);
      t.controllers.push_back(c);
    }
    return t;
  }();
  return table;
}

const std::vector<AnimatorOverrideRef>& overrideTable() {
  static const std::vector<AnimatorOverrideRef> sets = [] {
    auto make = [](const char* name, const char* run, const char* attack) -> AnimatorOverrideRef {
      auto o = std::make_shared<AnimatorOverride>();
      o->name = name;
      // The keys are the clip names of the states, not state names: CharacterIdle plays Run, so
      // the axe set turns it into AxeRun. Fall has no entry and keeps its own clip.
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

// Reduces the two names to one state number and the onlyFrom flag, which appliesIn tests against
// the playing state. Numbers from 0 are states, -1 stands for no state playing and -2 matches
// nothing. Fall to CharacterIdle gives state 2 with onlyFrom; the any-state rule to Fall gives
// state 2 without it.
AnimatorController::Numbers::Transition AnimatorController::Numbers::ruleOf(const AnimatorTransition& t, int from, int to,
                                                                          int param) {
  Transition r;
  r.param = param;
  r.when = t.when;
  if (!t.from.empty()) {
    // From a named state only while it plays; a name no state has never plays.
    r.onlyFrom = true;
    r.state = from >= 0 ? from : -2;
  } else if (to >= 0) {
    r.state = to;  // from any state but the one it leads to
  } else {
    // Leading to no state: from anywhere when it names one, else only while a state plays.
    r.state = t.to.empty() ? -1 : -2;
  }
  return r;
}

const AnimatorState* AnimatorController::state(const std::string& n) const {
  for (const AnimatorState& s : states)
    if (s.name == n) return &s;
  return nullptr;
}
bool AnimatorController::hasFloat(const std::string& n) const { return contains(floatParams, n); }
bool AnimatorController::hasBool(const std::string& n) const { return contains(boolParams, n); }
bool AnimatorController::hasTrigger(const std::string& n) const { return contains(triggerParams, n); }

// Looks the name up once, so callers can keep the id. An unknown name gets -1, which valuesOf
// answers with empty values and resetTrigger ignores.
AnimatorParameter::AnimatorParameter(const std::string& name) : id_(indexOf(controllerTable().parameters, name)) {}

AnimatorControllerRef findAnimatorController(const std::string& name) {
  for (const auto& c : controllerTable().controllers)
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
  for (const auto& c : controllerTable().controllers) out.push_back(c->name);
  return out;
}

std::vector<std::string> animatorOverrideNames() {
  std::vector<std::string> out;
  for (const auto& o : overrideTable()) out.push_back(o->name);
  return out;
}

// ---------------------------------------------------------------- Animator

namespace {

// An entry of a controller's numbers; -1 past the end (a controller made by hand and never
// numbered declares nothing by number).
int numberAt(const std::vector<int>& list, size_t i) { return i < list.size() ? list[i] : -1; }

size_t stateIndex(const AnimatorController& c, const AnimatorState* s) { return static_cast<size_t>(s - c.states.data()); }

}  // namespace


// Works out what a frame needs from state_, controller and overrides, and caches it. valid is set
// before the early returns, so an Animator with no controller or no states is cached too.
const Animator::Resolved& Animator::resolve() const {
  Resolved& r = resolved_;
  r = Resolved{controller, overrides};
  r.valid = true;
  if (!controller) return r;
  r.state = controller->state(state_);
  // An empty or unknown state name falls back to the first state, which is CharacterIdle for the
  // soldier controller.
  if (!r.state && !controller->states.empty()) r.state = &controller->states.front();
  if (!r.state) return r;
  r.clipName = &r.state->clip;
  if (overrides)
    if (auto it = overrides->clips.find(r.state->clip); it != overrides->clips.end()) r.clipName = &it->second;
  r.clip = findAnimationClip(*r.clipName);
  r.stateIndex = static_cast<int>(stateIndex(*controller, r.state));
  // Naming no speed parameter and naming one without an id are kept apart: the first plays at
  // speed 1, the second reads the empty values.
  r.speedParam = r.state->speedParam.empty() ? kNoSpeedParam : numberAt(controller->numbers.speed, stateIndex(*controller, r.state));
  // onFrame divides by the length, so an unknown clip or one without a positive length counts as 1
  // second.
  r.length = r.clip && r.clip->length > 0.0f ? r.clip->length : 1.0f;
  const auto& leaving = controller->numbers.leaving;
  if (static_cast<size_t>(r.stateIndex) < leaving.size()) r.leaving = &leaving[static_cast<size_t>(r.stateIndex)];
  return r;
}

const std::string& Animator::currentState() const {
  static const std::string none;
  const AnimatorState* s = stateInfo();
  return s ? s->name : none;
}

void Animator::enter(const std::string& state, float normalizedTime) {
  state_ = state;
  // Without this, resolved() would go on giving the old state's clip and rules.
  resolved_.valid = false;
  normalizedTime_ = normalizedTime;
}

bool Animator::play(const std::string& state, float normalizedTime) {
  if (!controller || !controller->state(state)) return false;
  // A NaN start would stick for good; treat anything that is not a time from 0 on as the start.
  enter(state, std::isfinite(normalizedTime) && normalizedTime > 0.0f ? normalizedTime : 0.0f);
  return true;
}

// A parameter may have no slot yet, so reads outside the list share one empty Values instead of
// growing it.
const Animator::Values& Animator::valuesOf(int id) const {
  static const Values none;
  return id >= 0 && static_cast<size_t>(id) < values_.size() ? values_[static_cast<size_t>(id)] : none;
}

void Animator::setFloat(AnimatorParameter p, float value) {
  if (Values* v = writable(p, AnimatorController::Numbers::kFloat)) v->number = value;
}

// pending holds one request however often it is set, while count adds up: three calls before a
// frame give one transition and a count of 3. resetTrigger withdraws the request but leaves the
// count.
void Animator::setTrigger(AnimatorParameter p) {
  if (Values* v = writable(p, AnimatorController::Numbers::kTrigger)) {
    v->pending = true;
    ++v->count;
  }
}

void Animator::resetTrigger(AnimatorParameter p) {
  if (p.id() >= 0 && static_cast<size_t>(p.id()) < values_.size()) values_[static_cast<size_t>(p.id())].pending = false;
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
  // A clip that doesn't loop stops at its last pose, and the offset is not applied to it.
  if (clip && !clip->loop) return std::min(normalizedTime_, 1.0f);
  int offset = numberAt(r.controller->numbers.cycleOffset, stateIndex(*r.controller, s));
  // The offset shifts only the phase returned here, not normalizedTime_, so it can't delay a
  // clipEnded rule. floor wraps negative sums as well: 1.75 with offset 0.5 gives 0.25, and 0 with
  // offset -0.25 gives 0.75.
  float t = normalizedTime_ + (s->cycleOffsetParam.empty() ? 0.0f : valuesOf(offset).number);
  return t - std::floor(t);
}

// Takes transition k if its condition holds, and uses up the trigger only then. An Attack trigger
// set during an attack therefore stays pending and starts a second attack after the first has
// returned to CharacterIdle.
inline bool Animator::tryTransition(size_t k, const AnimatorController::Numbers::Transition& rule) {
  const Values& v = valuesOf(rule.param);
  bool holds = false;
  switch (rule.when) {
    case When::trigger: holds = v.pending; break;
    case When::boolTrue: holds = v.flag; break;
    case When::boolFalse: holds = !v.flag; break;
    case When::clipEnded: holds = normalizedTime_ >= 1.0f; break;
  }
  if (!holds) return false;
  if (rule.when == When::trigger) values_[static_cast<size_t>(rule.param)].pending = false;
  enter(controller->transitions[k].to, 0.0f);
  return true;
}

// Takes at most one transition a frame, the first in declared order whose condition holds.
// Returning right after a hit matters, as enter has already made r out of date.
void Animator::runTransitions() {
  const Resolved& r = resolved();
  if (r.leaving) {
    for (const AnimatorController::Numbers::Leaving& l : *r.leaving)
      if (tryTransition(l.transition, l.rule)) return;
    return;
  }
  // No state playing, or a controller made by hand and never numbered: every transition in turn,
  // by the state's position (state names within a controller are distinct).
  const int current = r.stateIndex;
  const std::vector<AnimatorTransition>& transitions = controller->transitions;
  const std::vector<AnimatorController::Numbers::Transition>& rules = controller->numbers.transitions;
  const bool numbered = rules.size() == transitions.size();
  for (size_t k = 0; k < transitions.size(); ++k) {
    const AnimatorController::Numbers::Transition rule =
        numbered ? rules[k] : AnimatorController::Numbers::ruleOf(transitions[k], -1, -1, -1);
    if (rule.appliesIn(current) && tryTransition(k, rule)) return;
  }
}

void Animator::onFrame() {
  float dt = Engine::current().time().frameTime;
  // Frozen time (time scale 0) freezes the poses and the state machine with them.
  if (!controller || dt <= 0.0f) return;
  // Transitions run before the time moves, so a clip that reaches its end leaves in the next
  // frame. With frames of 0.125 s a 0.5 s attack gains 0.25 each time, reaches 1 in its fourth
  // frame and returns to the run at the start of the fifth.
  runTransitions();
  const Resolved& r = resolved();
  if (!r.state) return;
  float speed = r.speedParam == kNoSpeedParam ? 1.0f : valuesOf(r.speedParam).number;
  // Not wrapped for looping clips; clipPhase takes the fraction when asked.
  normalizedTime_ += dt * speed / r.length;
  if (normalizedTime_ < 0.0f) normalizedTime_ = 0.0f;  // a negative speed parameter holds the pose
}

// ---------------------------------------------------------------- loading

void ValueTraits<AnimatorControllerRef>::fromJson(const nlohmann::json& j, AnimatorControllerRef& out, ValueContext&) {
  // null clears the reference; any other value must name a built-in controller, or loading it
  // throws.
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
  // Only controller and overrides are registered as plain fields; the rest is read through
  // getters, so a state change has to come from play or a transition.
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
