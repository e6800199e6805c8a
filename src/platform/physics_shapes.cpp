/*
 * Finds how two convex shapes, boxes or segments with a radius, touch or nearly touch, and where a
 * ray enters one of them. A shape is set up once by setBox or setRound, which also derive its
 * world bounds; translate then shifts the shape and its bounds together. contact picks a test by
 * the two kinds of shape and gives a direction and a depth, while rayEntry gives a distance along
 * the ray. rayTouchesAabb is the cheap test on bounds alone that the broad phase makes before it
 * visits a shape.
 */
#include "platform/physics_shapes.h"

#include <algorithm>
#include <cmath>

namespace platform::detail {

namespace {

// Compared with lengths as it is and with squared lengths as its square.
constexpr float kTiny = 1e-6f;

float axisOf(const Vector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

Vector3 unitAxis(int i) { return i == 0 ? Vector3{1, 0, 0} : (i == 1 ? Vector3{0, 1, 0} : Vector3{0, 0, 1}); }

// Gives p back unchanged when it lies inside the box, which is how roundBox notices that a segment
// reaches in: the gap becomes zero.
Vector3 clampToBox(const Vector3& p, const Vector3& h) {
  return {mathf::clamp(p.x, -h.x, h.x), mathf::clamp(p.y, -h.y, h.y), mathf::clamp(p.z, -h.z, h.z)};
}

// Parameter in [0, 1] of the point of segment a..b closest to p.
float closestParam(const Vector3& a, const Vector3& b, const Vector3& p) {
  Vector3 ab = b - a;
  float len2 = ab.sqrMagnitude();
  // A sphere is a segment whose ends coincide; without this exit the division below would be by
  // zero.
  if (len2 < kTiny * kTiny) return 0.0f;
  return mathf::clamp01(Vector3::dot(p - a, ab) / len2);
}

// Closest points of two segments (p1..q1, p2..q2), returned through c1 and c2.
void closestBetweenSegments(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2, Vector3& c1,
                            Vector3& c2) {
  Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  float a = d1.sqrMagnitude(), e = d2.sqrMagnitude(), f = Vector3::dot(d2, r);
  float s = 0, t = 0;
  if (a <= kTiny * kTiny && e <= kTiny * kTiny) {
    c1 = p1;
    c2 = p2;
    return;
  }
  if (a <= kTiny * kTiny) {
    t = mathf::clamp01(f / e);
  } else {
    float c = Vector3::dot(d1, r);
    if (e <= kTiny * kTiny) {
      s = mathf::clamp01(-c / a);
    } else {
      float b = Vector3::dot(d1, d2);
      float denom = a * e - b * b;
      // Nearly parallel segments have no single closest pair, so s starts at the first end and t
      // follows from it.
      s = denom > kTiny * kTiny ? mathf::clamp01((b * f - c * e) / denom) : 0.0f;
      t = (b * s + f) / e;
      // When t leaves its segment it is held at that end, and s is worked out again for the end,
      // as the old s belonged to the unclamped t.
      if (t < 0.0f) {
        t = 0.0f;
        s = mathf::clamp01(-c / a);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = mathf::clamp01((b - c) / a);
      }
    }
  }
  c1 = p1 + d1 * s;
  c2 = p2 + d2 * t;
}

// A world point or direction in a box's own frame, and back.
Vector3 toBox(const WorldShape& box, const Vector3& v) {
  // Dot products with the axes undo the rotation only because the axes are unit and perpendicular.
  // The box's centre is not subtracted here, so callers do that for points and leave directions
  // alone.
  return {Vector3::dot(v, box.axes[0]), Vector3::dot(v, box.axes[1]), Vector3::dot(v, box.axes[2])};
}
Vector3 fromBox(const WorldShape& box, const Vector3& v) {
  return box.axes[0] * v.x + box.axes[1] * v.y + box.axes[2] * v.z;
}

// The normal points from s2 towards s1. Depth is negative across a gap: radii summing to 1 with
// the axes 1.05 apart give -0.05, kept if maxGap is 0.1.
std::optional<Contact> roundRound(const WorldShape& s1, const WorldShape& s2, float maxGap) {
  Vector3 c1, c2;
  closestBetweenSegments(s1.a, s1.b, s2.a, s2.b, c1, c2);
  float radii = s1.radius + s2.radius;
  Vector3 d = c1 - c2;
  float dist2 = d.sqrMagnitude();
  if (dist2 > (radii + maxGap) * (radii + maxGap)) return std::nullopt;
  float dist = std::sqrt(dist2);
  if (dist > kTiny) return Contact{d / dist, radii - dist};
  // Axes crossing: part along the line between the centres, or upwards when they coincide.
  Vector3 centres = (s1.center - s2.center).normalized();
  return Contact{centres == Vector3::zero() ? Vector3::up() : centres, radii};
}

// A round shape against a box; the normal points from the box towards the round shape.
std::optional<Contact> roundBox(const WorldShape& round, const WorldShape& box, float maxGap) {
  Vector3 la = toBox(box, round.a - box.center), lb = toBox(box, round.b - box.center);
  // Alternating projections between the segment and the box converge on a closest pair, as both
  // are convex; upright capsules over flat boxes settle in one round.
  float t = closestParam(la, lb, Vector3::zero());
  Vector3 p = la + (lb - la) * t, q = clampToBox(p, box.half);
  for (int i = 0; i < 8; ++i) {
    float nt = closestParam(la, lb, q);
    p = la + (lb - la) * nt;
    q = clampToBox(p, box.half);
    // p and q already belong to nt here, so stopping loses nothing.
    if (std::fabs(nt - t) < kTiny) break;
    t = nt;
  }
  Vector3 gap = p - q;
  float dist = gap.magnitude();
  if (dist > kTiny) {
    float depth = round.radius - dist;
    if (depth < -maxGap) return std::nullopt;
    return Contact{fromBox(box, gap / dist), depth};
  }
  // The segment reaches into the box: leave by the face that needs the shortest move.
  Contact best{Vector3::up(), 0};
  bool first = true;
  for (int i = 0; i < 3; ++i) {
    float lo = std::min(axisOf(la, i), axisOf(lb, i)), hi = std::max(axisOf(la, i), axisOf(lb, i));
    float h = axisOf(box.half, i);
    // The moves along +axis and -axis that bring the whole round shape past the face. With h 1, lo
    // 0.5 and radius 0.25, up is 0.75: the lowest end goes to 1.25 and its surface just touches
    // the face.
    float up = h - lo + round.radius, down = hi + h + round.radius;
    // The first candidate is taken whatever its size, since best starts at depth 0, which no real
    // move would beat.
    if (first || up < best.depth) best = {unitAxis(i), up};
    if (down < best.depth) best = {-unitAxis(i), down};
    first = false;
  }
  best.normal = fromBox(box, best.normal);
  return best;
}

// Separating axis test: convex boxes are apart if their projections on some face normal or edge
// cross product are apart. Otherwise the axis of least overlap gives the normal, pointing from s2
// towards s1.
std::optional<Contact> boxBox(const WorldShape& s1, const WorldShape& s2, float maxGap) {
  const Vector3* ax1 = s1.axes;
  const Vector3* ax2 = s2.axes;
  Vector3 d = s1.center - s2.center;
  Contact best{Vector3::up(), 0};
  bool found = false;
  auto test = [&](Vector3 axis, float bias) {
    float len = axis.magnitude();
    if (len < 1e-4f) return true;  // parallel edges: the face axes decide
    axis = axis / len;
    float r1 = 0, r2 = 0;
    for (int i = 0; i < 3; ++i) {
      r1 += std::fabs(Vector3::dot(axis, ax1[i])) * axisOf(s1.half, i);
      r2 += std::fabs(Vector3::dot(axis, ax2[i])) * axisOf(s2.half, i);
    }
    float s = Vector3::dot(d, axis);
    float overlap = r1 + r2 - std::fabs(s);
    if (overlap < -maxGap) return false;
    // The bias counts in the comparison but is not stored. Against a face overlap of 0.1, an edge
    // overlap of 0.0995 counts as 0.1005 and loses.
    if (!found || overlap + bias < best.depth) {
      best = {s < 0 ? -axis : axis, overlap};
      found = true;
    }
    return true;
  };
  for (int i = 0; i < 3; ++i)
    if (!test(ax1[i], 0.0f) || !test(ax2[i], 0.0f)) return std::nullopt;
  // Edge axes win only clearly, so that boxes resting face to face push along the face normal.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!test(Vector3::cross(ax1[i], ax2[j]), 1e-3f)) return std::nullopt;
  return best;
}

// The quadratic's leading term is left out, so dir must be unit. A start inside the sphere gives
// 0, and the caller checks the maximum distance.
std::optional<float> raySphere(const Vector3& c, float r, const Vector3& o, const Vector3& dir) {
  Vector3 m = o - c;
  float b = Vector3::dot(m, dir), cc = m.sqrMagnitude() - r * r;
  if (cc > 0 && b > 0) return std::nullopt;
  float disc = b * b - cc;
  if (disc < 0) return std::nullopt;
  return std::max(0.0f, -b - std::sqrt(disc));
}

}  // namespace

// Axes, half extents and radius don't change in a move, so shifting the positions and bounds is
// enough.
void WorldShape::translate(const Vector3& d) {
  center += d;
  a += d;
  b += d;
  bounds.min += d;
  bounds.max += d;
}

void WorldShape::setBox(const Vector3& c, const Quaternion& rotation, const Vector3& h) {
  isBox = true;
  center = c;
  half = h;
  a = b = c;
  radius = 0;
  Vector3 ext;
  for (int i = 0; i < 3; ++i) {
    axes[i] = rotation * unitAxis(i);
    Vector3 axis = axes[i] * axisOf(h, i);
    // Along each world axis the box reaches as far as its three scaled axes' absolute parts add up
    // to: a half size of 1 turned 45 degrees about y reaches about 1.414 in x.
    ext += Vector3{std::fabs(axis.x), std::fabs(axis.y), std::fabs(axis.z)};
  }
  bounds = {c - ext, c + ext};
}

void WorldShape::setRound(const Vector3& from, const Vector3& to, float r) {
  isBox = false;
  a = from;
  b = to;
  radius = r;
  center = (from + to) * 0.5f;  // a round shape's axes and half extents are never read
  Vector3 rv{r, r, r};
  bounds = {Vector3{std::min(from.x, to.x), std::min(from.y, to.y), std::min(from.z, to.z)} - rv,
            Vector3{std::max(from.x, to.x), std::max(from.y, to.y), std::max(from.z, to.z)} + rv};
}

WorldShape makeBox(const Vector3& center, const Quaternion& rotation, const Vector3& half) {
  WorldShape s;
  s.setBox(center, rotation, half);
  return s;
}

WorldShape makeRound(const Vector3& a, const Vector3& b, float radius) {
  WorldShape s;
  s.setRound(a, b, radius);
  return s;
}

// The normal points from second towards first, whichever test runs; roundBox gives it from box to
// round, so it is flipped when the box comes first.
std::optional<Contact> contact(const WorldShape& first, const WorldShape& second, float maxGap) {
  if (first.isBox && second.isBox) return boxBox(first, second, maxGap);
  if (!first.isBox && !second.isBox) return roundRound(first, second, maxGap);
  if (!first.isBox) return roundBox(first, second, maxGap);
  std::optional<Contact> c = roundBox(second, first, maxGap);
  if (c) c->normal = -c->normal;
  return c;
}

// Gives nothing for a miss, an entry beyond maxDistance or a start strictly inside the shape.
std::optional<float> rayEntry(const WorldShape& s, const Vector3& origin, const Vector3& dir, float maxDistance) {
  if (s.isBox) {
    // Rotation keeps lengths, so distances found in the box's frame hold in the world too.
    Vector3 o = toBox(s, origin - s.center), d = toBox(s, dir);
    if (std::fabs(o.x) < s.half.x && std::fabs(o.y) < s.half.y && std::fabs(o.z) < s.half.z) return std::nullopt;
    float tmin = 0, tmax = maxDistance;
    for (int i = 0; i < 3; ++i) {
      float oi = axisOf(o, i), di = axisOf(d, i), h = axisOf(s.half, i);
      if (std::fabs(di) < 1e-12f) {
        if (oi < -h || oi > h) return std::nullopt;
        continue;
      }
      float t1 = (-h - oi) / di, t2 = (h - oi) / di;
      if (t1 > t2) std::swap(t1, t2);
      tmin = std::max(tmin, t1);
      tmax = std::min(tmax, t2);
      if (tmin > tmax) return std::nullopt;
    }
    return tmin;
  }
  Vector3 onAxis = s.a + (s.b - s.a) * closestParam(s.a, s.b, origin);
  if ((origin - onAxis).sqrMagnitude() < s.radius * s.radius) return std::nullopt;
  // A capsule is two end spheres and a cylinder side; the nearest entry among the three is the
  // answer.
  std::optional<float> best = raySphere(s.a, s.radius, origin, dir);
  if (std::optional<float> t = raySphere(s.b, s.radius, origin, dir); t && (!best || *t < *best)) best = t;
  Vector3 u = s.b - s.a;
  float len = u.magnitude();
  if (len > kTiny) {
    Vector3 n = u / len, m = origin - s.a;
    // Removing the parts along the axis leaves a ray against a circle. A ray parallel to the axis
    // has nothing left in dd, and only the spheres can stop it.
    Vector3 dd = dir - n * Vector3::dot(dir, n), mm = m - n * Vector3::dot(m, n);
    float qa = dd.sqrMagnitude(), qb = Vector3::dot(mm, dd), qc = mm.sqrMagnitude() - s.radius * s.radius;
    float disc = qb * qb - qa * qc;
    if (qa > 1e-12f && disc >= 0) {
      float t = (-qb - std::sqrt(disc)) / qa;
      // The side is solved as an endless cylinder, so a hit past either end is dropped.
      float along = Vector3::dot(origin + dir * t - s.a, n);
      if (t >= 0 && along >= 0 && along <= len && (!best || t < *best)) best = t;
    }
  }
  if (best && *best > maxDistance) return std::nullopt;
  return best;
}

// Narrows the stretch of ray inside all three slabs. With x from 2 to 4, a ray from 0 along +x and
// maxDistance 1, tmin 2 passes tmax 1 and it misses. Unlike rayEntry, a start inside counts as
// touching.
bool rayTouchesAabb(const Aabb& box, const Vector3& origin, const Vector3& dir, float maxDistance) {
  float tmin = 0, tmax = maxDistance;
  for (int i = 0; i < 3; ++i) {
    float oi = axisOf(origin, i), di = axisOf(dir, i), lo = axisOf(box.min, i), hi = axisOf(box.max, i);
    // A ray parallel to the slab never crosses its planes, so only its start decides, and no
    // division by zero occurs.
    if (std::fabs(di) < 1e-12f) {
      if (oi < lo || oi > hi) return false;
      continue;
    }
    float t1 = (lo - oi) / di, t2 = (hi - oi) / di;
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return false;
  }
  return true;
}

}  // namespace platform::detail
