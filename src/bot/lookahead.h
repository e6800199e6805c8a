// What the look-ahead pilot sees ahead of the player's army: the next gate pair, the next fork,
// the next hazard and the coins, each turned into the sideways point worth steering for.
#pragma once

#include <optional>

#include "platform/engine.h"
#include "platform/scene_query.h"

namespace crowd { class CrowdPositioner; }
namespace feature_gate { class Gate; }
namespace gates { class Bifurcation; class OldGate; }
namespace traps { class ArrowWallTrap; class StalactiteTrap; }
namespace ui { class CoinController; }

namespace bot {

class Lookahead {
 public:
  Lookahead();
  // The world x the army should make for now, or none when nothing ahead calls for a change.
  std::optional<float> target(platform::Engine& engine);

  // An object with something on it the pilot steers for or around.
  struct Watched {
    platform::GameObject* object;
    feature_gate::Gate* gate;
    gates::OldGate* oldGate;
    gates::Bifurcation* fork;
    ui::CoinController* coin;
    traps::StalactiteTrap* stalactite;
    bool sweeps;  // a swinging axe or a fan
    crowd::CrowdPositioner* enemy;  // an army without a leader point: an enemy
    traps::ArrowWallTrap* arrowWall;
  };

 private:
  platform::SceneIndex<Watched> watched_;
};

}  // namespace bot
