/*
 * Computes the longer vector and rotation operations, with angles taken and returned in degrees
 * and halved into radians for the quaternions. Sines, cosines and their inverses come from mathf,
 * so results do not depend on the C library's versions. euler() and eulerAngles() must keep the
 * same turn order, or a rotation would not survive being read back.
 */
#include "platform/math.h"

#include <algorithm>

namespace platform {

float mathf::repeatDegrees(float degrees) {
  // fmod keeps the sign of its argument: 750 gives 30, while -30 stays -30 and becomes 330 below.
  float r = std::fmod(degrees, 360.0f);
  if (r < 0.0f) r += 360.0f;
  // fmod of a tiny negative number plus 360 rounds to 360 itself.
  if (r >= 360.0f) r = 0.0f;
  return r;
}

Vector3 Vector3::moveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
  Vector3 d = target - current;
  float sq = d.sqrMagnitude();
  // Equal points return here, which also keeps the division by the distance below from dividing by
  // zero. A negative maxDistance skips the reach test and moves away from the target.
  if (sq == 0.0f || (maxDistance >= 0.0f && sq <= maxDistance * maxDistance)) return target;
  float dist = std::sqrt(sq);
  return current + d / dist * maxDistance;
}

Quaternion Quaternion::euler(float xDeg, float yDeg, float zDeg) {
  float hx = xDeg * kDeg2Rad * 0.5f, hy = yDeg * kDeg2Rad * 0.5f, hz = zDeg * kDeg2Rad * 0.5f;
  float sx = 0, cx = 0, sy = 0, cy = 0, sz = 0, cz = 0;
  mathf::sinCos(hx, sx, cx);
  mathf::sinCos(hy, sy, cy);
  mathf::sinCos(hz, sz, cz);
  Quaternion qx{sx, 0, 0, cx};
  Quaternion qy{0, sy, 0, cy};
  Quaternion qz{0, 0, sz, cz};
  // Applied about z first, then x, then y.
  return qy * qx * qz;
}

Quaternion Quaternion::angleAxis(float degrees, const Vector3& axis) {
  Vector3 n = axis.normalized();
  float h = degrees * kDeg2Rad * 0.5f;
  float s = mathf::sin(h);
  return {n.x * s, n.y * s, n.z * s, mathf::cos(h)};
}

Quaternion Quaternion::normalized() const {
  float m = std::sqrt(dot(*this, *this));
  // Too short to have a usable direction, and dividing could give infinities.
  if (m < 1e-12f) return identity();
  return {x / m, y / m, z / m, w / m};
}

Quaternion Quaternion::lookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 f = forward.normalized();
  if (f.sqrMagnitude() == 0.0f) return identity();
  Vector3 r = Vector3::cross(up, f);
  if (r.sqrMagnitude() < 1e-12f) {
    // Looking straight along `up`: any perpendicular will do.
    r = Vector3::cross(std::fabs(f.x) < 0.9f ? Vector3::right() : Vector3::forward(), f);
  }
  r = r.normalized();
  Vector3 u = Vector3::cross(f, r);
  // Columns of the rotation matrix are r, u, f.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  // Each branch divides by four times the component it takes from the square root, so the branch
  // is chosen to keep that one large. Looking along +x with +y up has trace 1, so s is 2.828 and
  // the result is (0, 0.707, 0, 0.707), a 90 degree turn about y.
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quaternion Quaternion::slerp(const Quaternion& a, const Quaternion& bIn, float t) {
  t = mathf::clamp01(t);
  Quaternion b = bIn;
  float d = dot(a, b);
  // q and -q are the same rotation; flipping one takes the shorter way round.
  if (d < 0.0f) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
  // Nearly equal rotations have a sine close to zero, which the weights below divide by, so these
  // are blended linearly and normalised.
  if (d > 0.9995f) {
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                      a.w + (b.w - a.w) * t}.normalized();
  }
  float theta = mathf::acos(d);
  float s = mathf::sin(theta);
  float wa = mathf::sin((1.0f - t) * theta) / s, wb = mathf::sin(t * theta) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float Quaternion::angle(const Quaternion& a, const Quaternion& b) {
  // The absolute value treats q and -q alike, and the cap keeps rounding from pushing acos out of
  // range into NaN.
  float d = std::min(std::fabs(dot(a, b)), 1.0f);
  return 2.0f * mathf::acos(d) * kRad2Deg;
}

Vector3 Quaternion::eulerAngles() const {
  // Inverse of euler(): R = Ry * Rx * Rz.
  Quaternion q = normalized();
  float sinX = 2.0f * (q.w * q.x - q.y * q.z);
  sinX = mathf::clamp(sinX, -1.0f, 1.0f);
  float ex, ey, ez;
  if (std::fabs(sinX) > 0.99999f) {
    // Gimbal lock: fold the z turn into y.
    ex = mathf::asin(sinX);
    // With x near 90 degrees up or down, y and z turn about the same line and only their
    // combination is known: euler(90, 30, 10) reads back as about (90, 20, 0).
    ey = mathf::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    ez = 0.0f;
  } else {
    ex = mathf::asin(sinX);
    ey = mathf::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    ez = mathf::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  }
  return {mathf::repeatDegrees(ex * kRad2Deg), mathf::repeatDegrees(ey * kRad2Deg),
          mathf::repeatDegrees(ez * kRad2Deg)};
}

}  // namespace platform
