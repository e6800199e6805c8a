// Registers the runtime's own component types (colliders, bodies, animator, effects, renderers,
// camera, interface widgets, joystick) with their fields. Safe to call more than once.
#pragma once

namespace platform {
void registerPlatformTypes();
}
