/*
 * Turns interface shapes and lines of text into loose triangles, and empties the draw lists
 * between frames. Solid shapes and glyphs alike end in vertex(), which appends to one list, so the
 * order of calls is the order in that list. Solid shapes take the font's white coordinates, which
 * lets them share the list with text. Circle points are worked out on first use, then scaled and
 * moved for each shape.
 */
#include "platform/gl/draw_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/font/font.h"
#include "platform/gl/models.h"

namespace platform::gl {

namespace {

// Adding 0.5 before the cast rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1 gives
// 255.5, cut to 255.
uint8_t toByte(float f) { return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); }

// A point of a unit circle: its cos and sin.
struct CirclePoint {
  float c, s;
};

// The rim of a disc of `segments`: the point at 2 pi k / segments for k = 0 ... segments, each
// worked out once for all discs of that many segments (the interface draws a dozen a frame).
const CirclePoint* discRim(int segments) {
  static std::vector<std::vector<CirclePoint>> rims;
  // The count is the index, so it must be positive. Growing the table moves the inner vectors but
  // not their points, so rims handed out earlier stay valid.
  if (rims.size() <= static_cast<size_t>(segments)) rims.resize(static_cast<size_t>(segments) + 1);
  std::vector<CirclePoint>& rim = rims[static_cast<size_t>(segments)];
  if (rim.empty())
    for (int k = 0; k <= segments; ++k) {
      // Both ends are stored: 4 segments give 5 points, so disc() can read rim[i + 1] at its last
      // segment.
      const float a = 2 * kPi * static_cast<float>(k) / static_cast<float>(segments);
      rim.push_back({std::cos(a), std::sin(a)});
    }
  return rim.data();
}

// A rounded box's corners, a quarter circle each from the corner's own start angle.
constexpr int kCornerSteps = 6;
using CornerArc = std::array<CirclePoint, kCornerSteps + 1>;
const std::array<CornerArc, 4>& cornerArcs() {
  static const std::array<CornerArc, 4> arcs = [] {
    std::array<CornerArc, 4> out{};
    for (int corner = 0; corner < 4; ++corner)
      for (int i = 0; i <= kCornerSteps; ++i) {
        // Corner 1 at step 3 gives 90 * (1 + 3/6) = 135 degrees. The corner order must match the
        // centres listed in roundedRect().
        const float a = kPi * 0.5f * (static_cast<float>(corner) + static_cast<float>(i) / kCornerSteps);
        out[static_cast<size_t>(corner)][static_cast<size_t>(i)] = {std::cos(a), std::sin(a)};
      }
    return out;
  }();
  return arcs;
}

// The glyphs of the line being written, laid out once for its outline and its face.
thread_local std::vector<font::GlyphQuad> lineGlyphs;

}  // namespace

