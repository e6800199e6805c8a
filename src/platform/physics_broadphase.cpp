#include "platform/physics_broadphase.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::detail {

namespace {

bool finite(const Aabb& b) {
  return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) && std::isfinite(b.max.x) &&
         std::isfinite(b.max.y) && std::isfinite(b.max.z);
}

uint64_t keyOf(int32_t cx, int32_t cz) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cz);
}

}  // namespace

// ---------------------------------------------------------------- one grid

int32_t BroadPhase::Grid::cellOf(float v) const {
  // Clamped so that far-off shapes still get a valid cell (they share the border cells). The
  // bounds are whole numbers, so clamping before rounding down gives the same cell, and the
  // rounding is done by hand: truncation, one lower for negative fractions.
  float c = mathf::clamp(v * perCell_, -1e9f, 1e9f);
  auto i = static_cast<int32_t>(c);
  return static_cast<float>(i) > c ? i - 1 : i;
}

void BroadPhase::Grid::clear() {
  entries_.clear();
  used_ = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
           std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
}

void BroadPhase::Grid::add(uint32_t index, const Range& r) {
  used_ = {std::min(used_.x0, r.x0), std::max(used_.x1, r.x1), std::min(used_.z0, r.z0), std::max(used_.z1, r.z1)};
  for (int32_t cx = r.x0; cx <= r.x1; ++cx)
    for (int32_t cz = r.z0; cz <= r.z1; ++cz) entries_.push_back({keyOf(cx, cz), index, 0});
}

size_t BroadPhase::Grid::findSlot(uint64_t key) const {
  size_t mask = slots_.size() - 1;
  size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  while (slots_[i].count != 0 && slots_[i].key != key) i = (i + 1) & mask;
  return i;
}

void BroadPhase::Grid::finish() {
  size_t capacity = 16;
  while (capacity < entries_.size() * 2) capacity *= 2;
  // A table of the same size is emptied where the last build filled it: the same as a new one.
  if (capacity == slots_.size()) {
    for (uint32_t s : filled_) slots_[s].count = 0;
  } else {
    slots_.assign(capacity, Slot{});
  }
  filled_.clear();
  for (Entry& e : entries_) {
    size_t s = findSlot(e.key);
    Slot& slot = slots_[s];
    if (slot.count == 0) {
      slot.key = e.key;
      filled_.push_back(static_cast<uint32_t>(s));
    }
    ++slot.count;
    e.slot = static_cast<uint32_t>(s);
  }
  // Each slot's start first marks the end of its items; filling from the back moves it to the
  // start and keeps the items in entry order.
  uint32_t running = 0;
  for (uint32_t s : filled_) {
    running += slots_[s].count;
    slots_[s].start = running;
  }
  items_.resize(entries_.size());
  for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) items_[--slots_[e->slot].start] = e->index;
}

const BroadPhase::Slot* BroadPhase::Grid::find(int32_t cx, int32_t cz) const {
  if (empty()) return nullptr;
  const Slot& s = slots_[findSlot(keyOf(cx, cz))];
  return s.count == 0 ? nullptr : &s;
}

bool BroadPhase::Grid::withinOneCell(const Vector3& origin, const Vector3& dir, float maxDistance,
                                     const Slot*& only) const {
  if (empty()) {
    only = nullptr;
    return true;
  }
  if (!std::isfinite(maxDistance)) return false;
  Vector3 end = origin + dir * maxDistance;
  int32_t cx = cellOf(origin.x), cz = cellOf(origin.z);
  // An upright soldier's ray ends straight below its start: the same coordinates, the same cell.
  auto same = [&](float e, float o, int32_t c) { return std::isfinite(e) && (e == o || cellOf(e) == c); };
  if (!(same(end.x, origin.x, cx) && same(end.z, origin.z, cz))) return false;
  only = find(cx, cz);
  return true;
}

