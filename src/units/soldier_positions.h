// The world positions of an army's soldiers in play, side by side: every fighting soldier looks
// for its nearest opponent every frame, while the opposing army's soldiers move only during
// their own steps and the physics step. Reading every opponent's position through its reference
// and transform for every asker cost a fight a quarter of its frame; the copy is scanned instead
// and taken again only when it may be stale, so the answer is the same, bit for bit. (A tree over
// the copy looked at a sixth of the soldiers but ran slower than this straight scan.)
#pragma once

#include <cstdint>
#include <vector>

#include "platform/object.h"

namespace units {

class SoldierPositions {
 public:
  SoldierPositions() = default;
  // A copy starts empty: the pointers held belong to the original's soldiers.
  SoldierPositions(const SoldierPositions&) {}
  SoldierPositions& operator=(const SoldierPositions&) {
    clear();
    return *this;
  }

  // Brings the copy up to date with `soldiers` (entries that read as none are left out).
  // `listVersion` changes whenever the list does. The copy is kept while the list, the set of
  // live objects and the common parent's count of child pose changes stay the same; soldiers
  // without one common parent are read again at every call.
  void update(const std::vector<platform::Ref<platform::GameObject>>& soldiers, uint64_t listVersion);

  // The soldier whose position is nearest `here` (distance as the square root of the square of
  // the difference), the earlier in the list on a tie; nullptr when there is none.
  platform::Transform* nearest(const platform::Vector3& here) const;

 private:
  void clear();

  // By list entry.
  std::vector<platform::Transform*> transforms_;
  std::vector<float> x_, y_, z_;
  mutable std::vector<float> squares_;  // scratch of nearest()

  bool valid_ = false;
  uint64_t listVersion_ = 0;
  uint64_t removals_ = 0;
  const platform::Transform* parent_ = nullptr;  // the soldiers' common parent, or none
  uint32_t parentChanges_ = 0;
};

}  // namespace units
