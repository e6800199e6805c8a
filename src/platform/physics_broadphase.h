// Broad phase of the collision layer: a hash grid over the ground plane (x, z), rebuilt at every
// physics step from the colliders' world bounds. Shapes that would cover many cells (floors,
// long walls) are kept in a short list of their own and meet the others through the cells they
// cover, so no query ever walks all pairs. Internal to physics.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/physics_shapes.h"

namespace platform::detail {

class BroadPhase {
 public:
  // Side of a grid cell, world units: a few soldier widths.
  static constexpr float kCellSize = 2.0f;
  // Shapes covering more cells than this go to the list of large shapes.
  static constexpr int kMaxCellsPerShape = 16;

  // Indexes these bounds (by position in the list). Bounds that are not finite are left out.
  void build(const std::vector<Aabb>& bounds);

  // Every pair (i, j), i < j, whose bounds overlap, each once, in a deterministic order.
  void overlappingPairs(std::vector<std::pair<uint32_t, uint32_t>>& out);

  // Calls visit(i) once for every indexed shape whose bounds the ray may reach; dir is unit and
  // maxDistance may be infinite.
  void alongRay(const Vector3& origin, const Vector3& dir, float maxDistance, const std::function<void(uint32_t)>& visit);

 private:
  struct Slot {
    uint64_t key = 0;
    int32_t cx = 0, cz = 0;
    uint32_t count = 0, start = 0;  // an empty slot has no items
  };

  static int32_t cellOf(float v);
  static uint64_t keyOf(int32_t cx, int32_t cz) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cz);
  }
  size_t findSlot(uint64_t key) const;  // the slot holding key, or the empty one where it would go
  const Slot* cell(int32_t cx, int32_t cz) const;
  void nextStamp();

  std::vector<Aabb> bounds_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> items_;  // shape indices, grouped by cell
  std::vector<uint32_t> small_, large_;
  std::vector<uint32_t> stamps_;
  uint32_t stamp_ = 0;
  int32_t minCx_ = 0, maxCx_ = -1, minCz_ = 0, maxCz_ = -1;  // cells in use
};

}  // namespace platform::detail
