#include <gtest/gtest.h>

#include "game/register_types.h"
#include "platform/animation.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/gl/models.h"
#include "platform/gl/scene_drawer.h"
#include "platform/input.h"
#include "platform/rendering.h"
#include "platform/ui.h"

namespace platform::gl {
namespace {

class SceneDrawerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::registerAllTypes();
    std::string error;
    ASSERT_TRUE(font.load(font::defaultFontPath(), error)) << error;
    GameObject& cam = engine.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
    cam.transform().setPosition({0, 10, -10});
  }
  void addSoldiers(int n) {
    for (int i = 0; i < n; ++i) {
      GameObject& go = engine.createObject("Soldier");
      go.transform().setPosition({static_cast<float>(i % 10), 0, static_cast<float>(i / 10)});
      go.addComponent<SkinnedMeshRenderer>();
      Animator& a = go.addComponent<Animator>();
      a.controller = findAnimatorController("soldier");
      a.overrides = findAnimatorOverride(i % 2 ? "sword" : "fist");
    }
  }
  // Draw calls the renderer will make for this list: one per non-empty batch.
  static int batches(const DrawList& l) {
    int n = 0;
    for (const auto& b : l.byModel) n += !b.empty();
    return n + !l.shadows.empty() + !l.particles.empty() + !l.world.empty() + !l.screen.empty();
  }
  size_t count(const DrawList& l, const char* model) { return l.byModel[static_cast<size_t>(modelIndex(model))].size(); }
  void build(float w = 540, float h = 960) {
    engine.step(1.0f / 60.0f);
    drawer.build(engine, w, h, 1.0f / 60.0f, list);
  }

  Engine engine;
  font::Font font;
  SceneDrawer drawer{font};
  DrawList list;
};

TEST_F(SceneDrawerTest, DrawCallsStayTheSameAsTheArmyGrows) {
  addSoldiers(6);
  build();
  const int few = batches(list);
  EXPECT_EQ(list.soldiers, 6);
  addSoldiers(114);
  build();
  EXPECT_EQ(batches(list), few);
  EXPECT_EQ(list.soldiers, 120);
  EXPECT_EQ(count(list, "soldier_arm"), 240u);
  EXPECT_EQ(count(list, "sword"), 60u);
  EXPECT_EQ(list.shadows.size(), 120u);
}

// The held weapon comes from the override set, unless the soldier shows a weapon object of its
// own: then it is drawn once, by that object.
TEST_F(SceneDrawerTest, AWeaponObjectOfTheSoldierReplacesTheHeldOne) {
  addSoldiers(2);  // the second holds a sword
  build();
  EXPECT_EQ(count(list, "sword"), 1u);
  GameObject* swordsman = nullptr;
  for (GameObject* r : engine.roots())
    if (r->getComponent<Animator>() && r->getComponent<Animator>()->overrides->name == "sword") swordsman = r;
  ASSERT_NE(swordsman, nullptr);
  GameObject& own = engine.createObject("Sword", &swordsman->transform());
  own.addComponent<MeshRenderer>().mesh = "sword";
  build();
  EXPECT_EQ(count(list, "sword"), 1u);
  own.setActive(false);
  build();
  EXPECT_EQ(count(list, "sword"), 1u);
  own.setActive(true);
  own.getComponent<MeshRenderer>()->setEnabled(false);  // no object's activity changes
  build();
  EXPECT_EQ(count(list, "sword"), 1u) << "the held sword is back while its own is turned off";
  own.getComponent<MeshRenderer>()->setEnabled(true);
  build();
  EXPECT_EQ(count(list, "sword"), 1u);
  own.getComponent<MeshRenderer>()->mesh = "axe";  // its own object now shows another weapon
  build();
  EXPECT_EQ(count(list, "sword"), 1u);
  EXPECT_EQ(count(list, "axe"), 1u);
}

// Far soldiers are drawn whole, in one instance each; near ones in posed parts.
TEST_F(SceneDrawerTest, FarSoldiersAreDrawnWhole) {
  addSoldiers(3);
  engine.roots().back()->transform().setPosition({0, 0, SceneDrawer::kFarSoldierDistance + 5});
  build();
  EXPECT_EQ(count(list, "soldier_far"), 1u);
  EXPECT_EQ(count(list, "soldier_body"), 2u);
  EXPECT_EQ(list.soldiers, 3);
  EXPECT_EQ(list.shadows.size(), 3u);
}

