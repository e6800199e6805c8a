// The army's formation: the slot list, the pool made at creation, the count label's place and
// the lane range.
#include "crowd/crowd_positioner.h"

#include <algorithm>

#include "crowd/target_movement.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/rendering.h"
#include "units/flock_base.h"
#include "units/soldier.h"

namespace crowd {

using platform::GameObject;
using platform::Vector3;

CrowdPositioner::CrowdPositioner()
    : backArmyValues{0,  1,  2,  3,  4,  7,  8,  9,  10, 13, 14, 15, 19, 20, 21, 22, 25, 26,
                     29, 30, 31, 32, 37, 38, 39, 40, 43, 44, 47, 48, 51, 52, 53, 54, 55, 61,
                     62, 63, 64, 67, 68, 71, 72, 75, 76, 79, 80, 81, 82, 83, 84, 91, 92, 93,
                     93, 97, 98, 101, 102, 105, 106, 109, 110, 113, 114, 115, 116, 117, 118, 119},
      frontArmyValues{0,  1,  2,  5,  6,  7,  8,  11, 12, 16, 17, 18, 19, 20, 23, 24, 27, 28,
                      33, 34, 35, 36, 37, 38, 41, 42, 45, 46, 49, 50, 56, 57, 58, 59, 60, 61,
                      62, 65, 66, 69, 70, 73, 74, 77, 78, 85, 86, 87, 88, 89, 90, 91, 92, 95,
                      96, 99, 100, 103, 104, 107, 108, 111, 112, 120, 121, 122, 123, 124, 125, 126},
      frontestArmyValues{0,  5,  6,  16, 17, 18, 33, 34, 35, 36, 56, 57, 58, 59,
                         60, 85, 86, 87, 88, 89, 90, 120, 121, 122, 123, 124, 125, 126} {}

void CrowdPositioner::SetPositions() {
  // Row k lies k x h from the centre line (h = gapSize x 1.732); the product is formed with the
  // row's sign first so that mirrored rows come out bit for bit opposite.
  auto slot = [this](float a, float k) {
    float signedH = gapSize * (k < 0 ? -1.732f : 1.732f);
    positions.push_back(Vector3(a * gapSize, 0, k == 0 ? 0.0f : signedH * std::fabs(k)));
  };
  // The r + 1 slots of row k nearest the centre line, by increasing |a|, negative first.
  auto row = [&](int r, float k) {
    if (r % 2 == 0) {
      slot(0, k);
      for (int i = 1; i <= r / 2; ++i) { slot(static_cast<float>(-i), k); slot(static_cast<float>(i), k); }
    } else {
      for (int i = 0; i <= r / 2; ++i) {
        float a = static_cast<float>(i) + 0.5f;
        slot(-a, k);
        slot(a, k);
      }
    }
  };
  slot(0, 0);
  for (int r = 1; r <= 6; ++r) {
    float fr = static_cast<float>(r);
    slot(-fr, 0);
    slot(fr, 0);
    for (int j = 1; j < r; ++j) {
      float half = static_cast<float>(j) * 0.5f;
      slot(-(fr - half), -half);
      slot(fr - half, -half);
      slot(-(fr - half), half);
      slot(fr - half, half);
    }
    row(r, -fr * 0.5f);
    row(r, fr * 0.5f);
  }
}

void CrowdPositioner::onCreate() {
  platform::Engine& engine = platform::Engine::current();
  positions.clear();
  SetPositions();
  children.clear();
  flock.clear();
  occupiedPos.clear();
  goingForward.clear();  // one entry per pool entry, whatever a level wrote

  if (deathParticleSystem && deathParticleSystem->transform().childCount() > 0)
    splashDeathParticle = deathParticleSystem->transform().child(0)->gameObject().getComponent<platform::ParticleEffect>();

  // The loader refuses a missing template or a pool above the slot count; code-built armies get
  // the same limits here rather than a crash.
  const int pool = childrenPrefab ? std::clamp(maxPositions, 0, kSlotCount) : 0;
  const Vector3 origin = transform().position();
  const platform::Quaternion rotation = transform().rotation();
  for (int j = 0; j < pool; ++j) {
    GameObject& copy = engine.instantiate(*childrenPrefab, origin + positions[static_cast<size_t>(j)], rotation);
    copy.transform().setParent(&transform(), true);
    if (auto* s = copy.getComponent<units::Soldier>()) {
      s->index = j;
      s->_weap = WEAPON::FIST;
    }
    auto* f = copy.getComponent<units::FlockBase>();
    if (f) {
      f->crowdPositioner = this;
      const float life = static_cast<float>(initialLife);
      f->life = life;
      f->initialLife = life;
      f->curLife = life;
    }
    flock.push_back(f);
    children.push_back(&copy);
    copy.setActive(false);
    occupiedPos.push_back(false);
    goingForward.push_back(false);
  }

  AddArmy(aliveStart, InitialWeapon);
  showCount();
}

void CrowdPositioner::onFrame() {
  if (currentActiveChildren >= 1) PutTextOnCenterOfMass();
  const float dt = platform::Engine::current().time().frameTime;
  LerpXMovementCenter = platform::mathf::lerp(LerpXMovementCenter, xMovementCenter, dt);
  LerpXMovementCenter = platform::mathf::moveTowards(LerpXMovementCenter, xMovementCenter, dt / 5.0f);
}

feature_gate::ITargetMovement* CrowdPositioner::GetTargetMovement() {
  return gameObject().getComponent<TargetMovement>();
}

void CrowdPositioner::PutTextOnCenterOfMass() {
  // The mean is over the soldiers summed: the army's count can be lower than that (a carried
  // ram's end trigger counts its carriers off while they still walk to the ram), and dividing by
  // the count then flung the label hundreds of units down the track.
  if (!canvasText || currentActiveChildren <= 0) return;
  Vector3 middle;
  if (!soldiersMiddle(middle)) return;
  canvasText->setPosition(Vector3(middle.x, canvasText->position().y, middle.z));
}

bool CrowdPositioner::soldiersMiddle(Vector3& middle) {
  // Runs every frame for every army: only the slots in play are looked at (a soldier outside
  // them is not in play, so the sum is the same), in pool order as before.
  Vector3 sum;
  int summed = 0;
  for (const size_t k : activeSlots()) {
    if (k >= flock.size()) break;
    const auto& f = flock[k];
    if (!f || !f->gameObject().activeSelf()) continue;
    sum += f->transform().position();
    ++summed;
  }
  if (summed == 0) return false;
  const float n = static_cast<float>(summed);
  middle = Vector3(sum.x / n, sum.y / n, sum.z / n);
  return true;
}

void CrowdPositioner::getMinAndMaxX(float& min, float& max) {
  float lo = 0, hi = 0;
  for (const auto& child : activeChildren()) {
    const GameObject* o = child.get();
    if (!o) continue;
    const float x = o->transform().localPosition().x;
    if (x < lo) lo = x;
    if (x > hi) hi = x;
  }
  min = (-xMovementRange - lo) + LerpXMovementCenter;
  max = (xMovementRange - hi) + LerpXMovementCenter;
  minXPosition = min;
  maxXPosition = max;
}

float CrowdPositioner::getMinXPosition() { return LerpXMovementCenter - 12.0f; }
float CrowdPositioner::getMaxXPosition() { return LerpXMovementCenter + 12.0f; }

std::vector<GameObject*> CrowdPositioner::getActiveChildren() {
  std::vector<GameObject*> active;
  active.reserve(children.size());
  for (const auto& child : activeChildren())
    if (GameObject* o = child.get()) active.push_back(o);
  return active;
}

const std::vector<platform::Ref<GameObject>>& CrowdPositioner::activeChildren() {
  refreshActiveCache();
  return activeCache_;
}

const std::vector<size_t>& CrowdPositioner::activeSlots() {
  refreshActiveCache();
  return activeSlots_;
}

void CrowdPositioner::refreshActiveCache() {
  // Every soldier scans the other army each frame, while its membership changes only when
  // soldiers fall or join.
  const uint64_t changes = GameObject::activeFlagChanges();
  if (changes == activeCacheChanges_ && children.data() == activeCachePool_ && children.size() == activeCachePoolSize_)
    return;
  activeCache_.clear();
  activeSlots_.clear();
  for (size_t k = 0; k < children.size(); ++k) {
    if (!children[k] || !children[k]->activeSelf()) continue;
    activeCache_.push_back(children[k]);
    activeSlots_.push_back(k);
  }
  activeCacheChanges_ = changes;
  activeCachePool_ = children.data();
  activeCachePoolSize_ = children.size();
  ++activeCacheBuilds_;
}

const units::SoldierPositions& CrowdPositioner::positionsInPlay() {
  const auto& soldiers = activeChildren();
  positionsInPlay_.update(soldiers, activeCacheBuilds_);
  return positionsInPlay_;
}

void CrowdPositioner::showCount() {
  if (numberText) numberText->text = std::to_string(currentActiveChildren);
}

}  // namespace crowd
