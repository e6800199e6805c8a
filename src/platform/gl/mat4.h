// Column-major 4x4 matrices as the shaders take them. World space is the game's (x right, y up,
// z forward, left-handed); the view matrix flips z so that GL's clip space sees it right-handed.
#pragma once

#include "platform/math.h"

namespace platform::gl {

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }

  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int rr = 0; rr < 4; ++rr) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
        r.at(rr, c) = s;
      }
    return r;
  }
  Vector3 transformPoint(const Vector3& p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
  }

  // Translation, then rotation, then scale applied to a point (the usual object pose).
  static Mat4 trs(const Vector3& t, const Quaternion& q, const Vector3& s) {
    Mat4 r;
    const Vector3 ax = q * Vector3{1, 0, 0}, ay = q * Vector3{0, 1, 0}, az = q * Vector3{0, 0, 1};
    const Vector3 cols[3] = {ax * s.x, ay * s.y, az * s.z};
    for (int c = 0; c < 3; ++c) {
      r.at(0, c) = cols[c].x;
      r.at(1, c) = cols[c].y;
      r.at(2, c) = cols[c].z;
    }
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
  }
  // Eye coordinates of a camera at `pos` with rotation `q`, looking down its +z.
  static Mat4 view(const Vector3& pos, const Quaternion& q) {
    const Quaternion inv = q.inverse();
    Mat4 r = trs(inv * -pos, inv, {1, 1, 1});
    for (int c = 0; c < 4; ++c) r.at(2, c) = -r.at(2, c);
    return r;
  }
  static Mat4 perspective(float fovYDeg, float aspect, float nearZ, float farZ) {
    Mat4 r;
    const float f = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
    r.m[0] = f / aspect;
    r.m[5] = f;
    r.m[10] = (farZ + nearZ) / (nearZ - farZ);
    r.m[11] = -1;
    r.m[14] = 2 * farZ * nearZ / (nearZ - farZ);
    r.m[15] = 0;
    return r;
  }
  // Pixels with the origin lower left to clip space.
  static Mat4 ortho(float width, float height) {
    Mat4 r;
    r.m[0] = 2.0f / width;
    r.m[5] = 2.0f / height;
    r.m[10] = -1;
    r.m[12] = -1;
    r.m[13] = -1;
    return r;
  }
};

}  // namespace platform::gl
