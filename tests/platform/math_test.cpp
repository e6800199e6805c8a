// The runtime's arithmetic: equality within 0.00001, exact move-towards, clamped Lerp,
// Euler angles in [0, 360), and transform hierarchies.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/random.h"

using namespace platform;

// Checks the runtime's arithmetic by comparing results with values worked out by hand or by a
// second, plainer calculation. The early tests pass literals to vectors, scalars and quaternions.
// The transform tests build objects in an Engine of their own and read poses back through the
// hierarchy. The last one makes random changes to a small tree and compares each cached pose it
// reads with one recomputed along the parent chain, down to the bits. Vector3 equality is
// tolerant, so exact claims compare single floats or raw memory.
TEST(Math, VectorEqualityWithinTolerance) {
  EXPECT_EQ((Vector3{1, 2, 3}), (Vector3{1, 2, 3.000009f}));
  EXPECT_NE((Vector3{1, 2, 3}), (Vector3{1, 2, 3.00002f}));
}

TEST(Math, MoveTowardsLandsExactlyAndNeverOvershoots) {
  // The points are exactly 5 apart (a 3-4-5 triangle), so a step of 5 just arrives, 7 would
  // overshoot, and 2.5 goes halfway to (1.5, 2, 0).
  Vector3 a{0, 0, 0}, b{3, 4, 0};
  EXPECT_EQ(Vector3::moveTowards(a, b, 5.0f).x, 3.0f);
  EXPECT_EQ(Vector3::moveTowards(a, b, 7.0f).y, 4.0f);
  Vector3 half = Vector3::moveTowards(a, b, 2.5f);
  EXPECT_FLOAT_EQ(half.x, 1.5f);
  EXPECT_FLOAT_EQ(half.y, 2.0f);
  // Only 0.2 is left and the step is 0.5, so the target itself comes back. The next line goes
  // downwards: 1 - 0.5 = 0.5.
  EXPECT_EQ(mathf::moveTowards(1.0f, 1.2f, 0.5f), 1.2f);
  EXPECT_EQ(mathf::moveTowards(1.0f, -1.0f, 0.5f), 0.5f);
}

TEST(Math, LerpClampsT) {
  EXPECT_EQ(mathf::lerp(2.0f, 4.0f, 1.5f), 4.0f);
  EXPECT_EQ(mathf::lerp(2.0f, 4.0f, -1.0f), 2.0f);
  EXPECT_EQ(Vector3::lerp({0, 0, 0}, {10, 0, 0}, 0.25f).x, 2.5f);
}

TEST(Math, EulerRoundTripAndNormalisedReadBack) {
  struct Case {
    Vector3 in, out;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},       {{0, 90, 0}, {0, 90, 0}},     {{0, -90, 0}, {0, 270, 0}},
      {{30, 45, 60}, {30, 45, 60}}, {{-10, 370, 0}, {350, 10, 0}}, {{0, 0, -45}, {0, 0, 315}},
  };
  for (const Case& c : cases) {
    Vector3 e = Quaternion::euler(c.in).eulerAngles();
    // The range is half open. An angle of 0 that read back as 359.9999 would pass here but fail
    // the comparison below, which knows nothing of wrapping.
    for (float v : {e.x, e.y, e.z}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 360.0f);
    }
    EXPECT_NEAR(e.x, c.out.x, 1e-3) << c.in.x << "," << c.in.y << "," << c.in.z;
    EXPECT_NEAR(e.y, c.out.y, 1e-3);
    EXPECT_NEAR(e.z, c.out.z, 1e-3);
  }
}

