#include "bot/lookahead.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "feature_gate/gate.h"
#include "feature_gate/gate_rules.h"
#include "gates/bifurcation.h"
#include "gates/old_gate.h"
#include "platform/physics.h"
#include "traps/arrow_wall_trap.h"
#include "traps/stalactite_trap.h"
#include "traps/swinging_hazards.h"
#include "ui/coin_controller.h"
#include "units/soldier.h"

namespace bot {


namespace {

using feature_gate::OPERATION;
using feature_gate::WEAPON;
using platform::GameObject;

// How far ahead (world z) each kind of thing is worth steering for.
constexpr float kGateHorizon = 60.0f;
constexpr float kForkHorizon = 45.0f;
constexpr float kCoinHorizon = 22.0f;
constexpr float kHazardHorizon = 30.0f;
constexpr float kThreatHorizon = 200.0f;
// Room kept between the army's outermost soldier and a hazard's reach.
constexpr float kHazardMargin = 1.0f;

struct Army {
  float x = 0, z = 0;
  int soldiers = 0;
  int free = 0;     // slots the general fill can still place into
  int unarmed = 0;  // soldiers in play with fists
  bool equipping = false;
  float halfWidth = 0;  // the farthest soldier in play from the leader point, sideways
  float laneMin = -12, laneMax = 12;
  std::optional<WEAPON> facing;  // the weapon of the next threat ahead (an arrow wall shoots arrows)
};

// A stretch of the track's width that hurts soldiers.
struct Danger {
  float lo = 0, hi = 0;
};

// What one soldier carrying the weapon is worth in a fight, counted in soldiers with fists. Fists
// deal no damage at all, so an army of fists can only lose a fight. Against the next threat some
// weapons are worth far more or less: axemen cut down every swordsman who closes in on them but
// fall to arrows shot from range; arrows, an archer's or an arrow wall's, barely hurt shield
// bearers, and a shield bearer's arrows barely hurt them.
float weaponWorth(WEAPON w, std::optional<WEAPON> facing) {
  if (facing == WEAPON::AXE) {
    if (w == WEAPON::SWORD) return 0.5f;
    if (w == WEAPON::BOW_AND_ARROW) return 4.0f;
  }
  if (facing == WEAPON::BOW_AND_ARROW && w == WEAPON::SHIELD) return 3.5f;
  if (facing == WEAPON::SHIELD && w == WEAPON::BOW_AND_ARROW) return 0.5f;
  switch (w) {
    case WEAPON::SWORD: return 3.0f;
    case WEAPON::AXE: return 2.0f;
    case WEAPON::SHIELD: return 2.0f;
    case WEAPON::BOW_AND_ARROW: return 1.5f;
    default: return 1.0f;
  }
}

// What passing a gate is worth: the soldiers it adds, each by its weapon, plus what arming the
// army's fist fighters gains. The gate's own rule decides what it does, so a huge factor is taken
// wide there rather than wrapped here.
float gateValue(const Army& a, OPERATION op, int quantity, WEAPON weapon) {
  const feature_gate::GateAction action = feature_gate::gateAction(op, quantity, weapon, a.equipping, a.soldiers);
  int added = 0, armed = 0;
  if (action.kind == feature_gate::GateAction::Kind::add) added = std::clamp(action.quantity, 0, a.free);
  else armed = std::min(action.quantity, a.unarmed);
  const float worth = weaponWorth(weapon, a.facing);
  return static_cast<float>(added) * worth + static_cast<float>(armed) * (worth - 1.0f);
}

struct GateView {
  const GameObject* object = nullptr;
  const GameObject* partner = nullptr;
  float x = 0, z = 0, value = 0;
};

using Watched = Lookahead::Watched;

std::vector<GateView> waitingGates(const std::vector<Watched>& scene, const Army& army) {
  std::vector<GateView> out;
  for (const Watched& w : scene) {
    if (!w.object->activeInHierarchy()) continue;
    const platform::Vector3 p = w.object->transform().position();
    if (auto* g = w.gate; g && !g->hasBeenActivated)
      out.push_back({w.object, g->sideGate.get(), p.x, p.z,
                     gateValue(army, g->mathematicalOperation, g->quantityToAdd, g->weaponToAdd)});
    if (auto* g = w.oldGate; g && !g->hasBeenActivated)
      out.push_back({w.object, g->sideGate.get(), p.x, p.z,
                     gateValue(army, g->mathematicalOperation, g->quantityToAdd, g->weaponToAdd)});
  }
  return out;
}

// The better gate of the nearest pair ahead.
std::optional<float> gateTarget(const std::vector<Watched>& scene, const Army& army) {
  const std::vector<GateView> all = waitingGates(scene, army);
  const GateView* nearest = nullptr;
  for (const GateView& g : all)
    if (g.z > army.z - 1.0f && g.z - army.z < kGateHorizon && (!nearest || g.z < nearest->z)) nearest = &g;
  if (!nearest) return std::nullopt;
  const GateView* best = nearest;
  for (const GateView& g : all)
    if (g.object == nearest->partner && g.value > best->value) best = &g;
  return best->x;
}

using BranchPart = Lookahead::BranchPart;

// The parts of a fork's branch, walked as branchValue() adds them up.
std::vector<BranchPart> partsOf(const GameObject& root) {
  std::vector<BranchPart> parts;
  std::vector<const GameObject*> stack{&root};
  while (!stack.empty()) {
    const GameObject* go = stack.back();
    stack.pop_back();
    const BranchPart part{go->getComponent<feature_gate::Gate>(), go->getComponent<gates::OldGate>(),
                          go->getComponent<crowd::CrowdPositioner>(), go->getComponent<ui::CoinController>() != nullptr};
    if (part.gate || part.oldGate || part.army || part.coin) parts.push_back(part);
    for (const platform::Transform* child : go->transform().children()) stack.push_back(&child->gameObject());
  }
  return parts;
}

// What a branch of a fork holds for the army: its gates' best, minus its enemies, plus coins.
float branchValue(const std::vector<BranchPart>& parts, const Army& army) {
  float value = 0;
  for (const BranchPart& part : parts) {
    if (auto* g = part.gate) value += 0.5f * gateValue(army, g->mathematicalOperation, g->quantityToAdd, g->weaponToAdd);
    if (auto* g = part.oldGate)
      value += 0.5f * gateValue(army, g->mathematicalOperation, g->quantityToAdd, g->weaponToAdd);
    if (auto* enemy = part.army) value -= 1.5f * static_cast<float>(std::max(0, enemy->currentActiveChildren));
    if (part.coin) value += 0.2f;
  }
  return value;
}

// The branch a start marker opens: its ancestor that stands beside the other branch's root.
const GameObject* branchOf(const gates::Bifurcation& marker) {
  const platform::Transform* other = marker.otherPath.get();
  if (!other) return nullptr;
  for (const platform::Transform* t = &marker.transform(); t; t = t->parent())
    if (t->parent() == other->parent() && t != other) return &t->gameObject();
  return nullptr;
}

template <class BranchParts>
std::optional<float> forkTarget(const std::vector<Watched>& scene, const Army& army, BranchParts&& partsOfBranch) {
  const gates::Bifurcation* best = nullptr;
  float bestValue = 0, bestZ = 0;
  for (const Watched& w : scene) {
    const GameObject& go = *w.object;
    if (!go.activeInHierarchy()) continue;
    auto* marker = w.fork;
    if (!marker || marker->hasBeenActivated || marker->isFinishLine) continue;
    const float z = go.transform().position().z;
    if (z < army.z - 1.0f || z - army.z > kForkHorizon) continue;
    const GameObject* branch = branchOf(*marker);
    const float value = branch ? branchValue(partsOfBranch(*branch), army) : 0.0f;
    if (!best || z < bestZ - 1.0f || (std::fabs(z - bestZ) <= 1.0f && value > bestValue)) {
      best = marker;
      bestValue = value;
      bestZ = z;
    }
  }
  if (!best) return std::nullopt;
  return best->transform().position().x;
}

std::optional<float> coinTarget(const std::vector<Watched>& scene, const Army& army) {
  std::optional<float> target;
  float nearestZ = 0;
  for (const Watched& w : scene) {
    if (!w.object->activeInHierarchy()) continue;
    auto* coin = w.coin;
    if (!coin || coin->goUp || !coin->isActiveAndEnabled()) continue;
    const platform::Vector3 p = w.object->transform().position();
    if (p.z < army.z || p.z - army.z > kCoinHorizon) continue;
    if (!target || p.z < nearestZ) {
      target = p.x;
      nearestZ = p.z;
    }
  }
  return target;
}

// How far sideways a hazard's colliders reach from its own x: a pendulum or a fan sweeps a
// circle around its pivot, so the reach is the farthest collider's distance from it.
float sweepReach(const GameObject& hazard) {
  const platform::Vector3 pivot = hazard.transform().position();
  float reach = 0;
  std::vector<const GameObject*> stack{&hazard};
  while (!stack.empty()) {
    const GameObject* go = stack.back();
    stack.pop_back();
    for (const platform::Collider* c : go->getComponents<platform::Collider>()) {
      const platform::Vector3 s = go->transform().lossyScale();
      const float extent = 0.5f * std::max({std::fabs(c->size.x * s.x), std::fabs(c->size.y * s.y), 2.0f * c->radius});
      const platform::Vector3 centre = go->transform().transformPoint(c->center);
      const float dx = centre.x - pivot.x, dy = centre.y - pivot.y;
      reach = std::max(reach, std::sqrt(dx * dx + dy * dy) + extent);
    }
    for (const platform::Transform* child : go->transform().children()) stack.push_back(&child->gameObject());
  }
  return reach;
}

// The stretch a trap's own trigger volume covers.
std::optional<Danger> volumeOf(const GameObject& trap) {
  const platform::Collider* c = trap.getComponent<platform::Collider>();
  if (!c) return std::nullopt;
  const float x = trap.transform().transformPoint(c->center).x;
  const float half = 0.5f * std::fabs(c->size.x * trap.transform().lossyScale().x);
  return Danger{x - half, x + half};
}

std::vector<Danger> dangersAhead(const std::vector<Watched>& scene, const Army& army) {
  std::vector<Danger> out;
  for (const Watched& w : scene) {
    const GameObject& go = *w.object;
    if (!go.activeInHierarchy()) continue;
    const platform::Vector3 p = go.transform().position();
    if (p.z < army.z - 3.0f || p.z - army.z > kHazardHorizon) continue;
    if (w.sweeps) {
      const float r = sweepReach(go);
      out.push_back({p.x - r, p.x + r});
    }
    if (auto* s = w.stalactite; s && s->arrowsAmount > 0)
      if (auto d = volumeOf(go)) out.push_back(*d);
  }
  return out;
}

// The x nearest to `want` at which the whole army stays clear of every danger, inside the lane.
float clearOf(float want, const std::vector<Danger>& dangers, const Army& army) {
  const float lo = army.laneMin + army.halfWidth, hi = army.laneMax - army.halfWidth;
  auto clear = [&](float x) {
    for (const Danger& d : dangers)
      if (x + army.halfWidth + kHazardMargin > d.lo && x - army.halfWidth - kHazardMargin < d.hi) return false;
    return true;
  };
  std::vector<float> candidates{std::clamp(want, lo, hi)};
  for (const Danger& d : dangers) {
    candidates.push_back(d.lo - army.halfWidth - kHazardMargin - 0.5f);
    candidates.push_back(d.hi + army.halfWidth + kHazardMargin + 0.5f);
  }
  std::optional<float> best;
  for (float x : candidates)
    if (x >= lo && x <= hi && clear(x) && (!best || std::fabs(x - want) < std::fabs(*best - want))) best = x;
  return best.value_or(want);
}

// The weapon of the nearest threat ahead: the weapon most soldiers of an enemy army carry, or
// arrows for an arrow wall that still has some; none when nothing stands within reach.
std::optional<WEAPON> nextThreat(const std::vector<Watched>& scene, const Army& army) {
  const Watched* nearest = nullptr;
  float nearestZ = 0;
  for (const Watched& w : scene) {
    if (!w.object->activeInHierarchy()) continue;
    if (!(w.enemy && w.enemy->currentActiveChildren > 0) && !(w.arrowWall && w.arrowWall->arrowsAmount > 0)) continue;
    const float z = w.object->transform().position().z;
    if (z < army.z - 5.0f || z - army.z > kThreatHorizon || (nearest && z >= nearestZ)) continue;
    nearest = &w;
    nearestZ = z;
  }
  if (!nearest) return std::nullopt;
  crowd::CrowdPositioner* enemy = nearest->enemy;
  if (!enemy) return WEAPON::BOW_AND_ARROW;  // the arrow wall
  int counts[5] = {};
  for (const auto& soldier : enemy->activeChildren()) {
    const GameObject* go = soldier.get();
    if (!go) continue;
    const auto* s = go->getComponent<units::Soldier>();
    const int weapon = s ? static_cast<int>(s->_weap) : -1;
    if (weapon >= 0 && weapon < static_cast<int>(std::size(counts))) ++counts[weapon];
  }
  const int* most = std::max_element(std::begin(counts), std::end(counts));
  if (*most == 0) return std::nullopt;
  return static_cast<WEAPON>(most - std::begin(counts));
}

}  // namespace

Lookahead::Lookahead()
    : watched_([](GameObject& go, std::vector<Watched>& out) {
        Watched w{&go,
                  go.getComponent<feature_gate::Gate>(),
                  go.getComponent<gates::OldGate>(),
                  go.getComponent<gates::Bifurcation>(),
                  go.getComponent<ui::CoinController>(),
                  go.getComponent<traps::StalactiteTrap>(),
                  go.getComponent<traps::SwingingAxe>() || go.getComponent<traps::Fan>(),
                  go.getComponent<crowd::TargetMovement>() ? nullptr : go.getComponent<crowd::CrowdPositioner>(),
                  go.getComponent<traps::ArrowWallTrap>()};
        if (w.gate || w.oldGate || w.fork || w.coin || w.stalactite || w.sweeps || w.enemy || w.arrowWall)
          out.push_back(w);
      }) {}

const std::vector<BranchPart>& Lookahead::branchParts(const GameObject& branch) {
  if (branchesOfBuild_ != watched_.rebuilds()) {
    branches_.clear();
    branchesOfBuild_ = watched_.rebuilds();
  }
  auto it = branches_.find(&branch);
  if (it == branches_.end()) it = branches_.emplace(&branch, partsOf(branch)).first;
  return it->second;
}

std::optional<float> Lookahead::target(platform::Engine& engine) {
  crowd::TargetMovement* leader = crowd::TargetMovement::instance.get();
  if (!leader) return std::nullopt;
  crowd::CrowdPositioner* cp = leader->getCrowdPositioner();
  if (!cp) cp = leader->gameObject().getComponent<crowd::CrowdPositioner>();
  if (!cp) return std::nullopt;

  Army army;
  const platform::Vector3 p = leader->transform().position();
  army.x = p.x;
  army.z = p.z;
  army.soldiers = std::max(0, cp->currentActiveChildren);
  army.equipping = leader->isUsingEquippingVersionOfGame;
  army.free = std::max(0, static_cast<int>(cp->children.size()) - 1 - army.soldiers);
  army.laneMin = cp->LerpXMovementCenter - cp->xMovementRange;
  army.laneMax = cp->LerpXMovementCenter + cp->xMovementRange;
  // The soldiers in play only (the army keeps that list): its pool holds many more idle ones.
  for (const auto& soldier : cp->activeChildren()) {
    const GameObject* go = soldier.get();
    if (!go) continue;
    if (auto* s = go->getComponent<units::Soldier>(); s && s->_weap == WEAPON::FIST) ++army.unarmed;
    army.halfWidth = std::max(army.halfWidth, std::fabs(go->transform().position().x - army.x));
  }

  const std::vector<Watched>& scene = watched_.of(engine);
  army.facing = nextThreat(scene, army);

  std::optional<float> want =
      forkTarget(scene, army, [this](const GameObject& branch) -> const std::vector<BranchPart>& { return branchParts(branch); });
  if (!want) want = gateTarget(scene, army);
  if (!want) want = coinTarget(scene, army);
  const std::vector<Danger> dangers = dangersAhead(scene, army);
  if (dangers.empty()) return want;
  return clearOf(want.value_or(army.x), dangers, army);
}

}  // namespace bot
