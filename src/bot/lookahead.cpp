#include "bot/lookahead.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "feature_gate/gate.h"
#include "gates/bifurcation.h"
#include "gates/old_gate.h"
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

struct Army {
  float x = 0, z = 0;
  int soldiers = 0;
  int free = 0;     // slots the general fill can still place into
  int unarmed = 0;  // soldiers in play with fists
  bool equipping = false;
};

// What passing a gate is worth, in soldiers: an armed soldier counts double, since fists deal no
// damage and an army of fists cannot win a fight.
float gateValue(const Army& a, OPERATION op, int quantity, WEAPON weapon) {
  int added = 0, armed = 0;
  if (!a.equipping) {
    added = quantity;
  } else if (op == OPERATION::MULTIPLICATION) {
    added = a.soldiers * (quantity - 1);
  } else if (op == OPERATION::ADDITION && weapon == WEAPON::FIST) {
    added = quantity;
  } else {
    armed = std::min(quantity, a.unarmed);
  }
  added = std::clamp(added, 0, a.free);
  const float armedAdded = weapon == WEAPON::FIST ? 0.0f : static_cast<float>(added);
  return static_cast<float>(added) + armedAdded + static_cast<float>(armed);
}

struct GateView {
  const GameObject* object = nullptr;
  const GameObject* partner = nullptr;
  float x = 0, z = 0, value = 0;
};

std::vector<GateView> waitingGates(platform::Engine& engine, const Army& army) {
  std::vector<GateView> out;
  engine.visitScene([&](GameObject& go) {
    if (!go.activeInHierarchy()) return true;
    const platform::Vector3 p = go.transform().position();
    if (auto* g = go.getComponent<feature_gate::Gate>(); g && !g->hasBeenActivated)
      out.push_back({&go, g->sideGate.get(), p.x, p.z,
                     gateValue(army, g->mathematicalOperation, g->quantityToAdd, g->weaponToAdd)});
    if (auto* g = go.getComponent<gates::OldGate>(); g && !g->hasBeenActivated)
      out.push_back({&go, g->sideGate.get(), p.x, p.z,
                     gateValue(army, g->mathematicalOperation, g->quantityToAdd, g->weaponToAdd)});
    return true;
  });
  return out;
}

// The better gate of the nearest pair ahead.
std::optional<float> gateTarget(platform::Engine& engine, const Army& army) {
  const std::vector<GateView> all = waitingGates(engine, army);
  const GateView* nearest = nullptr;
  for (const GateView& g : all)
    if (g.z > army.z - 1.0f && g.z - army.z < kGateHorizon && (!nearest || g.z < nearest->z)) nearest = &g;
  if (!nearest) return std::nullopt;
  const GateView* best = nearest;
  for (const GateView& g : all)
    if (g.object == nearest->partner && g.value > best->value) best = &g;
  return best->x;
}

// What a branch of a fork holds for the army: its gates' best, minus its enemies, plus coins.
float branchValue(const GameObject& root, const Army& army) {
  float value = 0;
  std::vector<const GameObject*> stack{&root};
  while (!stack.empty()) {
    const GameObject* go = stack.back();
    stack.pop_back();
    if (auto* g = go->getComponent<feature_gate::Gate>())
      value += 0.5f * gateValue(army, g->mathematicalOperation, g->quantityToAdd, g->weaponToAdd);
    if (auto* g = go->getComponent<gates::OldGate>())
      value += 0.5f * gateValue(army, g->mathematicalOperation, g->quantityToAdd, g->weaponToAdd);
    if (auto* enemy = go->getComponent<crowd::CrowdPositioner>())
      value -= 1.5f * static_cast<float>(std::max(0, enemy->currentActiveChildren));
    if (go->getComponent<ui::CoinController>()) value += 0.2f;
    for (const platform::Transform* child : go->transform().children()) stack.push_back(&child->gameObject());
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

std::optional<float> forkTarget(platform::Engine& engine, const Army& army) {
  const gates::Bifurcation* best = nullptr;
  float bestValue = 0, bestZ = 0;
  engine.visitScene([&](GameObject& go) {
    if (!go.activeInHierarchy()) return true;
    auto* marker = go.getComponent<gates::Bifurcation>();
    if (!marker || marker->hasBeenActivated || marker->isFinishLine) return true;
    const float z = go.transform().position().z;
    if (z < army.z - 1.0f || z - army.z > kForkHorizon) return true;
    const GameObject* branch = branchOf(*marker);
    const float value = branch ? branchValue(*branch, army) : 0.0f;
    if (!best || z < bestZ - 1.0f || (std::fabs(z - bestZ) <= 1.0f && value > bestValue)) {
      best = marker;
      bestValue = value;
      bestZ = z;
    }
    return true;
  });
  if (!best) return std::nullopt;
  return best->transform().position().x;
}

std::optional<float> coinTarget(platform::Engine& engine, const Army& army) {
  std::optional<float> target;
  float nearestZ = 0;
  engine.visitScene([&](GameObject& go) {
    if (!go.activeInHierarchy()) return true;
    auto* coin = go.getComponent<ui::CoinController>();
    if (!coin || coin->goUp || !coin->isActiveAndEnabled()) return true;
    const platform::Vector3 p = go.transform().position();
    if (p.z < army.z || p.z - army.z > kCoinHorizon) return true;
    if (!target || p.z < nearestZ) {
      target = p.x;
      nearestZ = p.z;
    }
    return true;
  });
  return target;
}

}  // namespace

std::optional<float> lookaheadTarget(platform::Engine& engine) {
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
  for (const auto& soldier : cp->children) {
    const GameObject* go = soldier.get();
    if (!go || !go->activeSelf()) continue;
    if (auto* s = go->getComponent<units::Soldier>(); s && s->_weap == WEAPON::FIST) ++army.unarmed;
  }

  if (auto x = forkTarget(engine, army)) return x;
  if (auto x = gateTarget(engine, army)) return x;
  return coinTarget(engine, army);
}

}  // namespace bot
