#include "game/register_types.h"

#include "crowd/register_types.h"
#include "platform/builtin_types.h"
#include "units/register_types.h"

namespace game {

void registerAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::registerPlatformTypes();
  // Each game module adds its registration call here.
  crowd::registerCrowdTypes();
  units::registerUnitsTypes();
}

}  // namespace game