TEST(Math, EulerIsItsHalfAngleRotationsBitForBit) {
  // The game's poses are built from these bits: however the sines are worked out, they are those
  // of sin and cos of each half angle, zeros of either sign included, composed about z, x, y.
  auto bitsOf = [](const Quaternion& q) {
    // Copying to integers keeps 0.0f and -0.0f apart, which a float comparison would call equal.
    uint32_t b[4];
    std::memcpy(b, &q, sizeof b);
    return std::array<uint32_t, 4>{b[0], b[1], b[2], b[3]};
  };
  auto about = [](float deg, int axis) {
    const float h = deg * kDeg2Rad * 0.5f, s = mathf::sin(h), c = mathf::cos(h);
    return axis == 0 ? Quaternion{s, 0, 0, c} : axis == 1 ? Quaternion{0, s, 0, c} : Quaternion{0, 0, s, c};
  };
  // Ten values on three axes give 1000 combinations: both zeros, a half angle tiny enough that its
  // cosine rounds to 1, and angles beyond a full turn.
  const float angles[] = {0.0f, -0.0f, 8.0f, -35.0f, 90.0f, -165.0f, 180.0f, 359.9f, 1e-30f, -720.5f};
  for (float x : angles)
    for (float y : angles)
      for (float z : angles)
        ASSERT_EQ(bitsOf(Quaternion::euler(x, y, z)), bitsOf(about(y, 1) * about(x, 0) * about(z, 2)))
            << x << "," << y << "," << z;
}

TEST(Math, RotationConventions) {
  // Positive y turns forward (+z) towards right (+x).
  Vector3 f = Quaternion::euler(0, 90, 0) * Vector3::forward();
  EXPECT_EQ(f, (Vector3{1, 0, 0}));
  // The direction has length sqrt(2), so this also covers a forward vector that is not normalised.
  Quaternion look = Quaternion::lookRotation({1, 0, 1});
  EXPECT_NEAR(look.eulerAngles().y, 45.0f, 1e-3);
}

TEST(Transforms, HierarchyReparentingLookAtAndRotateAround) {
  Engine engine;
  GameObject& parent = engine.createObject("parent");
  parent.transform().setPosition({10, 0, 0});
  parent.transform().setEulerAngles({0, 90, 0});
  parent.transform().setLocalScale({2, 2, 2});
  GameObject& child = engine.createObject("child");
  child.transform().setPosition({10, 0, 4});

  child.transform().setParent(&parent.transform(), true);
  EXPECT_EQ(child.transform().position(), (Vector3{10, 0, 4})) << "keeps the world position";
  // The world offset from the parent is (0, 0, 4). Undoing the 90 degree turn gives (-4, 0, 0),
  // and undoing the scale of 2 gives (-2, 0, 0).
  EXPECT_EQ(child.transform().localPosition(), (Vector3{-2, 0, 0}));
  EXPECT_NEAR(child.transform().eulerAngles().y, 0.0f, 1e-3);

  // Without a parent, local and world values are the same, so the local position is (10, 0, 4)
  // again before the second attachment.
  child.transform().setParent(nullptr, true);
  child.transform().setParent(&parent.transform(), false);
  EXPECT_EQ(child.transform().localPosition(), (Vector3{10, 0, 4})) << "keeps the local values";
  // Local (10, 0, 4) is scaled to (20, 0, 8), turned to (8, 0, -20), then moved by the parent's
  // (10, 0, 0).
  EXPECT_EQ(child.transform().position(), (Vector3{18, 0, -20}));
  EXPECT_EQ(engine.find("parent/child"), &child);

  GameObject& eye = engine.createObject("eye");
  eye.transform().lookAt({5, 0, 5});
  EXPECT_NEAR(eye.transform().eulerAngles().y, 45.0f, 1e-3);

  GameObject& orbit = engine.createObject("orbit");
  orbit.transform().setPosition({1, 0, 0});
  orbit.transform().rotateAround({0, 0, 0}, Vector3::up(), 90);
  EXPECT_EQ(orbit.transform().position(), (Vector3{0, 0, -1}));
  EXPECT_NEAR(orbit.transform().eulerAngles().y, 90.0f, 1e-3);
}