void BroadPhase::Grid::cellsAlong(const Vector3& origin, const Vector3& dir, float maxDistance,
                                  std::vector<const Slot*>& out) const {
  out.clear();
  if (empty()) return;
  // Clip the ray to the cells in use, in the ground plane.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float t0 = 0, t1 = maxDistance;
  float lo[2] = {static_cast<float>(used_.x0) * cellSize_, static_cast<float>(used_.z0) * cellSize_};
  float hi[2] = {static_cast<float>(used_.x1 + 1) * cellSize_, static_cast<float>(used_.z1 + 1) * cellSize_};
  float o[2] = {origin.x, origin.z}, d[2] = {dir.x, dir.z};
  for (int i = 0; i < 2; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return;
      continue;
    }
    float a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  if (t0 > t1) return;
  int32_t c[2], step[2];
  float tMax[2], tDelta[2];
  int32_t cmin[2] = {used_.x0, used_.z0}, cmax[2] = {used_.x1, used_.z1};
  for (int i = 0; i < 2; ++i) {
    c[i] = std::clamp(cellOf(o[i] + d[i] * t0), cmin[i], cmax[i]);
    step[i] = d[i] > 1e-12f ? 1 : (d[i] < -1e-12f ? -1 : 0);
    if (step[i] == 0) {
      tMax[i] = tDelta[i] = kInf;
    } else {
      float boundary = static_cast<float>(c[i] + (step[i] > 0 ? 1 : 0)) * cellSize_;
      tMax[i] = (boundary - o[i]) / d[i];
      tDelta[i] = cellSize_ / std::fabs(d[i]);
    }
  }
  long long budget = (static_cast<long long>(used_.x1) - used_.x0) + (static_cast<long long>(used_.z1) - used_.z0) + 3;
  for (; budget > 0; --budget) {
    if (const Slot* s = find(c[0], c[1])) out.push_back(s);
    int axis = tMax[0] < tMax[1] ? 0 : 1;
    if (!std::isfinite(tMax[axis]) || tMax[axis] > t1) break;
    c[axis] += step[axis];
    if (c[axis] < cmin[axis] || c[axis] > cmax[axis]) break;
    tMax[axis] += tDelta[axis];
  }
}

// ---------------------------------------------------------------- both grids

void BroadPhase::nextStamp() {
  if (++stamp_ == 0) {
    std::fill(stamps_.begin(), stamps_.end(), 0u);
    stamp_ = 1;
  }
}

void BroadPhase::findSmallCoarse() {
  if (smallCoarseFound_) return;
  smallCoarse_.clear();
  for (uint32_t i : small_) {
    Range c = coarse_.rangeOf(bounds_[i]);
    coarseMinX_[i] = c.x0;
    coarseMinZ_[i] = c.z0;
    smallCoarse_.push_back(c);
  }
  smallCoarseFound_ = true;
}

const BroadPhase::Grid& BroadPhase::fineGrid() {
  if (!fineFilled_) {
    fine_.clear();
    for (uint32_t i : small_) {
      Range f = fine_.rangeOf(bounds_[i]);
      fineMinX_[i] = f.x0;
      fineMinZ_[i] = f.z0;
      fine_.add(i, f);
    }
    fine_.finish();
    fineFilled_ = true;
  }
  return fine_;
}

void BroadPhase::build(const std::vector<Aabb>& bounds) {
  bounds_ = bounds;
  size_t n = bounds.size();
  // Read only for shapes in a grid, written below or, for the fine grid, as it is filled.
  fineMinX_.resize(n);
  fineMinZ_.resize(n);
  coarseMinX_.resize(n);
  coarseMinZ_.resize(n);
  small_.clear();
  large_.clear();
  huge_.clear();
  fine_.clear();
  coarse_.clear();
  for (uint32_t i = 0; i < n; ++i) {
    const Aabb& b = bounds_[i];
    if (!finite(b)) continue;
    // Bounds no wider than a fine cell along x and z cover at most 3 x 3 of its cells (2 x 2 but
    // for rounding), so a soldier is known to be small without working out its cells, which wait
    // for the fine grid's first use.
    const bool narrow = b.max.x - b.min.x <= kFineCell && b.max.z - b.min.z <= kFineCell;
    if (narrow || fine_.rangeOf(b).cells() <= kMaxFineCells) {
      small_.push_back(i);
      continue;
    }
    Range c = coarse_.rangeOf(b);
    coarseMinX_[i] = c.x0;
    coarseMinZ_[i] = c.z0;
    if (c.cells() <= kMaxCoarseCells) {
      large_.push_back(i);
      coarse_.add(i, c);
    } else {
      huge_.push_back(i);
    }
  }
  fineFilled_ = smallCoarseFound_ = false;
  coarse_.finish();
  stamps_.assign(n, 0u);
  stamp_ = 0;
}

