/*
 * Builds flat-shaded solids by appending vertices and indices to one growing mesh. Box, cylinder
 * and sphere work in local coordinates and hand their corners to quad and triangle, which apply
 * the current pose and derive the normal; the disc poses its own points. A shape must therefore
 * apply the pose exactly once, and must list its corners clockwise as seen from outside.
 */
#include "platform/gl/mesh_builder.h"

#include <algorithm>

namespace platform::gl {

namespace {
// The added half rounds to the nearest step: 0.5 gives 128, and 1 gives 255 without overflowing.
uint8_t toByte(float f) { return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

void MeshBuilder::vertex(const Vector3& p, const Vector3& n, const Color& c) {
  // The index is taken before the vertex is appended, while the size still equals the new vertex's
  // position. The point must already be posed.
  data_.indices.push_back(static_cast<uint32_t>(data_.vertices.size()));
  data_.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)});
}

void MeshBuilder::triangle(const Vector3& a0, const Vector3& b0, const Vector3& c0, const Color& color) {
  const Vector3 a = pose_.transformPoint(a0), b = pose_.transformPoint(b0), c = pose_.transformPoint(c0);
  // Clockwise seen from the front, as a left-handed world winds its faces.
  const Vector3 n = Vector3::cross(b - a, c - a).normalized();
  vertex(a, n, color);
  vertex(b, n, color);
  vertex(c, n, color);
}

void MeshBuilder::quad(const Vector3& a0, const Vector3& b0, const Vector3& c0, const Vector3& d0, const Color& color) {
  // Four corners shared by the two triangles: a third fewer vertices to shade than two
  // separate triangles, and the face stays flat.
  const Vector3 a = pose_.transformPoint(a0), b = pose_.transformPoint(b0), c = pose_.transformPoint(c0),
                d = pose_.transformPoint(d0);
  // Taken from the posed corners, so it follows rotation and uneven scale. Only a, b and c count:
  // d has to lie in their plane, and a and b must differ.
  const Vector3 n = Vector3::cross(b - a, c - a).normalized();
  const auto base = static_cast<uint32_t>(data_.vertices.size());
  for (const Vector3& p : {a, b, c, d})
    data_.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, toByte(color.r), toByte(color.g), toByte(color.b),
                              toByte(color.a)});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) data_.indices.push_back(base + i);
}

void MeshBuilder::box(const Vector3& center, const Vector3& size, const Color& color) {
  const Vector3 h = size * 0.5f;
  // Signs pick a corner around the centre: for a size of 2, 1, 1, p(-1, 1, -1) is 1 left, 0.5 up
  // and 0.5 back.
  auto p = [&](float sx, float sy, float sz) { return center + Vector3{sx * h.x, sy * h.y, sz * h.z}; };
  quad(p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1), color);      // top
  quad(p(-1, -1, 1), p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), color);  // bottom
  quad(p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1), color);  // back (-z)
  quad(p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), p(-1, -1, 1), color);      // front (+z)
  quad(p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), p(-1, -1, -1), color);  // left
  quad(p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1), color);      // right
}

void MeshBuilder::cylinder(const Vector3& base, float rb, float rt, float height, int segments, const Color& color,
                           bool caps) {
  const Vector3 top = base + Vector3{0, height, 0};
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    const Vector3 d0{std::cos(a0), 0, std::sin(a0)}, d1{std::cos(a1), 0, std::sin(a1)};
    const Vector3 b0 = base + d0 * rb, b1 = base + d1 * rb, t0 = top + d0 * rt, t1 = top + d1 * rt;
    // A top radius of 0 makes a cone, whose sides are triangles to the tip and which gets no top
    // cap.
    if (rt > 0) quad(b0, t0, t1, b1, color);
    else triangle(b0, top, b1, color);
    if (caps) {
      triangle(base, b0, b1, color);
      if (rt > 0) triangle(top, t1, t0, color);
    }
  }
}

void MeshBuilder::sphere(const Vector3& center, float radius, int rings, int segments, const Color& color) {
  auto point = [&](int ring, int seg) {
    const float theta = kPi * static_cast<float>(ring) / static_cast<float>(rings);
    const float phi = 2 * kPi * static_cast<float>(seg) / static_cast<float>(segments);
    return center + Vector3{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)} * radius;
  };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const Vector3 a = point(r, s), b = point(r, s + 1), c = point(r + 1, s + 1), d = point(r + 1, s);
      // At the poles two corners coincide. In the first ring a equals b, which would leave quad
      // without a normal, so c stands in for b; in the last ring c and d meet and one triangle is
      // enough. At least two rings are needed.
      if (r == 0) triangle(a, c, d, color);
      else if (r == rings - 1) triangle(a, b, d, color);
      else quad(a, b, c, d, color);
    }
}

void MeshBuilder::disc(float radius, int segments, const Color& color, float innerAlpha) {
  Color inner = color, rim = color;
  inner.a = innerAlpha;
  rim.a = 0;
  const Vector3 n{0, 1, 0};
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    // Calls vertex directly because the corners differ in alpha, which triangle cannot express.
    // The colour's own alpha is replaced, and the normal stays straight up whatever the pose.
    vertex(pose_.transformPoint({0, 0, 0}), n, inner);
    vertex(pose_.transformPoint(Vector3{std::cos(a1), 0, std::sin(a1)} * radius), n, rim);
    vertex(pose_.transformPoint(Vector3{std::cos(a0), 0, std::sin(a0)} * radius), n, rim);
  }
}

}  // namespace platform::gl
