#include "platform/builtin_types.h"

namespace platform {

void registerPlatformTypes() {
  // Each registration function guards itself too, so tests may call single ones first.
  static bool done = false;
  if (done) return;
  done = true;
  detail::registerPhysicsTypes();
  detail::registerAnimationTypes();
  detail::registerEffectTypes();
  detail::registerRenderingTypes();
  detail::registerUiTypes();
  detail::registerInputTypes();
}

}  // namespace platform
