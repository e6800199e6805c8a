// What a tool or a bot keeps of the scene between frames: the objects it cares about, looked up
// once and kept until the scene's make-up changes. Such callers ask the same questions every
// frame, and a walk of the whole scene each time would cost more than the game's own step.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace platform {

// `pick` appends what it keeps of an object (say, the components of interest on it), or nothing.
template <class Entry>
class SceneIndex {
 public:
  using Pick = std::function<void(GameObject&, std::vector<Entry>&)>;
  explicit SceneIndex(Pick pick) : pick_(std::move(pick)) {}

  // The entries of every object of `engine`'s scene, active or not, in scene order. Pointers
  // inside are valid until the scene's make-up changes (Engine::sceneVersion), at the latest
  // until the next call.
  const std::vector<Entry>& of(Engine& engine) {
    if (engine.sceneVersion() != version_) {
      entries_.clear();
      engine.visitScene([&](GameObject& go) {
        pick_(go, entries_);
        return true;
      });
      version_ = engine.sceneVersion();
    }
    return entries_;
  }

 private:
  Pick pick_;
  std::vector<Entry> entries_;
  unsigned long long version_ = 0;  // no scene has this version once anything joined it
};

// A pick for SceneIndex<GameObject*>: the objects with a component of type T.
template <class T>
void keepIfItHas(GameObject& go, std::vector<GameObject*>& out) {
  for (const auto& c : go.components())
    if (componentAs<T>(c.get())) {
      out.push_back(&go);
      return;
    }
}

}  // namespace platform
