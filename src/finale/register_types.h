// Registers the finale components with their fields and operations.
#pragma once

namespace finale {
void registerFinaleTypes();
}
