#include "game/register_types.h"

#include "platform/builtin_types.h"

namespace game {

void registerAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::registerPlatformTypes();
  // Each game module adds its registration call here.
}

}  // namespace game
