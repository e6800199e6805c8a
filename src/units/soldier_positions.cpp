#include "units/soldier_positions.h"

#include <cmath>
#include <cstring>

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
  // The nearest is the first soldier whose distance (the root of its square) is the least. Every
  // square first, with the least of them, in a loop the compiler runs several entries at a time
  // (the same operations on each, so the same bits); then the first entry whose root equals the
  // least one's. A square is never negative, so its bits order as it does, and a NaN's bits lie
  // above every number's: the least by bits is the least number.
  const size_t n = transforms_.size();
  if (n == 0) return nullptr;
  squares_.resize(n);
  uint32_t leastBits = ~uint32_t{0};
  for (size_t i = 0; i < n; ++i) {
    const float dx = x_[i] - here.x, dy = y_[i] - here.y, dz = z_[i] - here.z;
    const float square = dx * dx + dy * dy + dz * dz;
    squares_[i] = square;
    uint32_t bits = 0;
    std::memcpy(&bits, &square, sizeof bits);
    leastBits = bits < leastBits ? bits : leastBits;
  }
  // A first entry without a distance (NaN) is the choice: nothing compares nearer than it.
  if (std::isnan(squares_[0])) return transforms_[0];
  float least = 0;
  std::memcpy(&least, &leastBits, sizeof least);
  const float leastDistance = std::sqrt(least);
  // Squares whose roots round alike lie within a few parts in ten million of each other; past
  // this bound no root can equal the least one, so only nearer squares have theirs taken.
  const float bound = least * 1.0001f;
  // Ends at the latest at the least square's own entry.
  for (size_t i = 0;; ++i) {
    const float square = squares_[i];
    if (square <= bound && std::sqrt(square) == leastDistance) return transforms_[i];
  }
}

}  // namespace units
