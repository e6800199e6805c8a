// Registers the level-flow components with their fields and operations.
#pragma once

namespace ui {
void registerUiTypes();
}
