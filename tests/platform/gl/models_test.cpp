#include <gtest/gtest.h>

#include <cmath>

#include "platform/gl/models.h"
#include "platform/rendering.h"

namespace platform::gl {
namespace {

struct Bounds {
  Vector3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
  Vector3 size() const { return max - min; }
};

Bounds boundsOf(const MeshData& m) {
  Bounds b;
  for (const Vertex& v : m.vertices) {
    b.min = {std::fmin(b.min.x, v.px), std::fmin(b.min.y, v.py), std::fmin(b.min.z, v.pz)};
    b.max = {std::fmax(b.max.x, v.px), std::fmax(b.max.y, v.py), std::fmax(b.max.z, v.pz)};
  }
  return b;
}

// Every mesh a level may name must be drawable, and drawable sanely: triangles indexing real
// vertices, unit normals, finite positions.
TEST(Models, EveryMeshOfTheRuntimeTableIsBuilt) {
  std::vector<std::string> names = meshNames(false);
  for (const char* own : {"soldier_body", "soldier_head", "soldier_arm", "soldier_leg", "shadow", "particle"})
    names.push_back(own);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_GE(modelIndex(name), 0);
    const MeshData m = buildModel(name);
    ASSERT_FALSE(m.indices.empty());
    EXPECT_EQ(m.indices.size() % 3, 0u);
    for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
    for (const Vertex& v : m.vertices) {
      ASSERT_TRUE(std::isfinite(v.px) && std::isfinite(v.py) && std::isfinite(v.pz));
      ASSERT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1.0f, 1e-3f);
    }
  }
  EXPECT_EQ(modelIndex("no such mesh"), -1);
  EXPECT_TRUE(buildModel("no such mesh").vertices.empty());
}

// The sizes the runtime's mesh table promises to level authors.
TEST(Models, SizesMatchTheMeshTable) {
  struct Case {
    const char* mesh;
    Vector3 size;  // full extents; 0 means not checked
    float tol;
  };
  const Case cases[] = {
      {"box", {1, 1, 1}, 1e-4f},       {"sphere", {1, 1, 1}, 0.05f}, {"capsule", {1, 2, 1}, 0.05f},
      {"cylinder", {1, 2, 1}, 0.05f},  {"cone", {1, 1, 1}, 0.05f},   {"plane", {10, 0, 10}, 1e-4f},
      {"quad", {1, 1, 0}, 1e-4f},      {"coin", {1, 1, 0}, 0.05f},   {"gate", {5, 4, 0}, 0.35f},
      {"arrow", {0, 0, 1}, 0.05f},     {"stalactite", {1, 3, 0}, 0.05f}, {"track", {20, 0, 20}, 0.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    const Vector3 s = boundsOf(buildModel(c.mesh)).size();
    if (c.size.x > 0) {
      EXPECT_NEAR(s.x, c.size.x, c.tol);
    }
    if (c.size.y > 0) {
      EXPECT_NEAR(s.y, c.size.y, c.tol);
    }
    if (c.size.z > 0) {
      EXPECT_NEAR(s.z, c.size.z, c.tol);
    }
  }
  // The tower's top floor is 12 up; its battlements stand above it.
  EXPECT_GE(boundsOf(buildModel("tower")).max.y, 12.0f);
  // Stalactites hang down from their origin; the track's running surface (inside its curbs) is
  // at y = 0.
  EXPECT_NEAR(boundsOf(buildModel("stalactite")).max.y, 0.0f, 1e-4f);
  float surface = -1e9f;
  for (const Vertex& v : buildModel("track").vertices)
    if (std::fabs(v.px) < 9) surface = std::fmax(surface, v.py);
  EXPECT_NEAR(surface, 0.0f, 0.02f);
}

}  // namespace
}  // namespace platform::gl
