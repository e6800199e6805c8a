// What the renderer draws: meshes with materials, skinned characters, 3D text labels, the
// camera and lights. Headless runs keep the data only.
#pragma once

#include <string>

#include "platform/assets.h"
#include "platform/object.h"

namespace platform {

class MeshRenderer : public Component {
  PHALANX_COMPONENT(MeshRenderer)
 public:
  std::string mesh = "box";  // built-in or game model name
  MaterialRef material;
};

class SkinnedMeshRenderer : public Component {
  PHALANX_COMPONENT(SkinnedMeshRenderer)
 public:
  std::string model = "soldier";
  MaterialRef material;
};

// 3D text in the world.
class TextLabel : public Component {
  PHALANX_COMPONENT(TextLabel)
 public:
  std::string text;
  float size = 1.0f;
  Color color;
};

class Camera : public Component {
  PHALANX_COMPONENT(Camera)
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.0f;

  // The camera tagged "MainCamera" (first active one in scene order), or nullptr.
  static Camera* main();
  // Screen size used for viewport conversions; the window app sets the real one.
  static float screenWidth, screenHeight;
  // World point at `viewport` (x, y in 0 ... 1 from the lower left; z the distance from the camera).
  Vector3 viewportToWorldPoint(const Vector3& viewport) const;
  // Viewport point (x, y in 0 ... 1, z the depth along the view) of a world point.
  Vector3 worldToViewportPoint(const Vector3& world) const;
  float aspect() const { return screenHeight > 0 ? screenWidth / screenHeight : 1.0f; }
};

class Light : public Component {
  PHALANX_COMPONENT(Light)
 public:
  Color color;
  float intensity = 1.0f;
};

}  // namespace platform
