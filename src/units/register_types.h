#pragma once

namespace units {
// Registers FlockBase, Soldier and WeaponBone with their fields and operations.
void registerUnitsTypes();
}  // namespace units
