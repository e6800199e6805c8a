// Walks the running scene and fills a DrawList: renderers by model, posed soldiers with their
// weapons and blob shadows, particles, 3D labels, interface elements placed in the world, and
// the screen interface (canvases, buttons, the joystick under the finger). No GL here, so it
// runs and is tested headless.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "platform/engine.h"
#include "platform/gl/character_pose.h"
#include "platform/gl/draw_list.h"
#include "platform/gl/font.h"
#include "platform/gl/particles.h"

namespace platform {
class SkinnedMeshRenderer;
}

namespace platform::gl {

class SceneDrawer {
 public:
  explicit SceneDrawer(const Font& font) : font_(font) {}

  // Builds the frame's draw list for a screen of width x height pixels. `dt` (game seconds)
  // advances run cycles and particles.
  void build(Engine& engine, float width, float height, float dt, DrawList& out);

  // Pixels per reference pixel of a canvas on this screen: the shorter sides are matched.
  static float canvasScale(float refWidth, float refHeight, float width, float height);
  // World height of a unit of interface size (fontSize, rectangle offsets) placed in the world.
  static constexpr float kWorldUnitsPerUiPixel = 0.01f;

 private:
  void camera(Engine& engine, float aspect, DrawList& out);
  void soldier(const SkinnedMeshRenderer& r, float dt, DrawList& out);
  void worldInterface(GameObject& go, DrawList& out);
  void screenInterface(Engine& engine, float width, float height, DrawList& out);

  const Font& font_;
  std::unordered_map<uint64_t, CharacterClock> clocks_;
  std::unordered_map<uint64_t, bool> clockSeen_;
  ParticleField particles_;
  Vector3 camRight_{1, 0, 0}, camUp_{0, 1, 0};
  double clock_ = 0;
};

}  // namespace platform::gl
