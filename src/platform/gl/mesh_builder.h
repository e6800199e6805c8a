// Low-poly meshes built in code: flat-shaded triangles (each face its own normal) with a colour
// per vertex, which the material colour of an instance then tints.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/assets.h"
#include "platform/gl/mat4.h"

namespace platform::gl {

struct Vertex {
  float px, py, pz;
  float nx, ny, nz;
  uint8_t r, g, b, a;
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
};

// A pose for MeshBuilder::setPose: moved to `p`, turned by Euler degrees.
inline Mat4 placed(const Vector3& p, const Vector3& eulerDeg = {}) {
  return Mat4::trs(p, Quaternion::euler(eulerDeg), {1, 1, 1});
}

class MeshBuilder {
 public:
  // Later primitives are placed by this pose (local to the mesh).
  void setPose(const Mat4& pose) { pose_ = pose; }
  void resetPose() { pose_ = Mat4{}; }

  void triangle(const Vector3& a, const Vector3& b, const Vector3& c, const Color& color);
  void quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Color& color);
  // Axis-aligned in the current pose: centre and full extents.
  void box(const Vector3& center, const Vector3& size, const Color& color);
  // Along +y from `base`; `segments` sides. radiusTop 0 makes a cone.
  void cylinder(const Vector3& base, float radiusBottom, float radiusTop, float height, int segments,
                const Color& color, bool caps = true);
  // Latitude-longitude sphere with few bands, for the faceted look.
  void sphere(const Vector3& center, float radius, int rings, int segments, const Color& color);
  // Flat disc on y = 0 fading from `inner` alpha at the centre to 0 at the rim.
  void disc(float radius, int segments, const Color& color, float innerAlpha);

  MeshData take() { return std::move(data_); }
  const MeshData& data() const { return data_; }

 private:
  void vertex(const Vector3& p, const Vector3& n, const Color& c);
  Mat4 pose_;
  MeshData data_;
};

}  // namespace platform::gl
