#include "units/soldier_positions.h"

#include <cmath>

namespace units {

using platform::Transform;
using platform::Vector3;

void SoldierPositions::clear() {
  transforms_.clear();
  x_.clear();
  y_.clear();
  z_.clear();
  valid_ = false;
}

void SoldierPositions::update(const std::vector<platform::Ref<platform::GameObject>>& soldiers, uint64_t listVersion) {
  if (valid_ && listVersion == listVersion_ && platform::ObjectTable::removals() == removals_ && parent_ &&
      parent_->childPoseChanges() == parentChanges_)
    return;
  clear();
  parent_ = nullptr;
  bool oneParent = true;
  for (const auto& ref : soldiers) {
    platform::GameObject* soldier = ref.get();
    if (!soldier) continue;
    Transform& t = soldier->transform();
    // Read first: a pose is worked out (and the transform clean) before it is copied.
    const Vector3 p = t.position();
    if (transforms_.empty()) parent_ = t.parent();
    oneParent = oneParent && t.parent() == parent_;
    transforms_.push_back(&t);
    x_.push_back(p.x);
    y_.push_back(p.y);
    z_.push_back(p.z);
  }
  if (!oneParent) parent_ = nullptr;
  valid_ = true;
  listVersion_ = listVersion;
  removals_ = platform::ObjectTable::removals();
  parentChanges_ = parent_ ? parent_->childPoseChanges() : 0;
}

Transform* SoldierPositions::nearest(const Vector3& here) const {
  // Every square first, in a loop of its own that the compiler runs several entries at a time
  // (the same operations on each, so the same bits), then the choice over them.
  const size_t n = transforms_.size();
  squares_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const float dx = x_[i] - here.x, dy = y_[i] - here.y, dz = z_[i] - here.z;
    squares_[i] = dx * dx + dy * dy + dz * dz;
  }
  Transform* best = nullptr;
  float bestDistance = 0;
  float bestSquare = 0;
  for (size_t i = 0; i < n; ++i) {
    const float square = squares_[i];
    // The root never falls as the square grows, so a larger square cannot be strictly nearer.
    if (best && square > bestSquare) continue;
    const float d = std::sqrt(square);
    // Strictly nearer only: on a tie the soldier earlier in the list stays the choice.
    if (!best || d < bestDistance) {
      best = transforms_[i];
      bestDistance = d;
      bestSquare = square;
    }
  }
  return best;
}

}  // namespace units
