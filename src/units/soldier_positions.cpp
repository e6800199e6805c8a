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
  Transform* best = nullptr;
  float bestDistance = 0;
  float bestSquare = 0;
  for (size_t i = 0; i < transforms_.size(); ++i) {
    const float square = (Vector3(x_[i], y_[i], z_[i]) - here).sqrMagnitude();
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
