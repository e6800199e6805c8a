#include "platform/gl/label_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace platform::gl {

namespace {

// Room kept between two stacked labels, in units of the label's height.
constexpr float kGap = 0.08f;

Rect moved(const Rect& r, float y) { return {r.x, y, r.width, r.height}; }

// The order std::stable_sort gives, without the buffer it takes from the heap each time: the
// lists here are a few dozen long and sorted every frame.
template <class T, class Less>
void sortKeepingTies(std::vector<T>& v, Less less) {
  for (size_t i = 1; i < v.size(); ++i) {
    const T x = v[i];
    size_t j = i;
    for (; j > 0 && less(x, v[j - 1]); --j) v[j] = v[j - 1];
    v[j] = x;
  }
}

}  // namespace

bool overlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Rect labelBox(const ScreenLabel& label, float widthAtHeightOne) {
  // A badge pads the text on every side; an outline needs a thin margin.
  const float padX = label.badge ? 0.28f : 0.08f, padY = label.badge ? 0.1f : 0.06f;
  const float w = (widthAtHeightOne + 2 * padX) * label.height, h = (1.0f + 2 * padY) * label.height;
  return {label.x - w * 0.5f, label.y - h * 0.5f, w, h};
}

void layoutLabels(std::vector<ScreenLabel>& labels, const std::vector<Rect>& blockers, float screenWidth,
                  float screenHeight, float maxShift) {
  std::vector<size_t> order(labels.size());
  std::iota(order.begin(), order.end(), size_t{0});
  sortKeepingTies(order, [&](size_t a, size_t b) {
    if (labels[a].priority != labels[b].priority) return labels[a].priority > labels[b].priority;
    return labels[a].depth < labels[b].depth;
  });
  const Rect screen{0, 0, screenWidth, screenHeight};
  std::vector<Rect> taken = blockers;
  std::vector<float> candidates;
  for (size_t i : order) {
    ScreenLabel& label = labels[i];
    label.visible = false;
    const Rect wanted = label.box;
    if (!(wanted.width > 0 && wanted.height > 0) || !overlaps(wanted, screen)) continue;
    // Where it may go: its own spot, or just above or below anything already there.
    const float gap = kGap * wanted.height;
    candidates.assign(1, wanted.y);
    for (const Rect& r : taken) {
      candidates.push_back(r.y + r.height + gap);
      candidates.push_back(r.y - wanted.height - gap);
    }
    sortKeepingTies(candidates, [&](float a, float b) {
      const float da = std::fabs(a - wanted.y), db = std::fabs(b - wanted.y);
      if (da != db) return da < db;
      return a > b;  // up before down: a count stacks above the one in front
    });
    const float reach = maxShift * label.height;
    for (float y : candidates) {
      if (std::fabs(y - wanted.y) > reach) break;
      const Rect box = moved(wanted, y);
      if (std::any_of(taken.begin(), taken.end(), [&](const Rect& r) { return overlaps(box, r); })) continue;
      label.box = box;
      label.visible = true;
      taken.push_back(box);
      break;
    }
  }
}

}  // namespace platform::gl
