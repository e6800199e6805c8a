#include "platform/gl/scene_drawer.h"

#include <algorithm>
#include <cmath>

#include "platform/animation.h"
#include "platform/effects.h"
#include "platform/gl/character_pose.h"
#include "platform/gl/models.h"
#include "platform/input.h"
#include "platform/rendering.h"
#include "platform/ui.h"

namespace platform::gl {

namespace {

constexpr float kTrackSegmentLength = 20;  // the track model's own length
constexpr int kMaxTrackPieces = 400;       // a bound against a wildly scaled piece, not a level size

// The models the drawer adds by name, looked up once.
struct DrawnModels {
  int box = modelIndex("box"), track = modelIndex("track"), body = modelIndex("soldier_body"),
      head = modelIndex("soldier_head"), arm = modelIndex("soldier_arm"), leg = modelIndex("soldier_leg"),
      far = modelIndex("soldier_far");
  int weapons[5] = {-1, modelIndex("sword"), modelIndex("axe"), modelIndex("bow"), modelIndex("shield")};  // as HeldWeapon
};
const DrawnModels& models() {
  static const DrawnModels m;
  return m;
}

// Without a material the primitives show the runtime's default grey; the game's models carry
// their own colours and show them untinted.
Color materialColor(const MaterialRef& m, int model) {
  if (m) return m->color;
  return model < models().track ? Color{0.7f, 0.7f, 0.7f, 1} : Color{};
}

void add(DrawList& out, int model, const Mat4& m, const Color& c) {
  if (model >= 0) out.byModel[static_cast<size_t>(model)].push_back(DrawList::instance(m, c));
}

// A stretched track segment repeats instead of stretching, so a long stretch of track keeps its
// dashes and curbs at their own length. `length` is the object's world scale along z.
void trackOrModel(const Mat4& pose, float length, int model, const Color& c, DrawList& out) {
  auto& list = (c.a < 0.999f ? out.translucentByModel : out.byModel)[static_cast<size_t>(model)];
  length = std::fabs(length);
  if (model != models().track || length <= 1.5f) {
    list.push_back(DrawList::instance(pose, c));
    return;
  }
  const int pieces = std::min(static_cast<int>(std::lround(length)), kMaxTrackPieces);
  const float step = 1.0f / static_cast<float>(pieces);
  for (int k = 0; k < pieces; ++k) {
    const float z = kTrackSegmentLength * (-0.5f + step * (static_cast<float>(k) + 0.5f));
    list.push_back(DrawList::instance(pose * Mat4::trs({0, 0, z}, Quaternion::identity(), {1, 1, step}), c));
  }
}

// A mesh that does not turn with its object keeps the rotation of the object's parent; a drawn
// offset moves it from its object's place.
Mat4 rendererPose(const MeshRenderer& r, const Transform& t) {
  const Quaternion rotation = r.turnsWithObject ? t.rotation() : t.parent() ? t.parent()->rotation() : Quaternion::identity();
  return Mat4::trs(t.position() + r.drawnOffset, rotation, t.lossyScale());
}

// Distance from `p` to the object's box (the unit cube in its own space), in world units.
float distanceToBox(const Transform& t, const Vector3& p) {
  const Vector3 local = t.rotation().inverse() * (p - t.position());
  const Vector3 s = t.lossyScale();
  const auto outside = [](float v, float half) { return std::max(0.0f, std::fabs(v) - half); };
  const Vector3 d{outside(local.x, std::fabs(s.x) * 0.5f), outside(local.y, std::fabs(s.y) * 0.5f),
                  outside(local.z, std::fabs(s.z) * 0.5f)};
  return d.magnitude();
}

}  // namespace

void SceneDrawer::camera(float aspect, DrawList& out) {
  FrameView& v = out.view;
  Vector3 pos{0, 9, -12};
  Quaternion rot = Quaternion::lookRotation(Vector3{0, -9, 12});
  float fov = 60, nearClip = 0.3f, farClip = 1000;
  if (Camera* cam = Camera::main()) {
    pos = cam->transform().position();
    rot = cam->transform().rotation();
    fov = cam->fieldOfViewFor(aspect);
    nearClip = std::max(0.01f, cam->nearClip);
    farClip = std::max(nearClip * 2, cam->farClip);
  }
  // A shake asked for by an effect moves only what is drawn, never the game's camera.
  if (const float s = particles_.shake(); s > 0) {
    const float t = static_cast<float>(clock_);
    pos += rot * Vector3{std::sin(t * 71.0f) * s, std::sin(t * 53.0f + 1.3f) * s * 0.7f, 0};
  }
  v.cameraPosition = pos;
  v.viewProjection = Mat4::perspective(fov, aspect, nearClip, farClip) * Mat4::view(pos, rot);
  v.fogFar = std::min(farClip, v.fogFar);
  v.fogNear = std::min(v.fogNear, v.fogFar * 0.5f);
  camRight_ = rot * Vector3::right();
  camUp_ = rot * Vector3::up();
}

void SceneDrawer::soldiers(DrawList& out) {
  // Soldiers closer than kSoldierRoom are drawn pushed apart along the line between them (at most
  // kMaxSoldierShift), so a fight's knot shows its soldiers instead of a few merged figures.
  const size_t n = soldiers_.size();
  std::vector<Vector3>& at = soldierAt_;
  std::vector<Vector3>& shift = soldierShift_;
  at.resize(n);
  shift.assign(n, Vector3{});
  for (size_t i = 0; i < n; ++i) at[i] = soldiers_[i].renderer->transform().position() + soldiers_[i].renderer->drawnOffset;
  // A grid of kSoldierRoom cells as (cell, soldier) pairs sorted by cell, so that a cell's
  // soldiers are next to each other in the order they were found.
  auto cell = [](float v) { return static_cast<int64_t>(std::floor(v / kSoldierRoom)); };
  auto cellKey = [](int64_t x, int64_t z) { return (x << 32) ^ (z & 0xffffffff); };
  std::vector<std::pair<int64_t, size_t>>& cells = soldierCells_;
  cells.resize(n);
  for (size_t i = 0; i < n; ++i) cells[i] = {cellKey(cell(at[i].x), cell(at[i].z)), i};
  std::sort(cells.begin(), cells.end());
  for (size_t i = 0; i < n; ++i) {
    const int64_t cx = cell(at[i].x), cz = cell(at[i].z);
    auto push = [&](size_t j) {
      if (j == i) return;
      const Vector3 d{at[i].x - at[j].x, 0, at[i].z - at[j].z};
      const float dist = d.magnitude();
      if (dist >= kSoldierRoom) return;
      // Two on one spot part along a fixed direction picked by their order, never at random.
      const Vector3 away = dist < 1e-4f ? Vector3{i < j ? 1.0f : -1.0f, 0, 0} : d / dist;
      shift[i] += away * ((kSoldierRoom - dist) * 0.5f);
    };
    for (int64_t dx = -1; dx <= 1; ++dx) {
      // A column's three cells have consecutive keys (unless it crosses z = 0), so the sorted pairs
      // hold their soldiers one after the other in the order of the cells: one search finds all.
      const int64_t first = cellKey(cx + dx, cz - 1), last = cellKey(cx + dx, cz + 1);
      if (last - first == 2) {
        for (auto it = std::lower_bound(cells.begin(), cells.end(), std::pair<int64_t, size_t>{first, 0});
             it != cells.end() && it->first <= last; ++it)
          push(it->second);
        continue;
      }
      for (int64_t dz = -1; dz <= 1; ++dz) {
        const int64_t key = cellKey(cx + dx, cz + dz);
        for (auto it = std::lower_bound(cells.begin(), cells.end(), std::pair<int64_t, size_t>{key, 0});
             it != cells.end() && it->first == key; ++it)
          push(it->second);
      }
    }
    if (shift[i].magnitude() > kMaxSoldierShift) shift[i] = shift[i].normalized() * kMaxSoldierShift;
  }
  for (size_t i = 0; i < n; ++i) soldier(soldiers_[i], shift[i], out);
}

void SceneDrawer::passedPanels(DrawList& out) {
  // Solid until the nearest soldier comes within kPassFadeFrom of the panel's box, fully at its
  // material's see-through while one is within kPassNear: the army shows as it runs through a gate.
  for (const PassedPanel& panel : passed_) {
    float nearest = kPassFadeFrom;
    for (const DrawnSoldier& s : soldiers_)
      nearest = std::min(nearest, distanceToBox(*panel.transform, s.renderer->transform().position()));
    const float solid = std::clamp((nearest - kPassNear) / (kPassFadeFrom - kPassNear), 0.0f, 1.0f);
    Color c = panel.color;
    c.a += (1.0f - c.a) * solid;
    trackOrModel(panel.pose, panel.transform->lossyScale().z, panel.model, c, out);
  }
}

bool SceneDrawer::showsOwnWeapon(const DrawnSoldier& soldier, const char* model) const {
  // Its children's renderers that show are among the shown entries of its subtree, right after
  // its own; those are drawn anyway, so looking at them costs no extra trip to memory.
  const std::vector<Drawable>& all = drawables_.kept();
  const GameObject& self = soldier.renderer->gameObject();
  const uint32_t end = subtreeEnds_[soldier.entry];
  for (size_t k = soldier.shownAt + 1; k < shown_.size() && active_[shown_[k]].entry < end; ++k) {
    const Drawable& d = all[active_[shown_[k]].entry];
    if (d.role == DrawRole::mesh && d.object->transform().parent() == &self.transform() &&
        static_cast<const MeshRenderer*>(d.component)->mesh == model)
      return true;
  }
  return false;
}

void SceneDrawer::soldier(const DrawnSoldier& drawn, const Vector3& shift, DrawList& out) {
  const SkinnedMeshRenderer& r = *drawn.renderer;
  const Transform& t = r.transform();
  const Vector3 p = t.position() + r.drawnOffset + shift;
  const Vector3 s = t.lossyScale();
  out.shadows.push_back(DrawList::instance(
      Mat4::trs({p.x, p.y + 0.02f, p.z}, Quaternion::identity(), {1.9f * s.x, 1, 1.9f * s.z}), Color{}));
  ++out.soldiers;
  const float k = SoldierRig::kScale;
  const Color tint = r.material ? r.material->color : Color{};
  if ((p - out.view.cameraPosition).sqrMagnitude() > kFarSoldierDistance * kFarSoldierDistance) {
    add(out, models().far, Mat4::trs(p, t.rotation(), s * k), tint);
    return;
  }
  Motion motion = Motion::run;
  float phase = 0;
  HeldWeapon weapon = HeldWeapon::none;
  if (const Animator* anim = drawn.animator; anim && anim->controller) {
    motion = motionOfClip(anim->currentClip());
    phase = anim->clipPhase();
    if (anim->overrides) weapon = weaponFromOverride(anim->overrides->name);
  }
  const SoldierPose pose = poseSoldier(motion, phase, weapon);
  // Both sizes are constants, so their matrices are made once.
  constexpr float rig = SoldierRig::kScale, held = kWeaponScale;
  static const Mat4 rigSize = Mat4::trs({}, Quaternion::identity(), {rig, rig, rig}),
                    weaponSize = Mat4::trs({}, Quaternion::identity(), {held, held, held});
  const Mat4 root = Mat4::trs(p, t.rotation(), s) * rigSize;
  const DrawnModels& m = models();
  add(out, m.body, root * pose.body, tint);
  add(out, m.head, root * pose.head, Color{});
  add(out, m.arm, root * pose.armLeft, tint);
  add(out, m.arm, root * pose.armRight, tint);
  add(out, m.leg, root * pose.legLeft, tint);
  add(out, m.leg, root * pose.legRight, tint);
  if (const char* model = weaponModel(weapon); model && !showsOwnWeapon(drawn, model))
    add(out, m.weapons[static_cast<int>(weapon)],
        root * pose.weapon * weaponSize, Color{});
}

void SceneDrawer::worldInterface(GameObject& go, float width, float height, DrawList& out) {
  // Interface elements outside any canvas stand in the world (gate labels and icons), facing
  // the camera, sized kWorldUnitsPerUiPixel per interface pixel.
  const Vector3 at = go.transform().position();
  const float scale = go.transform().lossyScale().y * kWorldUnitsPerUiPixel;
  if (UIText* text = go.getComponent<UIText>(); text && text->enabled())
    collectLabel(*text, text->text, text->fontSize * scale, text->color, false, out, width, height);
  OverlayWriter w(out.world, font_);
  if (UIImage* image = go.getComponent<UIImage>(); image && image->enabled()) {
    static const std::string noSprite;
    const std::string& sprite = image->sprite ? image->sprite->name : noSprite;
    // Weapon icons show the weapon's own model standing up and turning, so they read at a
    // glance: the sword and axe point up, the shield shows its face (the bow is upright already).
    for (const HeldWeapon weapon : {HeldWeapon::sword, HeldWeapon::axe, HeldWeapon::bow, HeldWeapon::shield}) {
      if (sprite.find(weaponModel(weapon)) == std::string::npos) continue;
      const float size = 90.0f * scale * 4.0f;
      const Quaternion stand = weapon == HeldWeapon::bow ? Quaternion::identity() : Quaternion::euler(-90, 0, 0);
      const Quaternion turn = Quaternion::euler(0, static_cast<float>(clock_) * 90.0f, 0);
      add(out, models().weapons[static_cast<int>(weapon)], Mat4::trs(at, turn * stand, {size, size, size}), Color{});
      return;
    }
    Color c = image->color;
    if (image->sprite) c = {c.r * image->sprite->color.r, c.g * image->sprite->color.g, c.b * image->sprite->color.b,
                            c.a * image->sprite->color.a};
    float wpx = 100, hpx = 100;
    if (UIRect* rect = go.getComponent<UIRect>()) {
      wpx = std::max(1.0f, rect->offsetMax.x - rect->offsetMin.x);
      hpx = std::max(1.0f, rect->offsetMax.y - rect->offsetMin.y);
    }
    const Vector3 right = camRight_ * (wpx * scale), up = camUp_ * (hpx * scale);
    w.quad(at - right * 0.5f - up * 0.5f, right, up, c);
  }
}

void SceneDrawer::watchEffects(Engine& engine) {
  // Inactive effects are watched too (a dying soldier's burst starts as it leaves play); the
  // effects are kept until the scene's make-up changes, and looked at only when one may have
  // emitted: when one emitted anywhere, or the kept ones changed.
  const std::vector<ParticleEffect*>& effects = effects_.of(engine);
  const unsigned long long emissions = ParticleEffect::emissionsEverywhere();
  if (effects_.rebuilds() == effectsWatchedAt_.rebuild && emissions == effectsWatchedAt_.emissions) return;
  effectsWatchedAt_ = {effects_.rebuilds(), emissions};
  for (ParticleEffect* fx : effects) particles_.watch(*fx);
}

bool SceneDrawer::within(const GameObject& object, const GameObject& ancestor) {
  for (const Transform* t = &object.transform(); t; t = t->parent())
    if (&t->gameObject() == &ancestor) return true;
  return false;
}

SceneDrawer::DrawRole SceneDrawer::drawRole(Component* c) {
  static DrawRole roles[kMaxComponentTypes] = {};
  DrawRole& role = roles[c->typeSerial()];
  if (role == DrawRole::unknown) {
    role = componentAs<Canvas>(c)                              ? DrawRole::canvas
           : componentAs<Joystick>(c)                          ? DrawRole::joystick
           : componentAs<Light>(c)                             ? DrawRole::light
           : componentAs<UIText>(c) || componentAs<UIImage>(c) ? DrawRole::uiElement
           : componentAs<MeshRenderer>(c)                      ? DrawRole::mesh
           : componentAs<SkinnedMeshRenderer>(c)               ? DrawRole::skinned
           : componentAs<TextLabel>(c)                         ? DrawRole::label
                                                               : DrawRole::none;
  }
  return role;
}

void SceneDrawer::pickDrawables(GameObject& go, std::vector<Drawable>& out) {
  bool inCanvas = false;
  for (const Transform* t = &go.transform(); t && !inCanvas; t = t->parent())
    for (const auto& c : t->gameObject().components())
      if (drawRole(c.get()) == DrawRole::canvas) inCanvas = true;
  bool ui = false;
  for (const auto& c : go.components()) {
    const DrawRole role = drawRole(c.get());
    if (role == DrawRole::uiElement) ui = true;
    if (role == DrawRole::none || role == DrawRole::uiElement) continue;
    Drawable d{&go, c.get(), role};
    if (role == DrawRole::skinned) d.animator = go.getComponent<Animator>();
    out.push_back(d);
  }
  // The object's interface elements stand in the world after what its components draw.
  if (ui && !inCanvas) out.push_back({&go, nullptr, DrawRole::uiElement});
}

const std::vector<SceneDrawer::Drawable>& SceneDrawer::drawables(Engine& engine) {
  const std::vector<Drawable>& all = drawables_.of(engine);
  if (drawables_.rebuilds() != drawablesSpanned_) {
    // From the back, so that each entry can leap over the subtrees of the entries inside its own.
    subtreeEnds_.resize(all.size());
    for (size_t i = all.size(); i-- > 0;) {
      size_t j = i + 1;
      while (j < all.size() && within(*all[j].object, *all[i].object)) j = subtreeEnds_[j];
      subtreeEnds_[i] = static_cast<uint32_t>(j);
    }
    drawablesSpanned_ = drawables_.rebuilds();
  }
  return all;
}

int SceneDrawer::meshModel(ActiveDrawable& active, const MeshRenderer& renderer) {
  int& kept = active.model;
  if (kept < 0 || modelNames()[static_cast<size_t>(kept)] != renderer.mesh) kept = modelIndex(renderer.mesh);
  return kept;
}

const std::vector<SceneDrawer::ActiveDrawable>& SceneDrawer::activeDrawables(Engine& engine) {
  // An object's activity changes only as an object's own flag changes, as objects join or leave
  // the scene or change parent (all of which change the scene's version), and the components'
  // creation follows it: while none of that happened the last walk's answer holds. Most frames
  // change none of it, and the walk reads every inactive object's flag, each a cache miss (the
  // pooled soldiers are hundreds).
  const std::vector<Drawable>& all = drawables(engine);
  const ActivityKey now{drawables_.rebuilds(), engine.sceneVersion(), GameObject::activeFlagChanges()};
  if (now == activeAt_) return active_;
  activeAt_ = now;
  // An inactive object's entry leaps over its subtree.
  active_.clear();
  for (size_t i = 0; i < all.size();) {
    if (!all[i].object->activeInHierarchy()) {
      i = subtreeEnds_[i];
      continue;
    }
    active_.push_back({static_cast<uint32_t>(i++)});
  }
  return active_;
}

void SceneDrawer::drawScene(Engine& engine, float width, float height, DrawList& out) {
  // Every drawable component of the scene in scene order, from a list kept until the scene's
  // make-up changes: a walk of every object and component each frame cost the most of the build,
  // in cache misses, with the GL driver's work between two builds.
  const std::vector<Drawable>& all = drawables(engine);
  const std::vector<ActiveDrawable>& active = activeDrawables(engine);
  // First only which entries show, in a loop small enough for the processor to have many of its
  // cache misses in flight at once; then what they draw.
  shown_.clear();
  for (size_t k = 0; k < active.size(); ++k) {
    const Drawable& d = all[active[k].entry];
    const bool needsEnabled = d.role == DrawRole::mesh || d.role == DrawRole::skinned || d.role == DrawRole::label;
    if (!needsEnabled || d.component->isActiveAndEnabled()) shown_.push_back(static_cast<uint32_t>(k));
  }
  for (size_t at = 0; at < shown_.size(); ++at) {
    ActiveDrawable& slot = active_[shown_[at]];
    const uint32_t i = slot.entry;
    const Drawable& d = all[i];
    GameObject& go = *d.object;
    Component* component = d.component;
    switch (d.role) {
      case DrawRole::canvas:
        canvases_.push_back(static_cast<Canvas*>(component));
        break;
      case DrawRole::joystick:
        joysticks_.push_back(static_cast<Joystick*>(component));
        break;
      case DrawRole::light:
        if (!light_) light_ = static_cast<Light*>(component);
        break;
      case DrawRole::uiElement:
        worldInterface(go, width, height, out);
        break;
      case DrawRole::mesh: {
        auto* mr = static_cast<MeshRenderer*>(component);
        int model = meshModel(slot, *mr);
        if (model < 0) model = models().box;  // the loader refuses unknown names; code may still set one
        const Color color = materialColor(mr->material, model);
        const Mat4 pose = rendererPose(*mr, go.transform());
        if (mr->seeThroughWhilePassed && color.a < 0.999f)
          passed_.push_back({&go.transform(), pose, model, color});  // needs the soldiers, all found after the walk
        else
          trackOrModel(pose, go.transform().lossyScale().z, model, color, out);
        break;
      }
      case DrawRole::skinned:
        soldiers_.push_back({static_cast<SkinnedMeshRenderer*>(component), d.animator, i, static_cast<uint32_t>(at)});
        break;
      case DrawRole::label:
      {
        auto* label = static_cast<TextLabel*>(component);
        collectLabel(*label, label->text, label->size * go.transform().lossyScale().y, label->color, true, out, width,
                     height);
        break;
      }
      case DrawRole::unknown:
      case DrawRole::none:
        break;
    }
  }
}

void SceneDrawer::build(Engine& engine, float width, float height, float dt, DrawList& out) {
  out.clear();
  labels_.clear();
  soldiers_.clear();
  passed_.clear();
  canvases_.clear();
  joysticks_.clear();
  light_ = nullptr;
  clock_ += dt;
  dt_ = dt;
  camera(height > 0 ? width / height : 1.0f, out);
  watchEffects(engine);
  drawScene(engine, width, height, out);
  if (light_) {
    out.view.lightDirection = light_->transform().forward();
    const Color& c = light_->color;
    out.view.lightColor = {c.r * light_->intensity, c.g * light_->intensity, c.b * light_->intensity, 1};
  }
  passedPanels(out);
  soldiers(out);
  particles_.step(dt);
  for (const Particle& p : particles_.particles())
    out.particles.push_back(DrawList::instance(ParticleField::pose(p), p.color));
  // The interface goes over the world's labels, which keep clear of it.
  screenInterface(engine, width, height);
  drawLabels(width, height, out);
  out.screen.insert(out.screen.end(), interface_.begin(), interface_.end());
}

}  // namespace platform::gl
