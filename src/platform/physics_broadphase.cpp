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

uint64_t hashKey(uint64_t key) { return key * 0x9E3779B97F4A7C15ull; }

}  // namespace

int32_t BroadPhase::cellOf(float v) {
  // Clamped so that far-off shapes still get a valid cell (they share the border cells).
  float c = std::floor(v / kCellSize);
  return static_cast<int32_t>(mathf::clamp(c, -1e9f, 1e9f));
}

size_t BroadPhase::findSlot(uint64_t key) const {
  size_t mask = slots_.size() - 1;
  size_t i = static_cast<size_t>(hashKey(key) >> 32) & mask;
  while (slots_[i].count != 0 && slots_[i].key != key) i = (i + 1) & mask;
  return i;
}

const BroadPhase::Slot* BroadPhase::cell(int32_t cx, int32_t cz) const {
  if (slots_.empty()) return nullptr;
  const Slot& s = slots_[findSlot(keyOf(cx, cz))];
  return s.count == 0 ? nullptr : &s;
}

void BroadPhase::nextStamp() {
  if (++stamp_ == 0) {
    std::fill(stamps_.begin(), stamps_.end(), 0u);
    stamp_ = 1;
  }
}

void BroadPhase::build(const std::vector<Aabb>& bounds) {
  bounds_ = bounds;
  small_.clear();
  large_.clear();
  minCx_ = minCz_ = std::numeric_limits<int32_t>::max();
  maxCx_ = maxCz_ = std::numeric_limits<int32_t>::min();
  struct Entry {
    uint64_t key;
    uint32_t index;
    uint32_t slot;
  };
  std::vector<Entry> entries;
  entries.reserve(bounds.size() * 2);
  for (uint32_t i = 0; i < bounds.size(); ++i) {
    const Aabb& b = bounds[i];
    if (!finite(b)) continue;
    int32_t x0 = cellOf(b.min.x), x1 = cellOf(b.max.x), z0 = cellOf(b.min.z), z1 = cellOf(b.max.z);
    long long cells = (static_cast<long long>(x1) - x0 + 1) * (static_cast<long long>(z1) - z0 + 1);
    if (cells > kMaxCellsPerShape) {
      large_.push_back(i);
      continue;
    }
    small_.push_back(i);
    minCx_ = std::min(minCx_, x0);
    maxCx_ = std::max(maxCx_, x1);
    minCz_ = std::min(minCz_, z0);
    maxCz_ = std::max(maxCz_, z1);
    for (int32_t cx = x0; cx <= x1; ++cx)
      for (int32_t cz = z0; cz <= z1; ++cz) entries.push_back({keyOf(cx, cz), i, 0});
  }
  size_t capacity = 16;
  while (capacity < entries.size() * 2) capacity *= 2;
  slots_.assign(capacity, Slot{});
  for (Entry& e : entries) {
    size_t s = findSlot(e.key);
    Slot& slot = slots_[s];
    if (slot.count == 0) {
      slot.key = e.key;
      slot.cx = static_cast<int32_t>(static_cast<uint32_t>(e.key >> 32));
      slot.cz = static_cast<int32_t>(static_cast<uint32_t>(e.key));
    }
    ++slot.count;
    e.slot = static_cast<uint32_t>(s);
  }
  uint32_t running = 0;
  std::vector<uint32_t> cursor(capacity);
  for (size_t s = 0; s < capacity; ++s) {
    slots_[s].start = cursor[s] = running;
    running += slots_[s].count;
  }
  items_.resize(entries.size());
  for (const Entry& e : entries) items_[cursor[e.slot]++] = e.index;
  stamps_.assign(bounds.size(), 0u);
  stamp_ = 0;
}

