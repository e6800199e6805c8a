// Registers every component type of the runtime and of the game. Call once before loading a
// scene; safe to call again.
#pragma once

namespace game {
void registerAllTypes();
}