TEST_F(SceneDrawerTest, InactiveObjectsAndDisabledRenderersAreNotDrawn) {
  GameObject& shown = engine.createObject("Coin");
  shown.addComponent<MeshRenderer>().mesh = "coin";
  GameObject& hidden = engine.createObject("Hidden");
  hidden.addComponent<MeshRenderer>().mesh = "coin";
  hidden.setActive(false);
  GameObject& off = engine.createObject("Off");
  MeshRenderer& r = off.addComponent<MeshRenderer>();
  r.mesh = "coin";
  r.setEnabled(false);
  build();
  EXPECT_EQ(count(list, "coin"), 1u);
}

// The drawer keeps the scene's drawables between builds: what joins, leaves, turns off, moves
// under another parent or behind an inactive one shows in the very next build.
TEST_F(SceneDrawerTest, TheDrawnSceneFollowsChangesBetweenBuilds) {
  GameObject& group = engine.createObject("Group");
  GameObject& inner = engine.createObject("Inner", &group.transform());
  inner.addComponent<MeshRenderer>().mesh = "coin";
  engine.createObject("Deeper", &inner.transform()).addComponent<MeshRenderer>().mesh = "coin";
  GameObject& after = engine.createObject("After");  // past the group's subtree in scene order
  after.addComponent<MeshRenderer>().mesh = "coin";
  build();
  EXPECT_EQ(count(list, "coin"), 3u);
  group.setActive(false);
  build();
  EXPECT_EQ(count(list, "coin"), 1u) << "an inactive object hides its subtree, not what follows it";
  group.setActive(true);
  GameObject& late = engine.createObject("Late", &inner.transform());
  late.addComponent<MeshRenderer>().mesh = "coin";
  build();
  EXPECT_EQ(count(list, "coin"), 4u) << "a renderer added after a build";
  GameObject& hidden = engine.createObject("Hidden");
  hidden.setActive(false);
  after.transform().setParent(&hidden.transform());
  build();
  EXPECT_EQ(count(list, "coin"), 3u) << "moved under an inactive object";
  engine.destroy(late);
  build();
  EXPECT_EQ(count(list, "coin"), 2u) << "a destroyed object";
  inner.getComponent<MeshRenderer>()->setEnabled(false);
  build();
  EXPECT_EQ(count(list, "coin"), 1u) << "a renderer turned off";
  build();
  EXPECT_EQ(count(list, "coin"), 1u) << "a build with nothing changed";
  group.setActive(false);
  group.setActive(true);  // off and on again between two builds
  build();
  EXPECT_EQ(count(list, "coin"), 1u);
  inner.setActive(false);
  build();
  build();
  EXPECT_EQ(count(list, "coin"), 0u) << "its child hidden with it";
  inner.setActive(true);
  build();
  EXPECT_EQ(count(list, "coin"), 1u) << "back after builds that changed nothing";
  inner.getComponent<MeshRenderer>()->setEnabled(true);
  build();
  EXPECT_EQ(count(list, "coin"), 2u);
  inner.getComponent<MeshRenderer>()->mesh = "box";
  build();
  EXPECT_EQ(count(list, "coin"), 1u) << "a renderer given another mesh";
  EXPECT_EQ(count(list, "box"), 1u);
}

