/*
 * Searches the scene for the completion whose panel is the given one and runs it, reporting false
 * if none matches.
 */
#include "finale/level_complete.h"

#include "platform/engine.h"

namespace finale {

bool completeLevelShowing(const platform::GameObject& panel) {
  ILevelComplete* found = nullptr;
  platform::Engine::current().visitScene([&](platform::GameObject& go) {
    // ILevelComplete does not derive from Component, so a dynamic cast has to find it on the
    // component's full type.
    for (platform::Component* c : go.getComponents<platform::Component>())
      if (auto* completion = dynamic_cast<ILevelComplete*>(c); completion && completion->completionPanel() == &panel) {
        found = completion;
        return false;
      }
    return true;
  });
  if (!found) return false;
  found->completeLevel();
  return true;
}

}  // namespace finale
