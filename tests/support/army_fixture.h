// Armies built in code for unit tests: a soldier template like the levels' one, armies made from
// it, and the frame stepping the tests share. Header-only, used by the crowd and units tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "crowd/crowd_positioner.h"
#include "crowd/target_movement.h"
#include "game/register_types.h"
#include "platform/animation.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "units/flock_base.h"
#include "units/soldier.h"

namespace army_test {

using crowd::CrowdPositioner;
using crowd::TargetMovement;
using feature_gate::WEAPON;
using platform::GameObject;
using platform::Vector3;
using units::FlockBase;
using units::Soldier;

inline constexpr float kDt = 1.0f / 60.0f;

// Each call makes a new material, even for a name used before. To check which material a soldier
// wears, compare with the fixture's own members and not with a second call.
inline platform::MaterialRef material(const std::string& name) {
  auto m = std::make_shared<platform::Material>();
  m->name = name;
  return m;
}

// The test framework builds a new fixture for each test, so every test has its own engine and
// materials. References returned by soldierTemplate, army and ground are of no use beyond that
// test.
class ArmyFixture : public ::testing::Test {
 protected:
  // Runs before each test, so registerAllTypes is called many times in one process.
  void SetUp() override { game::registerAllTypes(); }

  // A soldier template: FlockBase and Soldier, a body, an arrow, one model per weapon, five
  // life materials and the three weapon cloths.
  GameObject& soldierTemplate(const std::string& tag = "Player", const std::string& name = "Soldier") {
    // The soldier is put together detached and becomes a template only at the end, when its
    // children, materials and weapon lists are in place.
    GameObject& root = engine.createDetached(name);
    root.setTag(tag);
    auto& soldier = root.addComponent<Soldier>();
    auto& flock = root.addComponent<FlockBase>();
    auto& body = root.addComponent<platform::RigidBody>();
    body.useGravity = false;
    auto& collider = root.addComponent<platform::Collider>();
    collider.shape = platform::ColliderShape::capsule;
    // With a height of 2 the capsule reaches from y 0 to y 2, so the soldier's origin lies at its
    // feet.
    collider.center = Vector3(0, 1, 0);
    collider.radius = 0.3f;
    collider.height = 2.0f;
    auto& animator = root.addComponent<platform::Animator>();
    animator.controller = platform::findAnimatorController("soldier");
    auto& mesh = root.addComponent<platform::SkinnedMeshRenderer>();
    mesh.material = material("body");

    GameObject& arrow = engine.createDetached("Arrow");
    arrow.transform().setParent(&root.transform(), false);
    flock.arrow = &arrow.transform();
    flock.meshRenderer = &mesh;
    // These are the fixture's own materials, so a test can tell a soldier's look by comparing with
    // lifeMaterials or the cloth members.
    flock.lifeMaterials = lifeMaterials;
    flock.shieldCloth = shieldCloth;
    flock.arrowCloth = arrowCloth;
    flock.swordCloth = swordCloth;
    flock.weaponAnimatorOverrides = {platform::findAnimatorOverride("axe"), platform::findAnimatorOverride("bow"),
                                     platform::findAnimatorOverride("fist"), platform::findAnimatorOverride("shield"),
                                     platform::findAnimatorOverride("sword")};
    // Adds one inactive model to the given list, so a new soldier shows no weapon until something
    // switches a model on. The fist has an animator override above but no model here.
    auto model = [&](const char* n, std::vector<platform::Ref<GameObject>>& list) {
      GameObject& m = engine.createDetached(n);
      m.transform().setParent(&root.transform(), false);
      m.setActive(false);
      list.push_back(&m);
    };
    model("Axe", soldier.AxeGOs);
    model("Bow", soldier.BowGOs);
    model("Shield", soldier.ShieldGOs);
    model("Sword", soldier.SwordGOs);
    engine.makeTemplate(root);
    return root;
  }

