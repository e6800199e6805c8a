// One frame's drawing, prepared on the CPU from the scene: instances grouped by model (one draw
// call each), blob shadows, particles, text and shapes facing the camera, and the interface.
// Valid from SceneDrawer::build() until the next build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/gl/mat4.h"

namespace platform::gl {

struct Instance {
  float model[16];
  float color[4];
};

struct OverlayVertex {
  float x, y, z;
  float s, t;
  uint8_t r, g, b, a;
};

struct FrameView {
  Mat4 viewProjection;
  Vector3 cameraPosition;
  Vector3 lightDirection{0.3f, -0.8f, 0.5f};  // the way the light travels
  Color lightColor{1, 0.97f, 0.9f, 1};
  Color ambientSky{0.56f, 0.62f, 0.74f, 1};
  Color ambientGround{0.42f, 0.38f, 0.36f, 1};
  Color fogColor{0.62f, 0.84f, 0.98f, 1};
  float fogNear = 35, fogFar = 140;
};

struct DrawList {
  std::vector<std::vector<Instance>> byModel;  // indexed as modelNames()
  // Instances whose colour is see-through (a gate's panel), drawn after everything solid.
  std::vector<std::vector<Instance>> translucentByModel;
  std::vector<Instance> shadows;
  std::vector<Instance> particles;
  std::vector<OverlayVertex> world;   // faces the camera; depth tested against the scene
  std::vector<OverlayVertex> screen;  // the interface, in pixels with the origin lower left
  FrameView view;
  int soldiers = 0;

  void clear();
  static Instance instance(const Mat4& m, const Color& c);
};

}  // namespace platform::gl

namespace platform::font {
class Font;
}  // namespace platform::font

namespace platform::gl {

// Writes textured or solid quads into an overlay vertex list; shapes use the font's white patch.
class OverlayWriter {
 public:
  OverlayWriter(std::vector<OverlayVertex>& out, const font::Font& font) : out_(out), font_(font) {}
  // A quad spanned from `origin` by `right` and `up` (full edges).
  void quad(const Vector3& origin, const Vector3& right, const Vector3& up, const Color& color);
  void rect(float x, float y, float w, float h, const Color& color) { quad({x, y, 0}, {w, 0, 0}, {0, h, 0}, color); }
  void disc(float cx, float cy, float radius, const Color& color, int segments = 24);
  void triangle(const Vector3& a, const Vector3& b, const Vector3& c, const Color& color);
  // A box with rounded ends (a pill when `radius` is half the height).
  void roundedRect(float x, float y, float w, float h, float radius, const Color& color);
  // Width of a line at height 1, in units of the text height.
  float textWidth(const std::string& line) const;
  // A line of text `height` tall centred on `center`, along the unit axes `right` and `up`,
  // with a dark outline so it reads on any background.
  void text(const std::string& line, const Vector3& center, const Vector3& right, const Vector3& up, float height,
            const Color& color, const Vector3& outlineShift = {});

 private:
  // A colour as the vertices carry it, converted once per shape.
  struct Rgba {
    uint8_t r, g, b, a;
  };
  static Rgba bytes(const Color& c);
  void vertex(const Vector3& p, float s, float t, Rgba c);
  std::vector<OverlayVertex>& out_;
  const font::Font& font_;
};

}  // namespace platform::gl
