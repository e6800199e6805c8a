// Broad phase of the collision layer: hash grids over the ground plane (x, z), rebuilt at every
// physics step from the colliders' world bounds. Shapes go to a fine grid (a few soldier widths
// per cell) or, when they would cover many of its cells (floors, long walls), to a coarse one;
// each shape meets the others through the cells it covers, so no query walks all pairs. Only
// shapes too big even for the coarse grid (a whole-level plane) are tested against everything.
// Internal to physics.cpp.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/physics_shapes.h"

namespace platform::detail {

class BroadPhase {
 public:
  static constexpr float kFineCell = 2.0f;     // world units
  static constexpr float kCoarseCell = 32.0f;  // world units
  // A shape covering more fine cells than this goes to the coarse grid...
  static constexpr long long kMaxFineCells = 16;
  // ...and one covering more coarse cells than this to the short list tested against all.
  static constexpr long long kMaxCoarseCells = 4096;
  // Cells are found by multiplying with the inverse size, which equals the division only for
  // powers of two.
  static_assert(kFineCell == 2.0f && kCoarseCell == 32.0f, "cell sizes must stay powers of two");

  // Indexes these bounds (by position in the list). Bounds that are not finite are left out.
  void build(const std::vector<Aabb>& bounds);

  // Every pair (i, j), i < j, whose bounds overlap, each once, in a deterministic order.
  void overlappingPairs(std::vector<std::pair<uint32_t, uint32_t>>& out);
  // Only some of those pairs, by a flag per shape (one per bound built): `heard`, the pairs with
  // at least one side not quiet, in the order the whole search gives them; `quiet`, the pairs
  // whose sides are both quiet. A search for the heard pairs visits only the cells that hold one.
  enum class Among { heard, quiet };
  void overlappingPairs(std::vector<std::pair<uint32_t, uint32_t>>& out, const std::vector<char>& quiet, Among among);
  // The heard pairs again, in no set order: each heard shape tested against every other one, which
  // for a few heard shapes costs less than filling the fine grid. False, with nothing added, when
  // more than `most` shapes are heard.
  bool heardPairsAnyOrder(std::vector<std::pair<uint32_t, uint32_t>>& out, const std::vector<char>& quiet, size_t most);

  // Calls visit(i) once for every indexed shape whose bounds the ray may reach; dir is unit and
  // maxDistance may be infinite. A visitor returning bool stops the walk by returning false.
  template <class Visit>
  void alongRay(const Vector3& origin, const Vector3& dir, float maxDistance, Visit&& visit);

 private:
  struct Slot {
    uint64_t key = 0;  // the cell's x in the upper half, z in the lower
    uint32_t count = 0, start = 0;  // an empty slot has no items
    int32_t cx() const { return static_cast<int32_t>(static_cast<uint32_t>(key >> 32)); }
    int32_t cz() const { return static_cast<int32_t>(static_cast<uint32_t>(key)); }
  };
  struct Range {
    int32_t x0, x1, z0, z1;
    long long cells() const { return (static_cast<long long>(x1) - x0 + 1) * (static_cast<long long>(z1) - z0 + 1); }
  };

  // One grid: shape indices by cell, in a hash table rebuilt from scratch.
  class Grid {
   public:
    explicit Grid(float cellSize) : cellSize_(cellSize), perCell_(1.0f / cellSize) {}
    int32_t cellOf(float v) const;
    Range rangeOf(const Aabb& b) const { return {cellOf(b.min.x), cellOf(b.max.x), cellOf(b.min.z), cellOf(b.max.z)}; }
    void clear();
    void add(uint32_t index, const Range& r);
    void finish();
    const Slot* find(int32_t cx, int32_t cz) const;
    const std::vector<Slot>& slots() const { return slots_; }
    const uint32_t* items(const Slot& s) const { return items_.data() + s.start; }
    bool empty() const { return used_.x0 > used_.x1; }
    // Whether the ray ends in the cell where it starts (a soldier's ground test), and if so that
    // cell's slot in `only` (nullptr when not in use): it holds every shape the ray can reach.
    bool withinOneCell(const Vector3& origin, const Vector3& dir, float maxDistance, const Slot*& only) const;
    // The cells in use that the ray crosses, nearest first, into `out` (cleared first).
    void cellsAlong(const Vector3& origin, const Vector3& dir, float maxDistance, std::vector<const Slot*>& out) const;