void BroadPhase::overlappingPairs(std::vector<std::pair<uint32_t, uint32_t>>& out) {
  auto emit = [&](uint32_t i, uint32_t j) { out.emplace_back(std::min(i, j), std::max(i, j)); };
  for (const Slot& s : slots_) {
    if (s.count == 0) continue;
    const uint32_t* items = items_.data() + s.start;
    for (uint32_t a = 0; a < s.count; ++a) {
      const Aabb& ba = bounds_[items[a]];
      for (uint32_t b = a + 1; b < s.count; ++b) {
        const Aabb& bb = bounds_[items[b]];
        if (!ba.overlaps(bb)) continue;
        // Two shapes sharing several cells meet once: in the cell holding the corner where
        // their overlap begins.
        if (cellOf(std::max(ba.min.x, bb.min.x)) != s.cx || cellOf(std::max(ba.min.z, bb.min.z)) != s.cz) continue;
        emit(items[a], items[b]);
      }
    }
  }
  for (size_t li = 0; li < large_.size(); ++li) {
    uint32_t l = large_[li];
    const Aabb& bl = bounds_[l];
    for (size_t lj = li + 1; lj < large_.size(); ++lj)
      if (bl.overlaps(bounds_[large_[lj]])) emit(l, large_[lj]);
    if (small_.empty()) continue;
    int32_t x0 = std::max(cellOf(bl.min.x), minCx_), x1 = std::min(cellOf(bl.max.x), maxCx_);
    int32_t z0 = std::max(cellOf(bl.min.z), minCz_), z1 = std::min(cellOf(bl.max.z), maxCz_);
    if (x0 > x1 || z0 > z1) continue;
    long long area = (static_cast<long long>(x1) - x0 + 1) * (static_cast<long long>(z1) - z0 + 1);
    if (area > static_cast<long long>(small_.size())) {
      for (uint32_t s : small_)
        if (bl.overlaps(bounds_[s])) emit(l, s);
      continue;
    }
    nextStamp();
    for (int32_t cx = x0; cx <= x1; ++cx)
      for (int32_t cz = z0; cz <= z1; ++cz) {
        const Slot* s = cell(cx, cz);
        if (!s) continue;
        for (uint32_t k = 0; k < s->count; ++k) {
          uint32_t it = items_[s->start + k];
          if (stamps_[it] == stamp_) continue;
          stamps_[it] = stamp_;
          if (bl.overlaps(bounds_[it])) emit(l, it);
        }
      }
  }
}

void BroadPhase::alongRay(const Vector3& origin, const Vector3& dir, float maxDistance,
                          const std::function<void(uint32_t)>& visit) {
  for (uint32_t l : large_)
    if (rayTouchesAabb(bounds_[l], origin, dir, maxDistance)) visit(l);
  if (small_.empty()) return;
  // Clip the ray to the cells in use, in the ground plane.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float t0 = 0, t1 = maxDistance;
  float lo[2] = {static_cast<float>(minCx_) * kCellSize, static_cast<float>(minCz_) * kCellSize};
  float hi[2] = {static_cast<float>(maxCx_ + 1) * kCellSize, static_cast<float>(maxCz_ + 1) * kCellSize};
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
  nextStamp();
  int32_t c[2], step[2];
  float tMax[2], tDelta[2];
  int32_t cmin[2] = {minCx_, minCz_}, cmax[2] = {maxCx_, maxCz_};
  for (int i = 0; i < 2; ++i) {
    float p = o[i] + d[i] * t0;
    c[i] = std::clamp(cellOf(p), cmin[i], cmax[i]);
    step[i] = d[i] > 1e-12f ? 1 : (d[i] < -1e-12f ? -1 : 0);
    if (step[i] == 0) {
      tMax[i] = tDelta[i] = kInf;
    } else {
      float boundary = static_cast<float>(c[i] + (step[i] > 0 ? 1 : 0)) * kCellSize;
      tMax[i] = (boundary - o[i]) / d[i];
      tDelta[i] = kCellSize / std::fabs(d[i]);
    }
  }
  long long budget = (static_cast<long long>(maxCx_) - minCx_) + (static_cast<long long>(maxCz_) - minCz_) + 3;
  for (; budget > 0; --budget) {
    if (const Slot* s = cell(c[0], c[1]))
      for (uint32_t k = 0; k < s->count; ++k) {
        uint32_t it = items_[s->start + k];
        if (stamps_[it] == stamp_) continue;
        stamps_[it] = stamp_;
        if (rayTouchesAabb(bounds_[it], origin, dir, maxDistance)) visit(it);
      }
    int axis = tMax[0] < tMax[1] ? 0 : 1;
    if (!std::isfinite(tMax[axis]) || tMax[axis] > t1) break;
    c[axis] += step[axis];
    if (c[axis] < cmin[axis] || c[axis] > cmax[axis]) break;
    tMax[axis] += tDelta[axis];
  }
}

}  // namespace platform::detail