template <class Kept>
void BroadPhase::pairsInSlot(std::vector<std::pair<uint32_t, uint32_t>>& out, const Grid& grid, const Slot& s,
                             const std::vector<int32_t>& minX, const std::vector<int32_t>& minZ, const char* quiet,
                             Kept kept) {
  // Two shapes sharing several cells of a grid meet once: in the cell holding the corner where
  // their overlap begins.
  // The cell's shapes are copied side by side first, as the pair loop reads them many times.
  if (s.count < 2) return;
  const uint32_t* items = grid.items(s);
  cell_.clear();
  for (uint32_t a = 0; a < s.count; ++a)
    cell_.push_back({bounds_[items[a]], minX[items[a]], minZ[items[a]], items[a], quiet && quiet[items[a]] != 0});
  const int32_t cx = s.cx(), cz = s.cz();
  // Held in locals: the pair list that grows below could otherwise alias them for the compiler.
  const CellShape* shapes = cell_.data();
  const size_t count = cell_.size();
  for (size_t a = 0; a < count; ++a) {
    const CellShape& sa = shapes[a];
    for (size_t b = a + 1; b < count; ++b) {
      const CellShape& sb = shapes[b];
      // Every test is made, unlike a chain of && that stops early: most pairs fail one at
      // random, which jumps cost more than the compares.
      bool take = std::max(sa.minX, sb.minX) == cx;
      take &= std::max(sa.minZ, sb.minZ) == cz;
      take &= sa.bounds.overlapsAll(sb.bounds);
      take &= kept(sa.quiet, sb.quiet);
      if (take) out.emplace_back(std::min(sa.index, sb.index), std::max(sa.index, sb.index));
    }
  }
}