OverlayWriter::Rgba OverlayWriter::bytes(const Color& c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

void DrawList::clear() {
  // Sized to the model names so that a model's index finds its list. Clearing each list instead of
  // replacing it keeps its memory for the next frame.
  byModel.resize(modelNames().size());
  for (auto& list : byModel) list.clear();
  translucentByModel.resize(modelNames().size());
  for (auto& list : translucentByModel) list.clear();
  shadows.clear();
  particles.clear();
  world.clear();
  screen.clear();
  view = FrameView{};
  soldiers = 0;
}

Instance DrawList::instance(const Mat4& m, const Color& c) {
  Instance i;
  std::memcpy(i.model, m.m, sizeof i.model);
  i.color[0] = c.r;
  i.color[1] = c.g;
  i.color[2] = c.b;
  i.color[3] = c.a;
  return i;
}

void OverlayWriter::vertex(const Vector3& p, float s, float t, Rgba c) {
  out_.push_back({p.x, p.y, p.z, s, t, c.r, c.g, c.b, c.a});
}

void OverlayWriter::quad(const Vector3& o, const Vector3& right, const Vector3& up, const Color& color) {
  const float s = font_.whiteS(), t = font_.whiteT();
  const Rgba c = bytes(color);
  const Vector3 a = o, b = o + right, cc = o + right + up, d = o + up;
  for (const Vector3& p : {a, b, cc, a, cc, d}) vertex(p, s, t, c);
}

void OverlayWriter::triangle(const Vector3& a, const Vector3& b, const Vector3& c, const Color& color) {
  const float s = font_.whiteS(), t = font_.whiteT();
  const Rgba rgba = bytes(color);
  for (const Vector3& p : {a, b, c}) vertex(p, s, t, rgba);
}

void OverlayWriter::disc(float cx, float cy, float radius, const Color& color, int segments) {
  if (segments <= 0) return;
  const float s = font_.whiteS(), t = font_.whiteT();
  const Rgba c = bytes(color);
  const CirclePoint* rim = discRim(segments);
  for (int i = 0; i < segments; ++i) {
    const CirclePoint& p0 = rim[i];
    const CirclePoint& p1 = rim[i + 1];
    vertex({cx, cy, 0}, s, t, c);
    vertex({cx + p0.c * radius, cy + p0.s * radius, 0}, s, t, c);
    vertex({cx + p1.c * radius, cy + p1.s * radius, 0}, s, t, c);
  }
}

void OverlayWriter::roundedRect(float x, float y, float w, float h, float radius, const Color& color) {
  // A radius over half the shorter side would give the side strips a negative height: 100 by 40
  // with radius 50 is cut to 20, leaving strips of height 0.
  radius = std::clamp(radius, 0.0f, std::min(w, h) * 0.5f);
  // The three rectangles meet without overlapping, so a translucent colour is not laid twice.
  rect(x + radius, y, w - 2 * radius, h, color);
  rect(x, y + radius, radius, h - 2 * radius, color);
  rect(x + w - radius, y + radius, radius, h - 2 * radius, color);
  // Quarter discs in the corners.
  const float s = font_.whiteS(), t = font_.whiteT();
  const Rgba c = bytes(color);
  const float cx[4] = {x + w - radius, x + radius, x + radius, x + w - radius};
  const float cy[4] = {y + h - radius, y + h - radius, y + radius, y + radius};
  const std::array<CornerArc, 4>& arcs = cornerArcs();
  for (size_t corner = 0; corner < 4; ++corner)
    for (size_t i = 0; i < kCornerSteps; ++i) {
      const CirclePoint& p0 = arcs[corner][i];
      const CirclePoint& p1 = arcs[corner][i + 1];
      vertex({cx[corner], cy[corner], 0}, s, t, c);
      vertex({cx[corner] + p0.c * radius, cy[corner] + p0.s * radius, 0}, s, t, c);
      vertex({cx[corner] + p1.c * radius, cy[corner] + p1.s * radius, 0}, s, t, c);
    }
}

// The width is for a height of 1; text() multiplies it by the height. Without a font it is 0, as
// text() then writes nothing.
float OverlayWriter::textWidth(const std::string& line) const { return font_.loaded() ? font_.width(line) : 0.0f; }

// Writes each glyph five times, four outline copies and then the face, 30 vertices in all. The
// text lies in the plane of `right` and `up`, whose lengths scale it.
void OverlayWriter::text(const std::string& line, const Vector3& center, const Vector3& right, const Vector3& up,
                         float height, const Color& color, const Vector3& outlineShift) {
  if (line.empty() || !font_.loaded()) return;
  const float w = font_.width(line);
  // Centred on the cap height rather than the full box, which reads better on buttons.
  const Vector3 origin = center - right * (w * height * 0.5f) - up * (height * 0.36f);
  // The alpha follows the text's, so both fade together.
  const Rgba outline = bytes({0.08f, 0.08f, 0.12f, color.a * 0.85f});
  const float o = height * 0.05f;
  std::vector<font::GlyphQuad>& glyphs = lineGlyphs;
  glyphs.clear();
  font_.layout(line, [&](const font::GlyphQuad& q) { glyphs.push_back(q); });
  auto emit = [&](const Vector3& shift, Rgba c) {
    for (const font::GlyphQuad& q : glyphs) {
      const Vector3 p0 = origin + shift + right * (q.x0 * height) + up * (q.y0 * height);
      const Vector3 p1 = origin + shift + right * (q.x1 * height) + up * (q.y0 * height);
      const Vector3 p2 = origin + shift + right * (q.x1 * height) + up * (q.y1 * height);
      const Vector3 p3 = origin + shift + right * (q.x0 * height) + up * (q.y1 * height);
      vertex(p0, q.s0, q.t0, c);
      vertex(p1, q.s1, q.t0, c);
      vertex(p2, q.s1, q.t1, c);
      vertex(p0, q.s0, q.t0, c);
      vertex(p2, q.s1, q.t1, c);
      vertex(p3, q.s0, q.t1, c);
    }
  };
  // Diagonal shifts of a twentieth of the height, 2 units at height 40, along the text's own axes.
  for (const Vector3& d : {Vector3{o, -o, 0}, Vector3{-o, -o, 0}, Vector3{o, o, 0}, Vector3{-o, o, 0}})
    emit(right * d.x + up * d.y, outline);
  // The shift moves the face alone; the outline copies stay around the unshifted origin.
  emit(outlineShift, bytes(color));
}

}  // namespace platform::gl