  // What army() builds from. The defaults give ten living soldiers in a pool of 127, bare-fisted,
  // with a label and without a leader, so a test names only what it wants different.
  struct ArmySettings {
    int pool = 127;
    int aliveStart = 10;
    WEAPON weapon = WEAPON::FIST;
    Vector3 position{};
    bool leader = false;  // a TargetMovement with a joystick and a hint
    bool label = true;
    std::string name = "TargetPlayerFlock";
    std::string soldierTag = "Player";
  };

  // An army in the scene, made from a fresh soldier template.
  CrowdPositioner& army(const ArmySettings& s) {
    // Each army gets a template of its own, which lets two armies in one scene differ in tag. With
    // the default name the template is called TargetPlayerFlockSoldier.
    GameObject& prefab = soldierTemplate(s.soldierTag, s.name + "Soldier");
    // Stays detached until addToScene at the end, so the components enter the scene with their
    // prefab, pool size, weapon and references already set.
    GameObject& root = engine.createDetached(s.name);
    root.transform().setPosition(s.position);
    auto& cp = root.addComponent<CrowdPositioner>();
    cp.childrenPrefab = &prefab;
    cp.maxPositions = s.pool;
    cp.aliveStart = s.aliveStart;
    cp.InitialWeapon = s.weapon;
    if (s.label) {
      GameObject& canvas = engine.createDetached("Label");
      canvas.transform().setParent(&root.transform(), false);
      canvas.transform().setLocalPosition(Vector3(0, 3, 0));
      // Both references lead to the same label object: one to its text, the other to its
      // transform.
      cp.numberText = &canvas.addComponent<platform::TextLabel>();
      cp.canvasText = &canvas.transform();
    }
    if (s.leader) {
      root.setTag("FlockPoint");
      auto& tm = root.addComponent<TargetMovement>();
      GameObject& stick = engine.createDetached("JoystickCanvas");
      stick.transform().setParent(&root.transform(), false);
      tm.Joystick = &stick.addComponent<platform::Joystick>();
      // Unlike the joystick, the hint is no child of the army's root. It would not come along with
      // the root and so is added to the scene by itself.
      GameObject& hint = engine.createDetached("DragToMove");
      tm.dragToMove = &hint;
      engine.addToScene(hint);
    }
    engine.addToScene(root);
    return cp;
  }

  // A static slab whose top lies at `top`, under everything within `halfWidth` of the origin.
  GameObject& ground(float top = -0.1f, float halfWidth = 50.0f) {
    GameObject& slab = engine.createObject("Track");
    auto& c = slab.addComponent<platform::Collider>();
    c.size = Vector3(2 * halfWidth, 1, 2000);
    // The slab is 1 thick, so its centre lies half a unit below the top: the default top of -0.1
    // puts the centre at -0.6 and the underside at -1.1.
    slab.transform().setPosition(Vector3(0, top - 0.5f, 0));
    return slab;
  }

  void frames(int n, float dt = kDt) {
    for (int i = 0; i < n; ++i) engine.step(dt);
  }

  // Gives slot numbers in rising order, judged by each child's own active flag, whatever the state
  // of its parents. The list is empty when no child is active.
  static std::vector<int> activeSlots(const CrowdPositioner& cp) {
    std::vector<int> slots;
    for (size_t k = 0; k < cp.children.size(); ++k)
      if (cp.children[k]->activeSelf()) slots.push_back(static_cast<int>(k));
    return slots;
  }
  // Here and in flockAt, k must be a slot that exists, as activeSlots returns it.
  static Soldier& soldierAt(const CrowdPositioner& cp, int k) {
    return *cp.children[static_cast<size_t>(k)]->getComponent<Soldier>();
  }
  static FlockBase& flockAt(const CrowdPositioner& cp, int k) { return *cp.flock[static_cast<size_t>(k)]; }

  platform::Engine engine;
  std::vector<platform::MaterialRef> lifeMaterials{material("life0"), material("life1"), material("life2"),
                                                   material("life3"), material("life4")};
  platform::MaterialRef shieldCloth = material("shieldCloth");
  platform::MaterialRef arrowCloth = material("arrowCloth");
  platform::MaterialRef swordCloth = material("swordCloth");
};

}  // namespace army_test
