// Registers the traps' component types.
#pragma once

namespace traps {
void registerTrapsTypes();
}
