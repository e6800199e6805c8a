// A fingerprint of a running game, for telling whether two runs went the same way.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine.h"

namespace game {

// Frames between two hashes.
constexpr long long kStateHashInterval = 60;

// Hash of every scene object's name, active flags and pose (raw float bits), in scene order.
uint64_t stateHash(const platform::Engine& engine);

// The hash as 16 lowercase hex digits.
std::string hashText(uint64_t hash);

}  // namespace game
