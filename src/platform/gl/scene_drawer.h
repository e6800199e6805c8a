// Walks the running scene and fills a DrawList: renderers by model, posed soldiers with their
// weapons and blob shadows, particles, 3D labels, interface elements placed in the world, and
// the screen interface (canvases, buttons, the joystick under the finger). No GL here, so it
// runs and is tested headless.
#pragma once

#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/gl/draw_list.h"
#include <unordered_map>
#include <vector>

#include "platform/font/font.h"
#include "platform/gl/label_layout.h"
#include "platform/gl/particles.h"
#include "platform/scene_query.h"

namespace platform {
class Canvas;
class Joystick;
class Animator;
class Light;
class TextLabel;
class UIImage;
class UIText;
class MeshRenderer;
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
  // Held weapons are drawn this much larger than the rig's own, so a sword, a bow, an axe and a
  // shield read apart from the chase camera.
  static constexpr float kWeaponScale = 1.7f;
  // Soldiers nearer each other than this (units) are drawn pushed apart, by at most kMaxSoldierShift.
  static constexpr float kSoldierRoom = 0.9f;
  static constexpr float kMaxSoldierShift = 0.45f;
  // A panel that is see-through while passed: fully so with a soldier this near its box, solid
  // from kPassFadeFrom on (units).
  static constexpr float kPassNear = 1.0f;
  static constexpr float kPassFadeFrom = 3.5f;

  // The world's labels of the last build, as laid out on the screen (hidden ones included).
  // Valid until the next build.
  const std::vector<ScreenLabel>& labels() const { return labels_; }
  // What the interface of the last build covers, which the labels keep clear of.
  const std::vector<Rect>& interfaceRects() const { return interfaceRects_; }

 private:
  void camera(float aspect, DrawList& out);
  // Tells the particles what every effect of the scene emitted since the last build.
  void watchEffects(Engine& engine);
  // What the drawer does with a component, worked out once per concrete type.
  enum class DrawRole : uint8_t { unknown, none, canvas, joystick, light, uiElement, mesh, skinned, label };
  static DrawRole drawRole(Component* c);
  // A component that draws or that the drawer looks for (a uiElement entry, with no component,
  // stands for the object's interface elements placed in the world), in scene order.
  struct Drawable {
    GameObject* object;
    Component* component;
    DrawRole role;
    const Animator* animator = nullptr;  // a skinned renderer's: its pose
  };
  static void pickDrawables(GameObject& go, std::vector<Drawable>& out);
  static bool within(const GameObject& object, const GameObject& ancestor);
  // The model a mesh renderer's entry draws: looked up by name once and kept while the name
  // stays the same.
  int meshModel(uint32_t entry, const MeshRenderer& renderer);
  // The kept drawables, with subtreeEnds_ worked out for them.
  const std::vector<Drawable>& drawables(Engine& engine);
  // Those of them whose objects are active in the hierarchy (by position), kept while no
  // object's activity can have changed.
  const std::vector<uint32_t>& activeDrawables(Engine& engine);
  // Adds what the active part of the scene shows, and finds its canvases, joysticks and light.
  void drawScene(Engine& engine, float width, float height, DrawList& out);
  struct DrawnSoldier {
    const SkinnedMeshRenderer* renderer;
    const Animator* animator;
    uint32_t entry;  // its renderer's among the drawables
    uint32_t shownAt;  // its renderer's place in shown_
  };
  // A level may give the soldier weapon objects of its own (kept on a bone by WeaponBone); then
  // the drawer does not add the held weapon a second time.
  bool showsOwnWeapon(const DrawnSoldier& soldier, const char* model) const;
  void soldier(const DrawnSoldier& drawn, const Vector3& shift, DrawList& out);
  void soldiers(DrawList& out);
  void passedPanels(DrawList& out);
  void worldInterface(GameObject& go, float width, float height, DrawList& out);
  // Fills interface_ and the rectangles world labels must keep clear of.
  void screenInterface(Engine& engine, float width, float height);
  void collectLabel(const Component& source, const std::string& text, float worldHeight, const Color& color,
                    bool count, const DrawList& out, float width, float height);
  void drawLabels(float width, float height, DrawList& out);

  struct LabelPop {
    std::string text;
    float since = 1e9f;  // seconds since the count last rose
    double seenAt = 0;   // the drawer's clock when last drawn
  };

  const font::Font& font_;
  ParticleField particles_;
  SceneIndex<ParticleEffect*, ParticleEffect> effects_{keepEach<ParticleEffect>};  // every particle effect of the scene
  struct {
    unsigned long long rebuild = 0, emissions = 0;
  } effectsWatchedAt_;  // what the effects were last watched at
  Vector3 camRight_{1, 0, 0}, camUp_{0, 1, 0};
  double clock_ = 0;
  float dt_ = 0;
  SceneIndex<Drawable, Canvas, Joystick, Light, UIText, UIImage, MeshRenderer, SkinnedMeshRenderer, TextLabel,
             Animator>
      drawables_{pickDrawables};
  std::vector<uint32_t> subtreeEnds_;        // per drawable: the first entry past its object's subtree
  std::vector<int> meshModels_;              // per drawable: the model its mesh named when last drawn
  unsigned long long drawablesSpanned_ = 0;  // the drawables_ rebuild subtreeEnds_ is for
  // What an object's activity in the hierarchy depends on: the drawables, the scene's make-up
  // (which also changes with every new parent) and every object's own active flag.
  struct ActivityKey {
    unsigned long long drawables = 0, scene = 0, activeFlags = 0;
    bool operator==(const ActivityKey&) const = default;
  };
  ActivityKey activeAt_;                     // what active_ was worked out at
  std::vector<uint32_t> active_;             // the drawables whose objects are active
  std::vector<uint32_t> shown_;              // this build's drawables that show
  std::vector<DrawnSoldier> soldiers_;       // this build's, drawn after the walk
  std::vector<Vector3> soldierAt_, soldierShift_;                // kept between builds, as is
  std::vector<std::pair<int64_t, size_t>> soldierCells_;        // their capacity
  std::vector<Canvas*> canvases_;                     // this build's, in scene order
  std::vector<Joystick*> joysticks_;
  Light* light_ = nullptr;                            // the first in scene order
  struct PassedPanel {
    const Transform* transform;
    Mat4 pose;
    int model;
    Color color;
  };
  std::vector<PassedPanel> passed_;  // this build's, drawn once the soldiers are known
  std::vector<ScreenLabel> labels_;
  std::vector<Rect> interfaceRects_;
  bool modalInterface_ = false;
  std::vector<OverlayVertex> interface_;
  std::unordered_map<uint64_t, LabelPop> pops_;
};

}  // namespace platform::gl
