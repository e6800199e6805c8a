/*
 * Looks up drawable meshes in a fixed table, converts between world and viewport points for a
 * perspective camera, and registers the rendering components with their scene fields and checks.
 * The mesh lookups serve the registration checks, which refuse a name of the wrong kind. Both
 * camera conversions take their lens from fieldOfViewFor() and aspect() by way of tanHalfFov(), so
 * they stay inverses of each other on the same screen. The current engine supplies the screen size
 * and the scene that Camera::main() searches.
 */
#include "platform/rendering.h"

#include <cmath>

#include "platform/builtin_names.h"
#include "platform/builtin_types.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/scene_query.h"

namespace platform {

namespace {

// Every mesh a level may name. The renderer builds each one; nothing else lists them.
constexpr MeshInfo kMeshes[] = {
    {"box", false, "unit cube centred on the origin"},
    {"sphere", false, "sphere of diameter 1"},
    {"capsule", false, "capsule of radius 0.5 and height 2 along y"},
    {"cylinder", false, "cylinder of diameter 1 and height 2 along y"},
    {"cone", false, "cone of base diameter 1 and height 1, tip up"},
    {"plane", false, "10 x 10 ground plane facing up"},
    {"quad", false, "1 x 1 square facing -z"},
    {"soldier", true, "the soldier's body, 1.8 tall, posed by the soldier controller"},
    {"coin", false, "coin standing on its rim, diameter 1"},
    {"gate", false, "gate panel across half the track, 5 wide and 4 tall"},
    {"arrow", false, "arrow 1 long along z"},
    {"arrowWall", false, "wooden wall across the 26 wide track with a row of arrow slots"},
    {"stalactite", false, "stalactite hanging down, 3 long"},
    {"palisade", false, "wall of sharpened stakes across the 26 wide track"},
    {"swingingAxe", false, "pendulum axe hanging from its pivot at the origin"},
    {"fan", false, "four-bladed fan turning about y"},
    {"trapArrow", false, "the arrow wall's arrow, pointing at the army (-z), 2 long"},
    {"stalactiteRock", false, "rough stalactite in the unit cone's space (flip it to hang)"},
    {"overhang", false, "rock ceiling 15 wide and 9 deep, its underside at y = 0"},
    {"axeHead", false, "heavy double blade of the swinging axe, 3.4 wide along x"},
    {"axeArm", false, "banded arm of the swinging axe in the unit cylinder's space"},
    {"axeFrame", false, "timber A-frame the swinging axe hangs from, its pivot at the origin, 10 tall"},
    {"fanBlade", false, "fan blade in the unit box, stretched along x or y"},
    {"fanHub", false, "fan hub and axle along z"},
    {"fanPost", false, "post holding the fan's axle at the origin, 5.2 tall, behind the blades (+z)"},
    {"ramLog", false, "carried ram segment in the unit cylinder's space, raised off its axis"},
    {"ramHead", false, "the carried ram's iron head, at the front of the first carrier's segment"},
    {"wallHalf", false, "half a stone wall with a door, 13 wide, hinged at its bottom left corner"},
    {"castleTower", false, "castle tower with crenellations, a door and an outside stair, in the unit cylinder's space"},
    {"ram", false, "battering ram log along z"},
    {"ramSection", false, "one section of the sectioned ram: a log 6 long along z"},
    {"wall", false, "breakable wall with two doors"},
    {"tower", false, "round tower with a spiral staircase, 12 tall"},
    {"track", false, "track segment, 20 wide and 20 long"},
    {"sword", false, "sword held in the right hand"},
    {"axe", false, "axe held in the right hand"},
    {"bow", false, "bow held in the left hand"},
    {"shield", false, "round shield held in the left hand"},
};

// Keeps the lens inside what a perspective projection can be: never flat, never a half sphere.
float tanHalfFov(float fieldOfView) {
  // A NaN or infinite angle counts as 60 degrees, and the rest is held to 0.01 ... 179. At 0 the
  // tangent would be 0 and worldToViewportPoint() would divide by it; towards 180 it grows without
  // bound.
  float fov = mathf::clamp(std::isfinite(fieldOfView) ? fieldOfView : 60.0f, 0.01f, 179.0f);
  return mathf::tan(fov * kDeg2Rad * 0.5f);
}

// Reports a name that is missing from the table and also one of the wrong kind: "soldier" on a
// MeshRenderer is found, but its skinned flag is true where false is wanted. The message is given
// only the names of the wanted kind.
void checkMesh(const std::string& name, bool skinned, const char* field, Problems& p) {
  const MeshInfo* m = findMesh(name);
  if (!m || m->skinned != skinned)
    p.add(field, detail::unknownBuiltinName(skinned ? "skinned model" : "mesh", name, meshNames(skinned)).what());
}

}  // namespace

// The match is exact, including case. The result points into the constant table, so it stays valid
// and nobody has to free it.
const MeshInfo* findMesh(const std::string& name) {
  for (const MeshInfo& m : kMeshes)
    if (name == m.name) return &m;
  return nullptr;
}

// Returns one kind or the other, not both: true gives the skinned names alone, false the rest.
std::vector<std::string> meshNames(bool skinned) {
  std::vector<std::string> out;
  for (const MeshInfo& m : kMeshes)
    if (m.skinned == skinned) out.push_back(m.name);
  return out;
}

// ---------------------------------------------------------------- Camera

float Camera::aspect() const {
  const ScreenSize& screen = Engine::current().screen();
  // A height of 0 reads as a square screen, which avoids the division.
  return screen.height > 0 ? screen.width / screen.height : 1.0f;
}

// Sets the offset rather than adding to it, so a zero vector puts the drawing back in place.
// Meshes deeper than the direct children, or on the soldier object itself, keep their old offset.
void setDrawnOffset(GameObject& soldier, const Vector3& offset) {
  if (auto* body = soldier.getComponent<SkinnedMeshRenderer>()) body->drawnOffset = offset;
  for (Transform* child : soldier.transform().children())
    for (MeshRenderer* mesh : child->gameObject().getComponents<MeshRenderer>()) mesh->drawnOffset = offset;
}

Camera* Camera::main() {
  if (!Engine::hasCurrent()) return nullptr;
  // Game code asks every frame (a finale's camera follows the ram), and a walk of the whole
  // scene each time cost more than the step it served: the objects with a camera are kept in
  // scene order until a camera joins, leaves or moves, and the rest is asked of them each time.
  static SceneIndex<GameObject*, Camera> withCamera(keepIfItHas<Camera>);
  // The index holds only which objects have a camera; activity, tag and enabled state are read
  // here on each call, so switching them needs no rebuild. An object whose cameras are all
  // disabled is passed over and the search goes on.
  for (GameObject* go : withCamera.of(Engine::current()))
    if (go->activeInHierarchy() && go->compareTag("MainCamera"))
      for (Camera* c : go->getComponents<Camera>())
        if (c->enabled()) return c;
  return nullptr;
}

float Camera::fieldOfViewFor(float screenAspect) const {
  // The negated comparisons also catch NaN, which fails every ordered comparison. Without a limit
  // or a usable aspect, fieldOfView is returned as it is, unclamped; tanHalfFov() does the
  // clamping later.
  if (!(minHorizontalFieldOfView > 0.0f) || !(screenAspect > 0.0f) || !std::isfinite(screenAspect)) return fieldOfView;
  const float across = mathf::clamp(minHorizontalFieldOfView, 0.01f, 179.0f);
  // Half the width over the aspect gives half the height at depth 1, and atan2 turns that back
  // into an angle. With a limit of 60 on an aspect of 0.5: tan 30 = 0.577, over 0.5 is 1.155, so
  // about 98 degrees are needed and replace a fieldOfView of 60. On an aspect of 2 only about 32
  // are needed, and 60 stays.
  const float needed = 2.0f * mathf::atan2(mathf::tan(across * kDeg2Rad * 0.5f) / screenAspect, 1.0f) / kDeg2Rad;
  return std::max(fieldOfView, needed);
}

Vector3 Camera::viewportToWorldPoint(const Vector3& viewport) const {
  float t = tanHalfFov(fieldOfViewFor(aspect()));
  float depth = viewport.z;
  // Maps 0 ... 1 to -1 ... 1, then scales by half the view's size at that depth. With 60 degrees,
  // aspect 2 and viewport (1, 0.5, 10), t is 0.577 and the local point is about (11.5, 0, 10), on
  // the right edge.
  Vector3 local{(viewport.x * 2.0f - 1.0f) * t * aspect() * depth, (viewport.y * 2.0f - 1.0f) * t * depth, depth};
  return transform().position() + transform().rotation() * local;
}

Vector3 Camera::worldToViewportPoint(const Vector3& world) const {
  // Undoes viewportToWorldPoint() in reverse order: position first, then rotation. The object's
  // scale plays no part in either direction.
  Vector3 local = transform().rotation().inverse() * (world - transform().position());
  // Guards the divisions by local.z below. The depth is still passed on, so a caller can tell this
  // case from a true centre point.
  if (std::fabs(local.z) < 1e-6f) return {0.5f, 0.5f, local.z};
  float t = tanHalfFov(fieldOfViewFor(aspect()));
  // Behind the camera local.z is negative, which mirrors x and y; such a point can still land
  // within 0 ... 1, so visibility also needs a test that z is positive.
  return {(local.x / (local.z * t * aspect()) + 1.0f) * 0.5f, (local.y / (local.z * t) + 1.0f) * 0.5f, local.z};
}

// ---------------------------------------------------------------- registration

void detail::registerRenderingTypes() {
  // Later calls return at once, so each type is added to the registry a single time.
  static bool done = false;
  if (done) return;
  done = true;
  registry()
      .add<MeshRenderer>("MeshRenderer")
      .field("mesh", &MeshRenderer::mesh)
      .field("material", &MeshRenderer::material)
      .field("turnsWithObject", &MeshRenderer::turnsWithObject)
      .field("seeThroughWhilePassed", &MeshRenderer::seeThroughWhilePassed)
      .check([](const MeshRenderer& r, Problems& p) { checkMesh(r.mesh, false, "mesh", p); });
  registry()
      .add<SkinnedMeshRenderer>("SkinnedMeshRenderer")
      .field("model", &SkinnedMeshRenderer::model)
      .field("material", &SkinnedMeshRenderer::material)
      .check([](const SkinnedMeshRenderer& r, Problems& p) { checkMesh(r.model, true, "model", p); });
  registry()
      .add<TextLabel>("TextLabel")
      .field("text", &TextLabel::text)
      .field("size", &TextLabel::size)
      .field("color", &TextLabel::color)
      .check([](const TextLabel& t, Problems& p) {
        // Written as a negation so that NaN is refused too; the number checks below do the same.
        if (!(t.size > 0.0f)) p.add("size", "must be greater than 0");
      });
  registry()
      .add<Camera>("Camera")
      .field("fieldOfView", &Camera::fieldOfView)
      .field("minHorizontalFieldOfView", &Camera::minHorizontalFieldOfView)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .check([](const Camera& c, Problems& p) {
        // The check is wider than the projection: 179.5 passes here, but tanHalfFov() works with
        // 179.
        if (!(c.fieldOfView > 0.0f && c.fieldOfView < 180.0f)) p.add("fieldOfView", "must be between 0 and 180 degrees");
        // 0 is allowed here, unlike for fieldOfView, because it turns the limit off.
        if (!(c.minHorizontalFieldOfView >= 0.0f && c.minHorizontalFieldOfView < 180.0f))
          p.add("minHorizontalFieldOfView", "must be at least 0 and below 180 degrees");
        if (!(c.nearClip > 0.0f)) p.add("nearClip", "must be greater than 0");
        // Equal planes are refused as well, since they would leave no depth range between them.
        if (!(c.farClip > c.nearClip)) p.add("farClip", "must be greater than nearClip");
      });
  registry().add<Light>("Light").field("color", &Light::color).field("intensity", &Light::intensity).check(
      [](const Light& l, Problems& p) {
        // An intensity of 0 is accepted, so a light may be present and give nothing.
        if (!(l.intensity >= 0.0f)) p.add("intensity", "must be 0 or more");
      });
}

}  // namespace platform
