#include "platform/gl/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/font/font.h"
#include "platform/gl/models.h"

namespace platform::gl {

namespace {
uint8_t toByte(float f) { return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

void DrawList::clear() {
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

void OverlayWriter::vertex(const Vector3& p, float s, float t, const Color& c) {
  out_.push_back({p.x, p.y, p.z, s, t, toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)});
}

void OverlayWriter::quad(const Vector3& o, const Vector3& right, const Vector3& up, const Color& color) {
  const float s = font_.whiteS(), t = font_.whiteT();
  const Vector3 a = o, b = o + right, c = o + right + up, d = o + up;
  for (const Vector3& p : {a, b, c, a, c, d}) vertex(p, s, t, color);
}

void OverlayWriter::triangle(const Vector3& a, const Vector3& b, const Vector3& c, const Color& color) {
  const float s = font_.whiteS(), t = font_.whiteT();
  for (const Vector3& p : {a, b, c}) vertex(p, s, t, color);
}

void OverlayWriter::disc(float cx, float cy, float radius, const Color& color, int segments) {
  const float s = font_.whiteS(), t = font_.whiteT();
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    vertex({cx, cy, 0}, s, t, color);
    vertex({cx + std::cos(a0) * radius, cy + std::sin(a0) * radius, 0}, s, t, color);
    vertex({cx + std::cos(a1) * radius, cy + std::sin(a1) * radius, 0}, s, t, color);
  }
}

void OverlayWriter::roundedRect(float x, float y, float w, float h, float radius, const Color& color) {
  radius = std::clamp(radius, 0.0f, std::min(w, h) * 0.5f);
  rect(x + radius, y, w - 2 * radius, h, color);
  rect(x, y + radius, radius, h - 2 * radius, color);
  rect(x + w - radius, y + radius, radius, h - 2 * radius, color);
  // Quarter discs in the corners.
  const float s = font_.whiteS(), t = font_.whiteT();
  constexpr int kSteps = 6;
  const float cx[4] = {x + w - radius, x + radius, x + radius, x + w - radius};
  const float cy[4] = {y + h - radius, y + h - radius, y + radius, y + radius};
  for (int corner = 0; corner < 4; ++corner)
    for (int i = 0; i < kSteps; ++i) {
      const float a0 = kPi * 0.5f * (static_cast<float>(corner) + static_cast<float>(i) / kSteps);
      const float a1 = kPi * 0.5f * (static_cast<float>(corner) + static_cast<float>(i + 1) / kSteps);
      vertex({cx[corner], cy[corner], 0}, s, t, color);
      vertex({cx[corner] + std::cos(a0) * radius, cy[corner] + std::sin(a0) * radius, 0}, s, t, color);
      vertex({cx[corner] + std::cos(a1) * radius, cy[corner] + std::sin(a1) * radius, 0}, s, t, color);
    }
}

float OverlayWriter::textWidth(const std::string& line) const { return font_.loaded() ? font_.width(line) : 0.0f; }

void OverlayWriter::text(const std::string& line, const Vector3& center, const Vector3& right, const Vector3& up,
                         float height, const Color& color, const Vector3& outlineShift) {
  if (line.empty() || !font_.loaded()) return;
  const float w = font_.width(line);
  // Centred on the cap height rather than the full box, which reads better on buttons.
  const Vector3 origin = center - right * (w * height * 0.5f) - up * (height * 0.36f);
  const Color outline{0.08f, 0.08f, 0.12f, color.a * 0.85f};
  const float o = height * 0.05f;
  auto emit = [&](const Vector3& shift, const Color& c) {
    font_.layout(line, [&](const font::GlyphQuad& q) {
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
    });
  };
  for (const Vector3& d : {Vector3{o, -o, 0}, Vector3{-o, -o, 0}, Vector3{o, o, 0}, Vector3{-o, o, 0}})
    emit(right * d.x + up * d.y, outline);
  emit(outlineShift, color);
}

}  // namespace platform::gl