// What an effect emits shows up, even when its object leaves play in the same frame (a dying
// soldier's burst), and the particles are gone after their lifetime.
TEST_F(SceneDrawerTest, ParticlesFollowWhatEffectsEmit) {
  GameObject& a = engine.createObject("Burst");
  ParticleEffect& fx = a.addComponent<ParticleEffect>();
  ASSERT_TRUE(fx.setPreset("burst"));
  fx.params.lifetime = 0.5f;
  GameObject& b = engine.createObject("Dying");
  ParticleEffect& dying = b.addComponent<ParticleEffect>();
  build();
  EXPECT_TRUE(list.particles.empty());
  fx.emit(7);
  dying.emit(5);
  b.setActive(false);
  drawer.build(engine, 540, 960, 1.0f / 60.0f, list);
  EXPECT_EQ(list.particles.size(), 12u);
  drawer.build(engine, 540, 960, 1.0f / 60.0f, list);
  EXPECT_EQ(list.particles.size(), 12u) << "particles spawn once per emission";
  for (int i = 0; i < 70; ++i) drawer.build(engine, 540, 960, 1.0f / 60.0f, list);
  EXPECT_TRUE(list.particles.empty());
  // One that joins the scene later, under an inactive object (a pooled soldier's), is seen too.
  GameObject& pool = engine.createObject("Pool");
  pool.setActive(false);
  ParticleEffect& late = engine.createObject("Late", &pool.transform()).addComponent<ParticleEffect>();
  drawer.build(engine, 540, 960, 1.0f / 60.0f, list);
  late.emit(3);
  drawer.build(engine, 540, 960, 1.0f / 60.0f, list);
  EXPECT_EQ(list.particles.size(), 3u);
}

// A wall strike's effect shakes the drawn view for a moment and the game's camera not at all;
// a hit's spark starts with one bright flash that is gone within a tenth of a second.
TEST_F(SceneDrawerTest, AStrikeShakesTheDrawnViewAndAHitFlashes) {
  GameObject& wall = engine.createObject("WallHit");
  ParticleEffect& strike = wall.addComponent<ParticleEffect>();
  ASSERT_TRUE(strike.setPreset("burst"));
  strike.params.shake = 0.45f;
  strike.params.lifetime = 0.5f;
  GameObject& hit = engine.createObject("Hit");
  ParticleEffect& spark = hit.addComponent<ParticleEffect>();
  ASSERT_TRUE(spark.setPreset("spark"));
  spark.params.lifetime = 0.5f;
  build();
  const Mat4 still = list.view.viewProjection;
  const Vector3 camera = Camera::main()->transform().position();
  strike.emit(3);
  float moved = 0;
  for (int i = 0; i < 6; ++i) {
    drawer.build(engine, 540, 960, 1.0f / 60.0f, list);
    moved = std::max(moved, (list.view.cameraPosition - camera).magnitude());
  }
  EXPECT_GT(moved, 0.05f);
  EXPECT_EQ(Camera::main()->transform().position(), camera);
  for (int i = 0; i < 30; ++i) drawer.build(engine, 540, 960, 1.0f / 60.0f, list);
  for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(list.view.viewProjection.m[k], still.m[k]) << k;

  auto flashes = [&] {
    size_t n = 0;
    for (const auto& p : list.particles) n += p.color[2] > 0.7f;  // the flash is near white, the sparks red
    return n;
  };
  for (int i = 0; i < 70; ++i) drawer.build(engine, 540, 960, 1.0f / 60.0f, list);  // the burst's gone
  spark.params.color = {1, 0.2f, 0.1f, 1};
  spark.emit(4);
  drawer.build(engine, 540, 960, 1.0f / 60.0f, list);
  EXPECT_EQ(list.particles.size(), 5u);
  EXPECT_EQ(flashes(), 1u);
  for (int i = 0; i < 6; ++i) drawer.build(engine, 540, 960, 1.0f / 60.0f, list);
  EXPECT_EQ(flashes(), 0u);
  EXPECT_EQ(list.particles.size(), 4u);
}

// Interface text keeps its proportions: scaled by the shorter screen side in either orientation,
// and always on the screen.
TEST_F(SceneDrawerTest, InterfaceScalesToPortraitAndLandscape) {
  GameObject& canvas = engine.createObject("Canvas");
  canvas.addComponent<Canvas>();
  GameObject& label = engine.createObject("Label", &canvas.transform());
  UIRect& rect = label.addComponent<UIRect>();
  rect.anchorMin = {0, 0, 0};
  rect.anchorMax = {1, 1, 0};
  rect.offsetMin = rect.offsetMax = {0, 0, 0};
  label.addComponent<UIText>().text = "Level 1";
  auto textHeight = [&](float w, float h) {
    build(w, h);
    float lo = 1e9f, hi = -1e9f;
    for (const OverlayVertex& v : list.screen) {
      EXPECT_GE(v.x, 0);
      EXPECT_LE(v.x, w);
      lo = std::min(lo, v.y);
      hi = std::max(hi, v.y);
    }
    return hi - lo;
  };
  const float portrait = textHeight(540, 960), landscape = textHeight(1280, 720);
  ASSERT_GT(portrait, 0);
  EXPECT_NEAR(landscape / portrait, 720.0f / 540.0f, 0.02f);
  EXPECT_TRUE(list.world.empty());
}

