// The world's labels (3D text and interface text standing in the world) drawn flat on the screen
// after a layout step, so counts and gate labels never sit on one another or on the interface.
// A count pops for a moment when it rises.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gl/scene_drawer.h"

namespace platform::gl {

namespace {

constexpr float kPopSeconds = 0.3f;  // how long a risen count stays enlarged
constexpr float kPopScale = 0.4f;    // how much larger it starts

// A count's badge: dark, with the hue of its text (white counts get a neutral one, red ones red).
Color badgeFor(const Color& text) {
  const float low = std::min({text.r, text.g, text.b});
  auto channel = [&](float c) { return 0.07f + 0.9f * (c - low); };
  return {channel(text.r), channel(text.g), channel(text.b) + 0.04f, 0.62f};
}

struct Projected {
  float x = 0, y = 0;
  bool inFront = false;
};

Projected project(const Mat4& viewProjection, const Vector3& p, float width, float height) {
  const Vector3 clip = viewProjection.transformPoint(p);
  const float w = viewProjection.at(3, 0) * p.x + viewProjection.at(3, 1) * p.y + viewProjection.at(3, 2) * p.z +
                  viewProjection.at(3, 3);
  if (!(w > 1e-3f)) return {};
  return {(clip.x / w * 0.5f + 0.5f) * width, (clip.y / w * 0.5f + 0.5f) * height, true};
}

// The number a label shows, if it is one.
bool number(const std::string& text, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return end && *end == '\0';
}

uint64_t key(const Object& o) {
  const ObjectId id = o.objectId();
  return (static_cast<uint64_t>(id.generation) << 32) | id.index;
}

}  // namespace

void SceneDrawer::collectLabel(const Component& source, const std::string& text, float worldHeight,
                               const Color& color, bool count, const DrawList& out, float width, float height) {
  if (text.empty() || !(worldHeight > 0)) return;
  const Vector3 at = source.transform().position();
  const float depth = (at - out.view.cameraPosition).magnitude();
  if (depth > out.view.fogFar) return;  // lost in the fog anyway
  const Projected base = project(out.view.viewProjection, at, width, height);
  const Projected top = project(out.view.viewProjection, at + camUp_ * worldHeight, width, height);
  if (!base.inFront || !top.inFront) return;
  float pixels = std::hypot(top.x - base.x, top.y - base.y);
  if (count) {
    LabelPop& pop = pops_[key(source)];
    long before = 0, now = 0;
    if (pop.text != text && number(pop.text, before) && number(text, now) && now > before) pop.since = 0;
    pop.text = text;
    pop.seenAt = clock_;
    if (pop.since < kPopSeconds) pixels *= 1.0f + kPopScale * (1.0f - pop.since / kPopSeconds);
    pop.since += dt_;
  }
  ScreenLabel label;
  label.text = text;
  label.x = base.x;
  label.y = base.y;
  label.height = pixels;
  label.color = color;
  label.badge = count;
  label.priority = count ? 1 : 0;
  label.depth = depth;
  label.box = labelBox(label, font_.width(text));
  labels_.push_back(std::move(label));
}

void SceneDrawer::drawLabels(float width, float height, DrawList& out) {
  // Labels of objects gone from view forget their last count.
  for (auto it = pops_.begin(); it != pops_.end();) it = it->second.seenAt < clock_ ? pops_.erase(it) : std::next(it);
  if (modalInterface_) {  // a panel over the game: the world's labels wait under it
    for (ScreenLabel& l : labels_) l.visible = false;
    return;
  }
  layoutLabels(labels_, interfaceRects_, width, height);
  OverlayWriter writer(out.screen, font_);
  for (const ScreenLabel& l : labels_) {
    if (!l.visible) continue;
    if (l.badge) writer.roundedRect(l.box.x, l.box.y, l.box.width, l.box.height, l.box.height * 0.5f, badgeFor(l.color));
    writer.text(l.text, {l.box.x + l.box.width * 0.5f, l.box.y + l.box.height * 0.5f, 0}, {1, 0, 0}, {0, 1, 0},
                l.height, l.color);
  }
}

}  // namespace platform::gl
