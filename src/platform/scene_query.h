// What a tool or a bot keeps of the scene between frames: the objects it cares about, looked up
// once and kept until the scene's make-up changes where it matters. Such callers ask the same
// questions every frame, and a walk of the whole scene each time would cost more than the game's
// own step.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace platform {

// `pick` appends what it keeps of an object, or nothing. It may look only at the object itself
// and at its components of the types `Watched...` (classes or interfaces): the entries are then
// worked out again only after a component of one of those types joined or left the scene, was
// marked for destruction or moved in it, not after every soldier or arrow that comes and goes.
template <class Entry, class... Watched>
class SceneIndex {
  static_assert(sizeof...(Watched) > 0, "name the component types the pick looks at");

 public:
  using Pick = std::function<void(GameObject&, std::vector<Entry>&)>;
  explicit SceneIndex(Pick pick) : pick_(std::move(pick)) {}

  // The entries of every object of `engine`'s scene, active or not, in scene order: what a walk
  // of the scene would give now. Pointers inside are valid until a component of a watched type
  // leaves the scene, at the latest until the next call.
  const std::vector<Entry>& of(Engine& engine) {
    if (engine.sceneVersion() == version_) return entries_;
    if (engine.serial() != engineSerial_ || watchedTypeChanged(engine)) rebuild(engine);
    version_ = engine.sceneVersion();
    return entries_;
  }

  // The entries as the last of() left them.
  const std::vector<Entry>& kept() const { return entries_; }

  // Grows each time the entries are worked out again: a caller keeping more that it derived from
  // the same objects knows when to derive it again.
  unsigned long long rebuilds() const { return rebuilds_; }

 private:
  // A type whose verdict is not known yet may be a watched one: it counts as changed, and the
  // walk that follows learns its verdicts.
  static bool watches(size_t typeSerial) { return ((knownVerdict<Watched>(typeSerial) >= 0) || ...); }

  template <class T>
  static void learnVerdict(Component& c) {
    if (knownVerdict<T>(c.typeSerial()) == 0) static_cast<void>(componentAs<T>(&c));
  }

  bool watchedTypeChanged(const Engine& engine) const {
    for (size_t serial = 0; serial < engine.changedTypeBound(); ++serial)
      if (engine.typeChangedAt(serial) > builtAt_ && watches(serial)) return true;
    return false;
  }

  void rebuild(Engine& engine) {
    entries_.clear();
    engine.visitScene([&](GameObject& go) {
      for (const auto& c : go.components()) (learnVerdict<Watched>(*c), ...);
      pick_(go, entries_);
      return true;
    });
    engineSerial_ = engine.serial();
    builtAt_ = engine.sceneVersion();
    ++rebuilds_;
  }

  Pick pick_;
  std::vector<Entry> entries_;
  unsigned long long version_ = 0;  // no scene has this version once anything joined it
  unsigned long long engineSerial_ = 0;  // no engine has serial 0
  unsigned long long builtAt_ = 0;
  unsigned long long rebuilds_ = 0;
};

// A pick for SceneIndex<GameObject*, T>: the objects with a component of type T.
template <class T>
void keepIfItHas(GameObject& go, std::vector<GameObject*>& out) {
  for (const auto& c : go.components())
    if (componentAs<T>(c.get())) {
      out.push_back(&go);
      return;
    }
}

// A pick for SceneIndex<T*, T>: every component of type T, those marked for destruction too
// (the index is worked out again once they are gone).
template <class T>
void keepEach(GameObject& go, std::vector<T*>& out) {
  for (const auto& c : go.components())
    if (T* t = componentAs<T>(c.get())) out.push_back(t);
}

}  // namespace platform
