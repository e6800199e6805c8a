#pragma once

namespace crowd {
// Registers CrowdPositioner and TargetMovement with their fields and operations.
void registerCrowdTypes();
}  // namespace crowd