TEST_F(SceneDrawerTest, JoystickShowsOnlyUnderAFinger) {
  engine.createObject("JoystickCanvas").addComponent<Joystick>();
  build();
  EXPECT_TRUE(list.screen.empty());
  engine.service<Input>().setPointer(true, 200, 300);
  build();
  ASSERT_FALSE(list.screen.empty());
  EXPECT_NEAR(list.screen.front().x, 200, 1e-3f);  // the base is centred where the finger went down
  EXPECT_NEAR(list.screen.front().y, 300, 1e-3f);
  engine.service<Input>().setPointer(false, 200, 300);
  build();
  EXPECT_TRUE(list.screen.empty());
}

// Interface elements outside a canvas stand in the world (gate labels), facing the camera.
// The world's labels (a gate's text outside any canvas, an army's count) are drawn flat on the
// screen where their objects are, the nearer one larger.
TEST_F(SceneDrawerTest, LabelsOutsideACanvasAreDrawnWhereTheirObjectsAre) {
  GameObject& gate = engine.createObject("Gate");
  gate.transform().setPosition({-4, 2, 20});
  gate.addComponent<UIText>().text = "+10";
  GameObject& army = engine.createObject("Count");
  army.transform().setPosition({3, 8, 0});
  army.addComponent<TextLabel>().text = "37";
  build();
  EXPECT_FALSE(list.screen.empty());
  ASSERT_EQ(drawer.labels().size(), 2u);
  for (const ScreenLabel& l : drawer.labels()) {
    EXPECT_TRUE(l.visible) << l.text;
    // Centred on the object's projection: the camera looks down +z from above the origin.
    const bool isGate = l.text == "+10";
    EXPECT_EQ(l.box.x + l.box.width * 0.5f < 270, isGate) << l.text;
    EXPECT_NEAR(l.box.x + l.box.width * 0.5f, l.x, 0.5f) << l.text;
  }
  const ScreenLabel& first = drawer.labels()[0];
  const ScreenLabel& second = drawer.labels()[1];
  const ScreenLabel& count = first.text == "37" ? first : second;
  const ScreenLabel& sign = first.text == "37" ? second : first;
  EXPECT_TRUE(count.badge);
  EXPECT_FALSE(sign.badge);
  EXPECT_GT(count.height, 2 * sign.height);  // 1 unit tall at 10 against 0.48 at 21
}

// A lengthened track segment is laid as whole segments end to end, not one stretched model; a
// box keeps its stretch.
TEST_F(SceneDrawerTest, LongTrackRepeatsTheSegment) {
  GameObject& track = engine.createObject("Track");
  track.transform().setPosition({0, 0, 100});
  track.transform().setLocalScale({1.3f, 1, 5});
  track.addComponent<MeshRenderer>().mesh = "track";
  GameObject& slab = engine.createObject("Slab");
  slab.transform().setLocalScale({26, 1, 100});
  slab.addComponent<MeshRenderer>().mesh = "box";
  build();
  const auto& pieces = list.byModel[static_cast<size_t>(modelIndex("track"))];
  ASSERT_EQ(pieces.size(), 5u);
  for (size_t k = 0; k < pieces.size(); ++k) {
    const float* m = pieces[k].model;
    EXPECT_NEAR(m[14], 60.0f + 20.0f * static_cast<float>(k), 1e-3f) << "piece " << k;  // centres 20 apart from z 60
    EXPECT_NEAR(m[10], 1.0f, 1e-5f) << "each piece keeps the segment's own length";
    EXPECT_NEAR(m[0], 1.3f, 1e-5f) << "the width still follows the object";
  }
  ASSERT_EQ(count(list, "box"), 1u);
  EXPECT_NEAR(list.byModel[static_cast<size_t>(modelIndex("box"))][0].model[10], 100.0f, 1e-3f);
}

