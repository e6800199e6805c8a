// Registers the runtime's own component types (colliders, bodies, animator, effects, renderers,
// camera, interface widgets, joystick) with their fields. Safe to call more than once.
#pragma once

namespace platform {
void registerPlatformTypes();

// One per service source file; registerPlatformTypes() calls them all.
namespace detail {
void registerPhysicsTypes();
void registerAnimationTypes();
void registerEffectTypes();
void registerRenderingTypes();
void registerUiTypes();
void registerInputTypes();
}  // namespace detail
}  // namespace platform
