// Walks the running scene and fills a DrawList: renderers by model, posed soldiers with their
// weapons and blob shadows, particles, 3D labels, interface elements placed in the world, and
// the screen interface (canvases, buttons, the joystick under the finger). No GL here, so it
// runs and is tested headless.
#pragma once

#include "platform/engine.h"
#include "platform/gl/draw_list.h"
#include "platform/font/font.h"
#include "platform/gl/particles.h"

namespace platform {
class SkinnedMeshRenderer;
}

namespace platform::gl {

class SceneDrawer {
 public:
  explicit SceneDrawer(const font::Font& font) : font_(font) {}

  // Builds the frame's draw list for a screen of width x height pixels. `dt` (game seconds)
  // moves the particles and turns the weapon icons.
  void build(Engine& engine, float width, float height, float dt, DrawList& out);

  // World height of a unit of interface size (fontSize, rectangle offsets) placed in the world.
  static constexpr float kWorldUnitsPerUiPixel = 0.01f;
  // Soldiers farther from the camera than this are drawn whole, unposed, without their weapon.
  static constexpr float kFarSoldierDistance = 40.0f;

 private:
  void camera(Engine& engine, float aspect, DrawList& out);
  void soldier(const SkinnedMeshRenderer& r, DrawList& out);
  void worldInterface(GameObject& go, DrawList& out);
  void screenInterface(Engine& engine, float width, float height, DrawList& out);

  const font::Font& font_;
  ParticleField particles_;
  Vector3 camRight_{1, 0, 0}, camUp_{0, 1, 0};
  double clock_ = 0;
};

}  // namespace platform::gl
