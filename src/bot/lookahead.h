// What the look-ahead pilot sees ahead of the player's army: the next gate pair, the next fork,
// the next hazard and the coins, each turned into the sideways point worth steering for.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/scene_query.h"

namespace crowd { class CrowdPositioner; class TargetMovement; }
namespace feature_gate { class Gate; }
namespace gates { class Bifurcation; class OldGate; }
namespace traps { class ArrowWallTrap; class Fan; class StalactiteTrap; class SwingingAxe; }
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

  // What a fork's branch holds for the pilot, one entry per object that has any of it, in the
  // order a walk of the branch meets them.
  struct BranchPart {
    feature_gate::Gate* gate;
    gates::OldGate* oldGate;
    crowd::CrowdPositioner* army;
    bool coin;
  };

 private:
  const std::vector<BranchPart>& branchParts(const platform::GameObject& branch);

  platform::SceneIndex<Watched, feature_gate::Gate, gates::OldGate, gates::Bifurcation, ui::CoinController,
                       traps::StalactiteTrap, traps::SwingingAxe, traps::Fan, crowd::TargetMovement,
                       crowd::CrowdPositioner, traps::ArrowWallTrap>
      watched_;
  // Each branch's parts, kept while the watched index stands: they are made of the same types.
  std::unordered_map<const platform::GameObject*, std::vector<BranchPart>> branches_;
  unsigned long long branchesOfBuild_ = 0;
};

}  // namespace bot
