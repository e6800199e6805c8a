#include "platform/gl/view_volume.h"

#include <algorithm>
#include <cmath>

namespace platform::gl {

ViewVolume::ViewVolume(const FrameView& view) : eye_(view.cameraPosition), fogFar_(view.fogFar) {
  // Each side of clip space (-w <= x, y, z <= w) is a plane in world space: the matrix's last
  // row plus or minus one of the others.
  const Mat4& m = view.viewProjection;
  int next = 0;
  for (int row = 0; row < 3; ++row)
    for (const float sign : {1.0f, -1.0f}) {
      Plane p{m.at(3, 0) + sign * m.at(row, 0), m.at(3, 1) + sign * m.at(row, 1), m.at(3, 2) + sign * m.at(row, 2),
              m.at(3, 3) + sign * m.at(row, 3)};
      const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
      if (length > 0) p = {p.x / length, p.y / length, p.z / length, p.w / length};
      else p = {0, 0, 0, 1};  // a degenerate matrix: this side hides nothing
      planes_[next++] = p;
    }
}

bool ViewVolume::mayShow(const Instance& instance, float radius) const {
  const float* m = instance.model;
  const Vector3 centre{m[12], m[13], m[14]};
  auto column = [&](int c) { return m[c * 4] * m[c * 4] + m[c * 4 + 1] * m[c * 4 + 1] + m[c * 4 + 2] * m[c * 4 + 2]; };
  const float r = radius * std::sqrt(std::max({column(0), column(1), column(2)}));
  if ((centre - eye_).magnitude() - r > fogFar_) return false;
  for (const Plane& p : planes_)
    if (p.x * centre.x + p.y * centre.y + p.z * centre.z + p.w < -r) return false;
  return true;
}

float boundingRadius(const MeshData& mesh) {
  float r = 0;
  for (const Vertex& v : mesh.vertices) r = std::max(r, std::sqrt(v.px * v.px + v.py * v.py + v.pz * v.pz));
  return r;
}

}  // namespace platform::gl
