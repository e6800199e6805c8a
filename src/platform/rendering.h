// What the renderer draws: meshes with materials, skinned characters, 3D text labels, the
// camera and lights. Headless runs keep the data only.
#pragma once

#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/object.h"

namespace platform {

// A mesh the renderer can draw, by name: the primitives, and the game's own models.
struct MeshInfo {
  const char* name;
  bool skinned;             // posed by an Animator; drawn by SkinnedMeshRenderer only
  const char* description;  // what the renderer builds for it
};

// The mesh with this name, or nullptr.
const MeshInfo* findMesh(const std::string& name);
// All mesh names, in table order; skinned ones only when asked.
std::vector<std::string> meshNames(bool skinned);

class MeshRenderer : public Component {
  PHALANX_COMPONENT(MeshRenderer)
 public:
  std::string mesh = "box";  // a name from the mesh table, not skinned
  MaterialRef material;      // none: the renderer's default grey
  // false: drawn at its object's place and scale but without the object's own turn (in its
  // parent's rotation), so a turning trap's frame or post stands still. Drawing only.
  bool turnsWithObject = true;
  // A see-through material shows only while a soldier is at the object's box (a gate panel the
  // army runs through); otherwise the mesh is drawn solid. Drawing only.
  bool seeThroughWhilePassed = false;
  Vector3 drawnOffset;  // as SkinnedMeshRenderer's: drawing only, not state
};

class SkinnedMeshRenderer : public Component {
  PHALANX_COMPONENT(SkinnedMeshRenderer)
 public:
  std::string model = "soldier";  // a skinned mesh from the mesh table
  MaterialRef material;
  // Drawn this far (world units) from the object's place, with its shadow: a formation drawn
  // closer than its soldiers stand. Drawing only: not a field of the scene format, not state.
  Vector3 drawnOffset;
};

// Moves where a soldier is drawn (its body and the meshes it holds, its direct children's) by
// `offset`; see SkinnedMeshRenderer::drawnOffset.
void setDrawnOffset(GameObject& soldier, const Vector3& offset);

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
  // The narrowest the view may be across, degrees (0: no limit). On a screen too narrow for it
  // at fieldOfView (a tall phone held upright), the view widens upwards and downwards until it
  // is this wide, so what a level frames across stays on the picture whatever the screen's
  // shape; on wider screens fieldOfView holds as it is.
  float minHorizontalFieldOfView = 0.0f;
  float nearClip = 0.3f;
  float farClip = 1000.0f;

  // The first active and enabled camera, in scene order, on an object tagged "MainCamera";
  // nullptr when there is none. Valid for the current call.
  static Camera* main();
  // World point at `viewport` (x, y in 0 ... 1 from the lower left; z the depth in front of the
  // camera along its view direction), for this perspective camera on the current screen size.
  Vector3 viewportToWorldPoint(const Vector3& viewport) const;
  // Viewport point (x, y in 0 ... 1, z the depth along the view) of a world point. A point at
  // depth 0 (on the camera's own plane) has no place on the screen and reads as its centre.
  Vector3 worldToViewportPoint(const Vector3& world) const;
  // Width over height of the current engine's screen (Engine::screen()).
  float aspect() const;
  // The vertical field of view, degrees, on a screen of this aspect (width / height): the
  // larger of fieldOfView and what minHorizontalFieldOfView needs.
  float fieldOfViewFor(float aspect) const;
};

class Light : public Component {
  PHALANX_COMPONENT(Light)
 public:
  Color color;
  float intensity = 1.0f;
};

}  // namespace platform
