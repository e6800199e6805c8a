// The colours every built-in model is painted from, so soldiers, weapons, gates and props share
// one wood, one stone and one steel.
#pragma once

#include "platform/assets.h"

namespace platform::gl::palette {

constexpr Color kWhite{1, 1, 1, 1};  // tinted by the instance's material (army colours)
constexpr Color kSkin{0.98f, 0.80f, 0.64f, 1};
constexpr Color kDark{0.16f, 0.16f, 0.20f, 1};
constexpr Color kTrouser{0.62f, 0.62f, 0.66f, 1};
constexpr Color kGold{1.0f, 0.80f, 0.18f, 1};

constexpr Color kWood{0.62f, 0.40f, 0.22f, 1};
constexpr Color kWoodLight{0.74f, 0.52f, 0.30f, 1};
constexpr Color kWoodDark{0.42f, 0.26f, 0.14f, 1};
constexpr Color kIron{0.30f, 0.31f, 0.35f, 1};
constexpr Color kSteel{0.82f, 0.86f, 0.92f, 1};
constexpr Color kEdge{0.96f, 0.97f, 1.0f, 1};  // a blade's cutting edge, fletching
constexpr Color kStone{0.74f, 0.72f, 0.68f, 1};
constexpr Color kStoneLight{0.84f, 0.82f, 0.78f, 1};
constexpr Color kStoneDark{0.52f, 0.50f, 0.48f, 1};
constexpr Color kRock{0.50f, 0.44f, 0.40f, 1};
constexpr Color kRockDark{0.38f, 0.33f, 0.30f, 1};
constexpr Color kHole{0.10f, 0.08f, 0.07f, 1};
constexpr Color kWarning{0.66f, 0.24f, 0.20f, 1};  // the red of a hazard's moving ends

constexpr Color kTrack{0.80f, 0.78f, 0.74f, 1};
constexpr Color kCurb{0.95f, 0.35f, 0.30f, 1};
constexpr Color kSide{0.55f, 0.50f, 0.60f, 1};

}  // namespace platform::gl::palette
