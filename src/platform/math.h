// Vector and rotation maths with the runtime's semantics: single precision, positions equal when
// closer than 0.00001, move-towards landing exactly, Lerp clamping t, Euler read-back in [0, 360).
#pragma once

#include <cmath>

namespace platform {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

namespace mathf {
inline float clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }
inline float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
// Moves `current` towards `target` by at most `maxDelta`, landing exactly on it when within reach.
inline float moveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
// Wraps an angle in degrees into [0, 360).
float repeatDegrees(float degrees);

// The same bits on every platform and compiler (trig.cpp), unlike the C library's: whatever
// feeds the game's state uses these, so a run replays alike natively and in the browser.
// Radians; NaN for an infinite or not-a-number argument (asin and acos: outside -1 ... 1).
float sin(float x);
float cos(float x);
// Both at once, bit for bit what sin(x) and cos(x) give, for half the work.
void sinCos(float x, float& s, float& c);
float tan(float x);
float asin(float x);
float acos(float x);
float atan2(float y, float x);
}  // namespace mathf

struct Vector3 {
  float x = 0, y = 0, z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }

  constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }

  float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // Unit vector in the same direction; zero for a vector too short to normalise.
  Vector3 normalized() const;

  // Positions within 0.00001 of each other count as equal.
  bool operator==(const Vector3& o) const { return (*this - o).sqrMagnitude() < 1e-5f * 1e-5f; }
  bool operator!=(const Vector3& o) const { return !(*this == o); }

  static float distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
  static float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static Vector3 scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vector3 lerp(const Vector3& a, const Vector3& b, float t) {
    t = mathf::clamp01(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  // Moves by at most `maxDistance`; lands exactly on `target` when it is that close or closer.
  static Vector3 moveTowards(const Vector3& current, const Vector3& target, float maxDistance);
};

inline Vector3 operator*(float s, const Vector3& v) { return v * s; }

// Inline: the transforms and the collision layer use these on every object every frame.
inline Vector3 Vector3::normalized() const {
  const float square = sqrMagnitude();
  // Already unit (a turned axis, such as a ray straight down): the division by sqrt(1) = 1 would
  // give these very bits, so the square root and the divisions are skipped.
  if (square == 1.0f) return *this;
  float m = std::sqrt(square);
  if (m > 1e-5f) return *this / m;
  return zero();
}

// A rotation. Euler angles are degrees applied about z, then x, then y.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion identity() { return {}; }
  static Quaternion euler(float xDeg, float yDeg, float zDeg);
  static Quaternion euler(const Vector3& deg) { return euler(deg.x, deg.y, deg.z); }
  static Quaternion angleAxis(float degrees, const Vector3& axis);
  // Rotation whose forward (+z) points along `forward` with `up` as close to up as possible;
  // identity for a zero direction.
  static Quaternion lookRotation(const Vector3& forward, const Vector3& up = Vector3::up());
  static Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);
  static float angle(const Quaternion& a, const Quaternion& b);
  static float dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }

  // Euler degrees, each in [0, 360).
  Vector3 eulerAngles() const;
  Quaternion inverse() const { return {-x, -y, -z, w}; }
  Quaternion normalized() const;

  Quaternion operator*(const Quaternion& o) const;
  Vector3 operator*(const Vector3& v) const;
  // Same rotation (q and -q included), within single-precision noise.
  bool operator==(const Quaternion& o) const { return std::fabs(dot(*this, o)) > 1.0f - 1e-6f; }
  bool operator!=(const Quaternion& o) const { return !(*this == o); }
};

inline Quaternion Quaternion::operator*(const Quaternion& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y,
          w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w,
          w * o.w - x * o.x - y * o.y - z * o.z};
}

inline Vector3 Quaternion::operator*(const Vector3& v) const {
  Vector3 u{x, y, z};
  Vector3 t = Vector3::cross(u, v) * 2.0f;
  return v + t * w + Vector3::cross(u, t);
}

}  // namespace platform
