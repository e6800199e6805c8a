#pragma once

namespace gates {
// Registers OldGate and Bifurcation with their fields and operations.
void registerGatesTypes();
}  // namespace gates
