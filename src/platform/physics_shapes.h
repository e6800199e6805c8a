// Collision geometry in world space: the shapes the physics step and ray queries work on, their
// contact tests and ray tests. Internal to the collision layer (physics.cpp, physics_broadphase).
#pragma once

#include <optional>

#include "platform/math.h"

namespace platform::detail {

struct Aabb {
  Vector3 min, max;
  bool overlaps(const Aabb& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y && min.z <= o.max.z &&
           o.min.z <= max.z;
  }
  // The same answer with every compare made (no early way out), for loops where a jump that
  // goes either way at random costs more than the compares.
  bool overlapsAll(const Aabb& o) const {
    return (min.x <= o.max.x) & (o.min.x <= max.x) & (min.y <= o.max.y) & (o.min.y <= max.y) & (min.z <= o.max.z) &
           (o.min.z <= max.z);
  }
};

// A box (oriented) or a round shape: every point within `radius` of the segment a..b. A sphere
// is a round shape whose segment is a single point.
struct WorldShape {
  bool isBox = false;
  Vector3 center;
  Vector3 axes[3];      // boxes only: the box's own x, y and z in world space
  Vector3 half;         // boxes only: half extents along the box's own axes
  Vector3 a, b;         // round shapes only
  float radius = 0;     // round shapes only
  Aabb bounds;

  // Moves the shape by a world offset (after a push), keeping the bounds in step.
  void translate(const Vector3& d);
  // Makes this the box or round shape in place, every field its kind reads written (the
  // collision layer keeps hundreds of shapes side by side and rewrites most of them every step).
  void setBox(const Vector3& center, const Quaternion& rotation, const Vector3& half);
  void setRound(const Vector3& a, const Vector3& b, float radius);
};

WorldShape makeBox(const Vector3& center, const Quaternion& rotation, const Vector3& half);
WorldShape makeRound(const Vector3& a, const Vector3& b, float radius);

struct Contact {
  Vector3 normal;  // unit, from the second shape towards the first: moving the first along it separates them
  float depth = 0; // penetration; negative when apart (the gap), down to -maxGap
};

// The contact between two shapes when they overlap or lie less than maxGap apart.
std::optional<Contact> contact(const WorldShape& first, const WorldShape& second, float maxGap);

// Distance along a unit ray to where it enters the shape, within maxDistance; none when it misses
// or when the ray starts inside the shape.
std::optional<float> rayEntry(const WorldShape& s, const Vector3& origin, const Vector3& dir, float maxDistance);

// Whether a ray with these (finite or infinite) limits can reach the box at all; dir is unit.
bool rayTouchesAabb(const Aabb& box, const Vector3& origin, const Vector3& dir, float maxDistance);

}  // namespace platform::detail