namespace {

// The world pose as the parent chain defines it, worked out afresh from local values only.
Vector3 chainPosition(const Transform& t) {
  return t.parent() ? t.parent()->transformPoint(t.localPosition()) : t.localPosition();
}
Quaternion chainRotation(const Transform& t) {
  // The recursion multiplies from the root down. Float products depend on their grouping, so the
  // cache must group them the same way to match in every bit.
  return t.parent() ? chainRotation(*t.parent()) * t.localRotation() : t.localRotation();
}
Vector3 chainScale(const Transform& t) {
  Vector3 s = t.localScale();
  // Multiplies from the leaf up, component by component, without regard to rotation. The grouping
  // matters here as well.
  for (const Transform* p = t.parent(); p; p = p->parent()) s = Vector3::scale(s, p->localScale());
  return s;
}
bool sameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(const Quaternion& a, const Quaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// The cached world pose is bit for bit the chain's, after every kind of change anywhere in a tree,
// read in any order (parents first or children first); and while a transform's pose version stays,
// so does its pose (what keeps shapes and other values worked out from it).
TEST(Transforms, CachedWorldPoseAlwaysEqualsTheParentChain) {
  Engine engine;
  Random random(7);
  std::vector<Transform*> nodes;
  for (int i = 0; i < 8; ++i) {
    // The upper bound is exclusive, so a node's parent is one made before it and the starting tree
    // has no cycle.
    Transform* parent = i == 0 ? nullptr : nodes[static_cast<size_t>(random.range(0, i))];
    nodes.push_back(&engine.createObject("n" + std::to_string(i), parent).transform());
  }
  auto anyVector = [&] { return Vector3(random.range(-5.0f, 5.0f), random.range(-5.0f, 5.0f), random.range(-5.0f, 5.0f)); };
  struct Seen {
    uint64_t version;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
  };
  // The all-ones version stands for "never read", so a node's first read is not taken for a kept
  // version.
  std::vector<Seen> seen(nodes.size(), Seen{~uint64_t{0}, {}, {}, {}});
  int kept = 0;
  for (int change = 0; change < 400; ++change) {
    Transform& t = *nodes[static_cast<size_t>(random.range(0, 8))];
    switch (random.range(0, 10)) {
      case 8: t.setLocalPosition(Vector3(t.localPosition())); break;  // the same bits again: nothing moves
      case 9: t.setLocalScale(Vector3(t.localScale())); break;
      case 0: t.setLocalPosition(anyVector()); break;
      case 1: t.setLocalEulerAngles(anyVector() * 30.0f); break;
      case 2: t.setLocalScale(Vector3(random.range(0.5f, 2.0f), random.range(0.5f, 2.0f), random.range(0.5f, 2.0f))); break;
      case 3: t.setPosition(anyVector()); break;
      case 4: t.setRotation(Quaternion::euler(anyVector() * 30.0f)); break;
      case 5: t.rotateAround(anyVector(), Vector3::up(), random.range(-90.0f, 90.0f)); break;
      // The draw may pick the node itself or one of its descendants. The chain walks above end
      // only if setParent leaves no cycle behind.
      case 6: t.setParent(nodes[static_cast<size_t>(random.range(0, 8))], random.range(0, 2) == 1); break;
      default: t.setParent(nullptr, true); break;
    }
    const bool childrenFirst = random.range(0, 2) == 1;
    for (size_t k = 0; k < nodes.size(); ++k) {
      if (random.range(0, 3) == 0) continue;  // some stay unread, so caches are left in every state
      const Transform& n = *nodes[childrenFirst ? nodes.size() - 1 - k : k];
      ASSERT_TRUE(sameBits(n.position(), chainPosition(n))) << "change " << change << ", " << n.gameObject().name();
      ASSERT_TRUE(sameBits(n.rotation(), chainRotation(n))) << "change " << change << ", " << n.gameObject().name();
      ASSERT_TRUE(sameBits(n.lossyScale(), chainScale(n))) << "change " << change << ", " << n.gameObject().name();
      Seen& last = seen[childrenFirst ? nodes.size() - 1 - k : k];
      // This checks one direction only: the same version means the same pose. A new version with
      // an unchanged pose is allowed.
      if (last.version == n.poseVersion()) {
        ++kept;
        ASSERT_TRUE(sameBits(n.position(), last.position) && sameBits(n.rotation(), last.rotation) &&
                    sameBits(n.lossyScale(), last.scale))
            << "change " << change << ", " << n.gameObject().name() << ": the pose moved under the same version";
      }
      // Skipped nodes keep their older record, so a later comparison can span several changes.
      last = {n.poseVersion(), n.position(), n.rotation(), n.lossyScale()};
    }
  }
  EXPECT_GT(kept, 200) << "most reads should find their version kept for the check to mean anything";
}
