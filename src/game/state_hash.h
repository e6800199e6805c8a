// A fingerprint of a running game, for telling whether two runs went the same way: the
// determinism guard compares it with kept values, replays store it, and the per-soldier trace
// prints the same soldier state it hashes. What it covers is listed in docs/determinism.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace game {

// Frames between two hashes taken by the determinism guard (and by `play --hashes`).
constexpr long long kStateHashInterval = 60;

// One entry of a soldier's state: a name ("pos", "FlockBase.life") and its value as text.
struct StateEntry {
  std::string name;
  std::string text;
};

// Whether the object is a soldier (has a FlockBase).
bool isSoldier(const platform::GameObject& object);

// One soldier's state: its path, active flags, world pose, and every registered field of every
// component on it, in component order. Floats print as the shortest text that reads back as the
// same float, references as object paths.
std::vector<StateEntry> soldierState(const platform::GameObject& soldier);

// Hash of every scene object's pose (tree shape, names, active flags, local and world pose, as
// raw float bits) and every soldier's state, walked in scene order. It depends on no pointer
// value and no unordered container, so equal runs give equal hashes in any process or build.
uint64_t stateHash(const platform::Engine& engine);

// The hash as 16 lowercase hex digits.
std::string hashText(uint64_t hash);

}  // namespace game