template <class Kept>
void BroadPhase::pairsAmong(std::vector<std::pair<uint32_t, uint32_t>>& out, const char* quiet, Among among,
                            Kept kept) {
  auto emit = [&](uint32_t i, uint32_t j) { out.emplace_back(std::min(i, j), std::max(i, j)); };
  auto isQuiet = [&](uint32_t i) { return quiet && quiet[i] != 0; };
  const bool heardOnly = quiet && among == Among::heard;
  const bool anyHeardSmall = std::any_of(small_.begin(), small_.end(), [&](uint32_t i) { return !isQuiet(i); });
  // A heard search visits, in the same order, only the slots where a heard shape lies.
  auto pairsWithin = [&](const Grid& grid, const std::vector<uint32_t>& members, const std::vector<int32_t>& minX,
                         const std::vector<int32_t>& minZ) {
    if (!heardOnly) {
      for (const Slot& s : grid.slots()) pairsInSlot(out, grid, s, minX, minZ, quiet, kept);
      return;
    }
    heardSlots_.clear();
    for (uint32_t i : members) {
      if (isQuiet(i)) continue;
      Range r = grid.rangeOf(bounds_[i]);
      for (int32_t cx = r.x0; cx <= r.x1; ++cx)
        for (int32_t cz = r.z0; cz <= r.z1; ++cz)
          if (const Slot* s = grid.find(cx, cz)) heardSlots_.push_back(static_cast<size_t>(s - grid.slots().data()));
    }
    std::sort(heardSlots_.begin(), heardSlots_.end());
    heardSlots_.erase(std::unique(heardSlots_.begin(), heardSlots_.end()), heardSlots_.end());
    for (size_t s : heardSlots_) pairsInSlot(out, grid, grid.slots()[s], minX, minZ, quiet, kept);
  };
  if (!heardOnly || anyHeardSmall) pairsWithin(fineGrid(), small_, fineMinX_, fineMinZ_);
  pairsWithin(coarse_, large_, coarseMinX_, coarseMinZ_);
  // Small shapes find the large ones through the coarse cells they touch; a quiet small shape
  // need not look when every large one is quiet too.
  const bool anyHeardLarge = std::any_of(large_.begin(), large_.end(), [&](uint32_t l) { return !isQuiet(l); });
  if (!large_.empty() && (!heardOnly || anyHeardLarge || anyHeardSmall)) {
    findSmallCoarse();
    for (size_t n = 0; n < small_.size(); ++n) {
      uint32_t s = small_[n];
      if (heardOnly && !anyHeardLarge && isQuiet(s)) continue;
      const Range& r = smallCoarse_[n];
      for (int32_t cx = r.x0; cx <= r.x1; ++cx)
        for (int32_t cz = r.z0; cz <= r.z1; ++cz) {
          const Slot* slot = coarse_.find(cx, cz);
          if (!slot) continue;
          const uint32_t* items = coarse_.items(*slot);
          for (uint32_t k = 0; k < slot->count; ++k) {
            uint32_t l = items[k];
            if (std::max(coarseMinX_[s], coarseMinX_[l]) != cx || std::max(coarseMinZ_[s], coarseMinZ_[l]) != cz) continue;
            if (kept(isQuiet(s), isQuiet(l)) && bounds_[s].overlaps(bounds_[l])) emit(s, l);
          }
        }
    }
  }
  for (size_t hi = 0; hi < huge_.size(); ++hi) {
    uint32_t h = huge_[hi];
    for (const std::vector<uint32_t>* list : {&small_, &large_})
      for (uint32_t o : *list)
        if (kept(isQuiet(h), isQuiet(o)) && bounds_[h].overlaps(bounds_[o])) emit(h, o);
    for (size_t hj = hi + 1; hj < huge_.size(); ++hj)
      if (kept(isQuiet(h), isQuiet(huge_[hj])) && bounds_[h].overlaps(bounds_[huge_[hj]])) emit(h, huge_[hj]);
  }
}

void BroadPhase::overlappingPairs(std::vector<std::pair<uint32_t, uint32_t>>& out) {
  pairsAmong(out, nullptr, Among::heard, [](bool, bool) { return true; });
}

void BroadPhase::overlappingPairs(std::vector<std::pair<uint32_t, uint32_t>>& out, const std::vector<char>& quiet,
                                  Among among) {
  if (among == Among::heard)
    pairsAmong(out, quiet.data(), among, [](bool a, bool b) { return !(a && b); });
  else
    pairsAmong(out, quiet.data(), among, [](bool a, bool b) { return a && b; });
}

bool BroadPhase::heardPairsAnyOrder(std::vector<std::pair<uint32_t, uint32_t>>& out, const std::vector<char>& quiet,
                                    size_t most) {
  // The shapes in the grids and the short list are exactly those with finite bounds.
  const std::vector<uint32_t>* lists[] = {&small_, &large_, &huge_};
  heard_.clear();
  for (const std::vector<uint32_t>* list : lists)
    for (uint32_t i : *list)
      if (!quiet[i]) {
        if (heard_.size() == most) return false;
        heard_.push_back(i);
      }
  if (heard_.empty()) return true;  // a walking crowd: nobody hears anything
  // Copied side by side first, as each heard shape reads them all.
  cell_.clear();
  for (const std::vector<uint32_t>* list : lists)
    for (uint32_t i : *list) cell_.push_back({bounds_[i], 0, 0, i, quiet[i] != 0});
  const CellShape* shapes = cell_.data();
  const size_t count = cell_.size();
  for (uint32_t h : heard_) {
    const Aabb hb = bounds_[h];
    for (size_t k = 0; k < count; ++k) {
      const CellShape& o = shapes[k];
      // Two heard shapes meet once, from the lower index (and a heard shape never meets itself).
      // Every test is made, as in a grid cell.
      bool take = o.quiet | (o.index > h);
      take &= hb.overlapsAll(o.bounds);
      if (take) out.emplace_back(std::min(h, o.index), std::max(h, o.index));
    }
  }
  return true;
}

}  // namespace platform::detail
