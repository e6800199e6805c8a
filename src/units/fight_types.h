// Registers the arrows and the soldier's combat operations.
#pragma once

namespace units {
void registerFightTypes();
}
