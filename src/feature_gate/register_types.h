#pragma once

namespace feature_gate {
// Registers Gate with its fields and operations.
void registerFeatureGateTypes();
}  // namespace feature_gate