TEST(Font, MissingFileIsAnErrorNotACrash) {
  font::Font font;
  std::string error;
  EXPECT_FALSE(font.load("/nonexistent/font.ttf", error));
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
  EXPECT_FALSE(font.loaded());
  int glyphs = 0;
  font.layout("abc", [&](const font::GlyphQuad&) { ++glyphs; });
  EXPECT_EQ(glyphs, 0);
}

}  // namespace
}  // namespace platform::gl

namespace platform::gl {
namespace {

// A see-through material (a gate's panel) is drawn after the solid scene, so what is behind it
// shows; a solid one stays with the solid batches.
TEST_F(SceneDrawerTest, SeeThroughMaterialsAreDrawnAfterTheSolidScene) {
  auto material = std::make_shared<Material>();
  material->color = {0.2f, 0.5f, 0.8f, 0.65f};
  GameObject& panel = engine.createObject("Panel");
  panel.transform().setPosition({0, 2, 20});
  MeshRenderer& r = panel.addComponent<MeshRenderer>();
  r.mesh = "box";
  r.material = material;
  build();
  const size_t box = static_cast<size_t>(modelIndex("box"));
  EXPECT_TRUE(list.byModel[box].empty());
  ASSERT_EQ(list.translucentByModel[box].size(), 1u);
  EXPECT_FLOAT_EQ(list.translucentByModel[box][0].color[3], 0.65f);
}

// A gate panel is solid until soldiers reach it, see-through while they run through it, and
// solid again once they have gone on; a panel that does not ask for this keeps its material.
TEST_F(SceneDrawerTest, APassedPanelIsSeeThroughOnlyWhileSoldiersAreAtIt) {
  auto material = std::make_shared<Material>();
  material->color = {0.2f, 0.5f, 0.8f, 0.65f};
  GameObject& panel = engine.createObject("Gate");
  panel.transform().setPosition({0, 2, 20});
  panel.transform().setLocalScale({11, 4, 0.3f});
  MeshRenderer& r = panel.addComponent<MeshRenderer>();
  r.mesh = "box";
  r.material = material;
  r.seeThroughWhilePassed = true;
  addSoldiers(1);
  GameObject& soldier = *engine.roots().back();
  const size_t box = static_cast<size_t>(modelIndex("box"));
  struct Case {
    float z;
    bool seeThrough;
    float alpha;
  };
  for (const Case& c : {Case{0, false, 1.0f}, Case{16, false, 1.0f}, Case{19.7f, true, 0.65f},
                        Case{20, true, 0.65f}, Case{21, true, 0.65f}, Case{30, false, 1.0f}}) {
    soldier.transform().setPosition({3, 0, c.z});
    build();
    const auto& drawn = c.seeThrough ? list.translucentByModel[box] : list.byModel[box];
    ASSERT_EQ(drawn.size(), 1u) << "soldier at z " << c.z;
    EXPECT_NEAR(drawn[0].color[3], c.alpha, 1e-4f) << "soldier at z " << c.z;
  }
  // Between near and solid the panel fades; a soldier beside the gate (x) counts as much as one
  // in front of it.
  soldier.transform().setPosition({5.5f + SceneDrawer::kPassNear + 1.25f, 0, 20});
  build();
  ASSERT_EQ(list.translucentByModel[box].size(), 1u);
  EXPECT_NEAR(list.translucentByModel[box][0].color[3], 0.65f + 0.35f * 0.5f, 1e-3f);
  r.seeThroughWhilePassed = false;
  soldier.transform().setPosition({3, 0, 0});
  build();
  ASSERT_EQ(list.translucentByModel[box].size(), 1u);
}

// A mesh that does not turn with its object (a turning trap's frame) keeps its parent's rotation
// while following the object's place; one that turns with it shows the turn.
TEST_F(SceneDrawerTest, AStillMeshKeepsItsPlaceButNotItsObjectsTurn) {
  GameObject& base = engine.createObject("Base");
  base.transform().setPosition({4, 10, 30});
  base.transform().setEulerAngles({0, 90, 0});
  GameObject& pendulum = engine.createObject("Pendulum");
  pendulum.transform().setParent(&base.transform(), false);
  pendulum.transform().setLocalPosition({0, 0, 2});
  pendulum.transform().setLocalEulerAngles({0, 0, 35});
  MeshRenderer& frame = pendulum.addComponent<MeshRenderer>();
  frame.mesh = "axeFrame";
  frame.turnsWithObject = false;
  MeshRenderer& blade = pendulum.addComponent<MeshRenderer>();
  blade.mesh = "axeHead";
  build();
  const auto& frames = list.byModel[static_cast<size_t>(modelIndex("axeFrame"))];
  const auto& blades = list.byModel[static_cast<size_t>(modelIndex("axeHead"))];
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(blades.size(), 1u);
  const Mat4 still = Mat4::trs(pendulum.transform().position(), base.transform().rotation(), {1, 1, 1});
  const Mat4 turned = Mat4::trs(pendulum.transform().position(), pendulum.transform().rotation(), {1, 1, 1});
  for (int k = 0; k < 16; ++k) {
    EXPECT_NEAR(frames[0].model[k], still.m[k], 1e-4f) << k;
    EXPECT_NEAR(blades[0].model[k], turned.m[k], 1e-4f) << k;
  }
  // A root that does not turn its mesh draws it upright in the world.
  pendulum.transform().setParent(nullptr, true);
  build();
  const Mat4 upright = Mat4::trs(pendulum.transform().position(), Quaternion::identity(), {1, 1, 1});
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(frames[0].model[k], upright.m[k], 1e-4f) << k;
}

// Soldiers standing on one another (a fight's knot) are drawn apart; where the game keeps them
// does not change.
TEST_F(SceneDrawerTest, SoldiersOnOneSpotAreDrawnApartWithoutMoving) {
  addSoldiers(1);
  addSoldiers(1);  // both at the origin
  build();
  const auto& bodies = list.byModel[static_cast<size_t>(modelIndex("soldier_body"))];
  ASSERT_EQ(bodies.size(), 2u);
  const float apart = std::fabs(bodies[0].model[12] - bodies[1].model[12]);
  EXPECT_NEAR(apart, 2 * SceneDrawer::kMaxSoldierShift, 1e-3f);
  for (GameObject* r : engine.roots()) {
    if (r->getComponent<SkinnedMeshRenderer>()) {
      EXPECT_EQ(r->transform().position(), Vector3(0, 0, 0));
    }
  }
}

// A drawn offset moves the soldier's figure, its shadow and the weapon object it holds, and
// nothing of the game: a formation drawn closer than it stands.
TEST_F(SceneDrawerTest, ADrawnOffsetMovesTheSoldierAndWhatItHolds) {
  addSoldiers(2);  // the second holds a sword, at (1, 0, 0)
  GameObject& swordsman = *engine.roots().back();
  GameObject& own = engine.createObject("Sword", &swordsman.transform());
  own.transform().setLocalPosition({0.35f, 1.1f, 0.25f});
  own.addComponent<MeshRenderer>().mesh = "sword";
  const Vector3 offset{-3, 0, 4};
  setDrawnOffset(swordsman, offset);
  build();
  const auto& bodies = list.byModel[static_cast<size_t>(modelIndex("soldier_body"))];
  const auto& swords = list.byModel[static_cast<size_t>(modelIndex("sword"))];
  ASSERT_EQ(bodies.size(), 2u);
  ASSERT_EQ(swords.size(), 1u);
  ASSERT_EQ(list.shadows.size(), 2u);
  const Vector3 sword = own.transform().position() + offset;
  EXPECT_NEAR(swords[0].model[12], sword.x, 1e-4f);
  EXPECT_NEAR(swords[0].model[13], sword.y, 1e-4f);
  EXPECT_NEAR(swords[0].model[14], sword.z, 1e-4f);
  EXPECT_NEAR(list.shadows[1].model[12], 1 + offset.x, 1e-4f);
  EXPECT_NEAR(list.shadows[1].model[14], offset.z, 1e-4f);
  EXPECT_NEAR(list.shadows[0].model[12], 0, 1e-4f);  // the other is drawn where it stands
  EXPECT_EQ(swordsman.transform().position(), Vector3(1, 0, 0));
}

}  // namespace
}  // namespace platform::gl