   private:
    struct Entry {
      uint64_t key;
      uint32_t index;
      uint32_t slot;
    };
    size_t findSlot(uint64_t key) const;  // the slot holding key, or the empty one where it would go
    float cellSize_;
    float perCell_;  // 1 / cellSize_, exact for the power-of-two sizes
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> filled_;  // the slots in use, in the order the build filled them
    std::vector<uint32_t> items_;
    Range used_{0, -1, 0, -1};
  };

  void nextStamp();
  const Grid& fineGrid();
  // One grid's part of alongRay; false once the visitor asked to stop.
  template <class Call>
  bool alongGrid(const Grid& grid, const Vector3& origin, const Vector3& dir, float maxDistance, Call& call);
  bool firstVisit(uint32_t i) {
    if (stamps_[i] == stamp_) return false;
    stamps_[i] = stamp_;
    return true;
  }

  std::vector<Aabb> bounds_;
  // The cell of each lower corner (the fine ones worked out with the fine grid).
  std::vector<int32_t> fineMinX_, fineMinZ_, coarseMinX_, coarseMinZ_;
  Grid fine_{kFineCell}, coarse_{kCoarseCell};
  std::vector<uint32_t> small_, large_, huge_;
  std::vector<Range> smallCoarse_;  // the coarse cells of each small shape, by position in small_
  // The fine grid, and the coarse cells of small shapes, are worked out at their first use after
  // a build: a step whose rays all end in the coarse grid and whose pair search meets no large
  // or heard small shape needs neither.
  bool fineFilled_ = false, smallCoarseFound_ = false;
  void findSmallCoarse();
  std::vector<uint32_t> stamps_;
  uint32_t stamp_ = 0;
  std::vector<const Slot*> rayCells_;  // scratch of alongRay
  struct CellShape {
    Aabb bounds;
    int32_t minX, minZ;  // lower corner cell in the grid at hand
    uint32_t index;
    bool quiet;
  };
  std::vector<CellShape> cell_;  // scratch of overlappingPairs and heardPairsAnyOrder
  std::vector<size_t> heardSlots_;  // scratch of overlappingPairs: the slots a heard search visits
  std::vector<uint32_t> heard_;     // scratch of heardPairsAnyOrder
  // kept(a, b): whether a search keeps a pair whose sides are quiet as given.
  template <class Kept>
  void pairsAmong(std::vector<std::pair<uint32_t, uint32_t>>& out, const char* quiet, Among among, Kept kept);
  template <class Kept>
  void pairsInSlot(std::vector<std::pair<uint32_t, uint32_t>>& out, const Grid& grid, const Slot& s,
                   const std::vector<int32_t>& minX, const std::vector<int32_t>& minZ, const char* quiet, Kept kept);
};

template <class Visit>
void BroadPhase::alongRay(const Vector3& origin, const Vector3& dir, float maxDistance, Visit&& visit) {
  // Visits one shape; false when the visitor asked to stop.
  auto call = [&](uint32_t i) {
    if constexpr (std::is_same_v<std::invoke_result_t<Visit&, uint32_t>, bool>) {
      return visit(i);
    } else {
      visit(i);
      return true;
    }
  };
  for (uint32_t h : huge_)
    if (rayTouchesAabb(bounds_[h], origin, dir, maxDistance) && !call(h)) return;
  // A ground ray that meets the floor in the coarse grid never needs the fine one.
  if (alongGrid(coarse_, origin, dir, maxDistance, call)) alongGrid(fineGrid(), origin, dir, maxDistance, call);
}

template <class Call>
bool BroadPhase::alongGrid(const Grid& grid, const Vector3& origin, const Vector3& dir, float maxDistance, Call& call) {
  // A short ray that ends in the cell where it starts (a soldier's ground test) can reach only
  // that cell's shapes, each held there once: no walk and no stamps.
  const Slot* only = nullptr;
  if (grid.withinOneCell(origin, dir, maxDistance, only)) {
    if (only) {
      const uint32_t* items = grid.items(*only);
      for (uint32_t k = 0; k < only->count; ++k)
        if (rayTouchesAabb(bounds_[items[k]], origin, dir, maxDistance) && !call(items[k])) return false;
    }
    return true;
  }
  // The grids hold different shapes, so a stamp per walk visits each shape once.
  nextStamp();
  grid.cellsAlong(origin, dir, maxDistance, rayCells_);
  for (const Slot* s : rayCells_) {
    const uint32_t* items = grid.items(*s);
    for (uint32_t k = 0; k < s->count; ++k)
      if (firstVisit(items[k]) && rayTouchesAabb(bounds_[items[k]], origin, dir, maxDistance) && !call(items[k]))
        return false;
  }
  return true;
}

}  // namespace platform::detail
