/*
 * Checks build indices against the engine's build list before a level is requested or named as the
 * next.
 */
#include "ui/levels.h"

#include "platform/engine.h"

namespace ui {

namespace {
bool listed(platform::Engine& engine, int buildIndex) {
  return buildIndex >= 0 && static_cast<size_t>(buildIndex) < engine.buildList().size();
}
}  // namespace

bool requestLevel(int buildIndex) {
  platform::Engine& engine = platform::Engine::current();
  if (!listed(engine, buildIndex)) return false;
  engine.loadLevel(buildIndex);
  return true;
}

// With kLastLevel at 4, a listed 4 stays 4 and 5 gives 0.
int levelToPlayAfter(int next) {
  return next <= kLastLevel && listed(platform::Engine::current(), next) ? next : 0;
}

}  // namespace ui
