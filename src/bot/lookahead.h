// What the look-ahead pilot sees ahead of the player's army: the next gate pair, the next fork,
// the next hazard and the coins, each turned into the sideways point worth steering for.
#pragma once

#include <optional>

#include "platform/engine.h"

namespace bot {

// The world x the army should make for now, or none when nothing ahead calls for a change.
std::optional<float> lookaheadTarget(platform::Engine& engine);

}  // namespace bot
