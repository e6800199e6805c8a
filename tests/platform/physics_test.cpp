// The collision layer: events, pushes and ray queries on scenes built in code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/builtin_types.h"
#include "platform/physics.h"
#include "platform/physics_broadphase.h"
#include "platform/physics_shapes.h"
#include "platform/registry.h"

using namespace platform;

namespace {

// Tests the collision layer from whole scenes down to its parts. The fixture builds objects
// carrying a Contacts receiver, a Collider and perhaps a RigidBody, steps the engine, and compares
// the reports that Contacts appended to this shared log with the expected ones, order included.
// Positions, velocities and ray hits are checked against numbers worked out from the shapes. The
// last tests call the shape contacts and the broad phase directly, without an engine. SetUp
// empties the log before each test, and tests that run several cases clear it between them.
std::vector<std::string> g_events;

// Logs "receiver<-other" for trigger entries and "receiver*other" for collision starts, and runs
// an optional reaction (to destroy or deactivate things from inside a report).
class Contacts : public Component {
  PHALANX_COMPONENT(Contacts)
 public:
  // Runs after the report has been logged, so the entry stands even when the reaction removes the
  // other object.
  std::function<void(Collider&)> react;
  void onTriggerEntry(Collider& other) override {
    g_events.push_back(name() + "<-" + other.name());
    if (react) react(other);
  }
  void onCollisionStart(Collider& other) override {
    g_events.push_back(name() + "*" + other.name());
    if (react) react(other);
  }
};

// What make() attaches: none adds no RigidBody at all, while frozen is a non-kinematic body with
// every constraint set.
enum class Body { none, kinematic, dynamic, frozen };

class PhysicsTest : public ::testing::Test {
 protected:
  // The registry outlives a single fixture, so the static flag lets Contacts be added once per
  // process, while registerPhysicsTypes runs before each test and has to bear being repeated.
  // Gravity starts at zero so that bodies stay where they are put unless a test asks for falling.
  void SetUp() override {
    detail::registerPhysicsTypes();
    static bool registered = false;
    if (!registered) {
      registered = true;
      registry().add<Contacts>("Contacts");
    }
    g_events.clear();
    world().gravity = Vector3::zero();
  }

  PhysicsWorld& world() { return engine.service<PhysicsWorld>(); }
  // Each step is a sixtieth of a second, so frames(60) is one second of simulated time.
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine.step(1.0f / 60);
  }

  // The position is a world position even when a parent is given, because it is set after the
  // object is attached. Height 2 and radius 0.5 are set for every shape; a box uses its size
  // instead, which stays at the default unit cube unless the caller changes it before the next
  // step.
  GameObject& make(const std::string& name, Vector3 pos, ColliderShape shape, bool trigger = false,
                   Body body = Body::none, Transform* parent = nullptr) {
    GameObject& go = engine.createObject(name, parent);
    go.transform().setPosition(pos);
    go.addComponent<Contacts>();
    Collider& c = go.addComponent<Collider>();
    c.shape = shape;
    c.isTrigger = trigger;
    c.height = 2.0f;
    c.radius = 0.5f;
    if (body != Body::none) {
      RigidBody& b = go.addComponent<RigidBody>();
      b.isKinematic = body == Body::kinematic;
      b.constraints = body == Body::frozen ? RigidBodyConstraints::freezeAll : RigidBodyConstraints::none;
    }
    return go;
  }
  GameObject& soldier(const std::string& name, Vector3 pos) {
    return make(name, pos, ColliderShape::capsule, false, Body::dynamic);
  }
  GameObject& triggerBox(const std::string& name, Vector3 pos, Vector3 size = {2, 2, 2}) {
    GameObject& go = make(name, pos, ColliderShape::box, true);
    go.getComponent<Collider>()->size = size;
    return go;
  }

  // GoogleTest builds a new fixture for each test, so each starts with an empty scene.
  Engine engine;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(PhysicsTest, TriggerEntryOncePerBeginningOverlapForBothSidesAndAgainAfterReturning) {
  // The gate reaches 1 unit from its centre on each axis, so the soldier at z = -5 with radius 0.5
  // is well clear.
  triggerBox("Gate", {0, 0, 0});
  GameObject& s = soldier("Soldier", {0, 0, -5});
  frames(3);
  EXPECT_TRUE(g_events.empty());

  s.transform().setPosition({0, 0, 0.5f});
  frames();
  // Gate started first, so its side of the pair is reported first.
  EXPECT_EQ(g_events, (Log{"Gate<-Soldier", "Soldier<-Gate"}));
  frames(10);
  EXPECT_EQ(g_events.size(), 2u) << "staying inside is not a new entry";

  s.transform().setPosition({0, 0, 5});
  // The step while apart is what ends the overlap. Moving out and back before a single step would
  // leave nothing for the world to notice.
  frames();
  s.transform().setPosition({0, 0, 0});
  frames();
  EXPECT_EQ(g_events, (Log{"Gate<-Soldier", "Soldier<-Gate", "Gate<-Soldier", "Soldier<-Gate"}));
}

TEST_F(PhysicsTest, PairsReportOnlyWithARigidBodyOnOneSide) {
  struct Case {
    Body a, b;
    bool trigger;
    // A reporting pair gives two entries, one for each side. The last row shows that two frozen
    // bodies still report although neither can move.
    size_t events;
  } cases[] = {
      {Body::none, Body::none, true, 0},      {Body::none, Body::none, false, 0},
      {Body::kinematic, Body::none, true, 2}, {Body::dynamic, Body::none, true, 2},
      {Body::kinematic, Body::none, false, 2}, {Body::frozen, Body::frozen, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bodies " << int(c.a) << "/" << int(c.b) << " trigger " << c.trigger);
    g_events.clear();
    GameObject& a = make("A", {0, 0, 0}, ColliderShape::sphere, c.trigger, c.a);
    GameObject& b = make("B", {0.5f, 0, 0}, ColliderShape::box, false, c.b);
    // The second frame would reveal a pair reported again while it is still touching.
    frames(2);
    EXPECT_EQ(g_events.size(), c.events);
    engine.destroy(a);
    engine.destroy(b);
    // destroy() is carried out by the step, so this frame clears A and B away before the next case
    // makes its own.
    frames();
  }
}

TEST_F(PhysicsTest, FallingBodyStartsOneCollisionAndComesToRestOnTheFloor) {
  world().gravity = {0, -9.81f, 0};
  GameObject& floor = make("Floor", {0, -0.5f, 0}, ColliderShape::box);
  // One unit thick and centred at -0.5, the floor has its top at y = 0, so a ball of radius 0.5
  // rests at y = 0.5. It has 1.5 units to fall, which takes about 0.55 of the 2 seconds simulated.
  floor.getComponent<Collider>()->size = {20, 1, 20};
  GameObject& ball = make("Ball", {0, 2, 0}, ColliderShape::sphere, false, Body::dynamic);
  frames(120);
  EXPECT_EQ(g_events, (Log{"Floor*Ball", "Ball*Floor"})) << "resting contact is one collision, not one per frame";
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.01f);
  // One step of gravity adds 9.81 / 60, about 0.16, so the tolerance of 0.2 leaves room for the
  // speed gained in a single frame.
  EXPECT_NEAR(ball.getComponent<RigidBody>()->velocity.y, 0.0f, 0.2f) << "the floor takes the falling speed away";
}

TEST_F(PhysicsTest, DynamicBodyIsPushedOutOfAStaticBoxButAFrozenOneIsNot) {
  GameObject& wall = make("Wall", {0, 0, 0}, ColliderShape::box);
  wall.getComponent<Collider>()->size = {2, 4, 2};
  // The wall's face is at x = 1 and the sphere reaches in to 0.7, an overlap of 0.3. Moving out by
  // that much puts the centre at 1 + 0.5 = 1.5.
  GameObject& pushed = make("Pushed", {1.2f, 0, 0}, ColliderShape::sphere, false, Body::dynamic);
  GameObject& frozen = make("Frozen", {-1.2f, 0, 0}, ColliderShape::sphere, false, Body::frozen);
  GameObject& kinematic = make("Kinematic", {0, 0, 1.2f}, ColliderShape::sphere, false, Body::kinematic);
  frames();
  EXPECT_NEAR(pushed.transform().position().x, 1.5f, 1e-4f) << "out along the nearest face";
  EXPECT_EQ(frozen.transform().position(), Vector3(-1.2f, 0, 0));
  EXPECT_EQ(kinematic.transform().position(), Vector3(0, 0, 1.2f));
  // All three touch the wall, so each pair starts a collision.
  EXPECT_EQ(g_events.size(), 6u);
}

TEST_F(PhysicsTest, OverlappingDynamicCapsulesShareThePushAndFrozenOnesHoldStill) {
  GameObject& a = soldier("A", {0, 0, 0});
  // The radii add up to 1.0 and the centres are 0.6 apart, so the overlap is 0.4. Two movable
  // bodies take 0.2 each, ending at -0.2 and 0.8. Beside the frozen F, C takes the whole 0.4 and
  // ends at 11.0.
  GameObject& b = soldier("B", {0.6f, 0, 0});
  GameObject& frozen = make("F", {10, 0, 0}, ColliderShape::capsule, false, Body::frozen);
  GameObject& c = soldier("C", {10.6f, 0, 0});
  frames();
  EXPECT_NEAR(a.transform().position().x, -0.2f, 1e-4f);
  EXPECT_NEAR(b.transform().position().x, 0.8f, 1e-4f);
  EXPECT_EQ(frozen.transform().position(), Vector3(10, 0, 0));
  EXPECT_NEAR(c.transform().position().x, 11.0f, 1e-4f);
  EXPECT_EQ(g_events, (Log{"A*B", "B*A", "F*C", "C*F"}));
}

TEST_F(PhysicsTest, PushesKeepTheGridsOrderHoweverManyCollidersAreHeard) {
  // A pressed crowd of dynamic spheres over a floor: each push changes the next, so their order
  // shows in the end positions. The same crowd again beside many far-off heard triggers (which
  // change neither the crowd's cells nor their order) must end exactly where the first did.
  auto crowd = [&](bool farTriggers) {
    g_events.clear();
    // Each crowd gets its own engine, so the second run inherits no colliders or ordering from the
    // first.
    Engine local;
    PhysicsWorld& w = local.service<PhysicsWorld>();
    w.gravity = Vector3::zero();
    auto add = [&](const std::string& name, Vector3 pos, ColliderShape shape, bool trigger, Vector3 size, bool dynamic) {
      GameObject& go = local.createObject(name);
      go.transform().setPosition(pos);
      go.addComponent<Contacts>();
      Collider& c = go.addComponent<Collider>();
      c.shape = shape;
      c.isTrigger = trigger;
      c.size = size;
      c.radius = 0.5f;
      if (dynamic) go.addComponent<RigidBody>();
      return &go;
    };
    // The floor's top is at y = -0.4 and the spheres reach down to -0.5, so each starts 0.1 deep
    // and has to be pushed upwards.
    add("Floor", {0, -0.9f, 0}, ColliderShape::box, false, {40, 1, 40}, false);
    // The same seed in both runs gives the same starting positions, which the exact comparison at
    // the end depends on.
    Random random(3);
    std::vector<GameObject*> spheres;
    for (int i = 0; i < 12; ++i)
      spheres.push_back(add("S" + std::to_string(i), {random.range(-1.5f, 1.5f), 0, random.range(-1.5f, 1.5f)},
                            ColliderShape::sphere, false, Vector3::one(), true));
    if (farTriggers)
      for (int i = 0; i < 40; ++i)
        add("T" + std::to_string(i), {500.0f + 100.0f * static_cast<float>(i), 0, 500}, ColliderShape::box, true,
            {40, 2, 40}, false);
    for (int f = 0; f < 3; ++f) local.step(1.0f / 60);
    std::vector<Vector3> where;
    for (GameObject* s : spheres) where.push_back(s->transform().position());
    return where;
  };
  std::vector<Vector3> alone = crowd(false), besideTriggers = crowd(true);
  ASSERT_EQ(alone.size(), besideTriggers.size());
  for (size_t i = 0; i < alone.size(); ++i) {
    // Compares bytes because Vector3 equality is tolerant and would hide the small differences
    // that a changed push order leaves.
    EXPECT_EQ(std::memcmp(&alone[i], &besideTriggers[i], sizeof(Vector3)), 0) << "sphere " << i;
    EXPECT_NE(alone[i].y, 0.0f) << "sphere " << i << " should have been pushed off the floor";
  }
}

TEST_F(PhysicsTest, BodiesMoveByVelocityAndGravityUnlessFrozenOrKinematic) {
  world().gravity = {0, -10, 0};
  GameObject& d = make("D", {0, 0, 0}, ColliderShape::sphere, false, Body::dynamic);
  // Sideways, 6 units per second for one second gives x = 6.
  d.getComponent<RigidBody>()->velocity = {6, 0, 0};
  GameObject& k = make("K", {5, 0, 0}, ColliderShape::sphere, false, Body::kinematic);
  k.getComponent<RigidBody>()->velocity = {6, 0, 0};
  GameObject& f = make("F", {10, 0, 0}, ColliderShape::sphere, false, Body::frozen);
  GameObject& n = make("N", {15, 0, 0}, ColliderShape::sphere, false, Body::dynamic);
  n.getComponent<RigidBody>()->useGravity = false;
  frames(60);
  EXPECT_NEAR(d.transform().position().x, 6.0f, 1e-3f);
  EXPECT_NEAR(d.getComponent<RigidBody>()->velocity.y, -10.0f, 1e-3f);
  // In 60 steps at 10 units per second squared the fall is about 4.92 if position moves before
  // velocity and 5.08 if after, so this bound accepts either order.
  EXPECT_LT(d.transform().position().y, -4.9f);
  EXPECT_EQ(k.transform().position(), Vector3(5, 0, 0));
  EXPECT_EQ(f.transform().position(), Vector3(10, 0, 0));
  // Gravity must not build up in a frozen body either, or it would shoot off once its constraints
  // were lifted.
  EXPECT_EQ(f.getComponent<RigidBody>()->velocity, Vector3::zero());
  EXPECT_EQ(n.transform().position(), Vector3(15, 0, 0));
}

TEST_F(PhysicsTest, RayReturnsAllHitsNearestFirstSkippingItsStartAndLayerTwo) {
  // The ray below begins inside this capsule, which is why it is missing from the hits until a ray
  // comes from outside.
  GameObject& start = make("Start", {0, 0, 0}, ColliderShape::capsule);
  make("Far", {10, 0, 0}, ColliderShape::box);
  make("Trigger", {4, 0, 0}, ColliderShape::box, true);
  make("Near", {2, 0, 0}, ColliderShape::sphere);
  GameObject& hidden = make("Hidden", {6, 0, 0}, ColliderShape::box);
  hidden.setLayer(PhysicsWorld::kIgnoreRayLayer);
  make("Beside", {3, 5, 0}, ColliderShape::box);
  frames();

  // The direction has length 2 on purpose: distances must still come back in world units, such as
  // 2 - 0.5 = 1.5 for the near sphere.
  std::vector<RaycastHit> hits = world().raycastAll({0, 0, 0}, {2, 0, 0}, 100);
  std::vector<std::string> names;
  for (auto& h : hits) names.push_back(h.object->name());
  EXPECT_EQ(names, (Log{"Near", "Trigger", "Far"}));
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_NEAR(hits[0].distance, 1.5f, 1e-5f);
  EXPECT_EQ(hits[0].point, Vector3(1.5f, 0, 0));
  EXPECT_NEAR(hits[1].distance, 3.5f, 1e-5f);
  EXPECT_EQ(hits[2].collider, hits[2].object->getComponent<Collider>());

  EXPECT_EQ(world().raycastAll({0, 0, 0}, {1, 0, 0}, 100, ~0).size(), 4u) << "an explicit mask reaches layer 2";
  // The trigger's face is at 3.5, beyond the limit of 3, so only the sphere at 1.5 is left.
  EXPECT_EQ(world().raycastAll({0, 0, 0}, {1, 0, 0}, 3.0f).size(), 1u) << "max distance";
  EXPECT_EQ(world().raycastAll({0, 0, 0}, {1, 0, 0}, std::numeric_limits<float>::infinity()).size(), 3u);
  EXPECT_EQ(world().raycastAll({-5, 0, 0}, {1, 0, 0}, 100)[0].object, &start) << "from outside it is hit";
  // A zero direction or a distance that is not a number gives no hits instead of an error, while
  // the infinite distance above is a valid reach.
  EXPECT_TRUE(world().raycastAll({0, 0, 0}, Vector3::zero(), 100).empty());
  EXPECT_TRUE(world().raycastAll({0, 0, 0}, {1, 0, 0}, std::nanf("")).empty());
}

TEST_F(PhysicsTest, AnyHitQueryAgreesWithTheFullQuery) {
  // A soldier standing on a floor, a trigger across its feet, a hidden box below: rays from the
  // soldier's feet, each case asked both ways.
  GameObject& self = make("Self", {0, 1, 0}, ColliderShape::capsule);
  GameObject& floor = make("Floor", {0, -0.5f, 0}, ColliderShape::box);
  // The unit box stretched by 4 covers x and z from -2 to 2 with its top at y = 0, right under the
  // soldier's feet.
  floor.transform().setLocalScale({4, 1, 4});
  make("Gate", {6, 0, 0}, ColliderShape::box, true);
  GameObject& hidden = make("Hidden", {-6, -1, 0}, ColliderShape::box);
  hidden.setLayer(PhysicsWorld::kIgnoreRayLayer);
  frames();
  make("Late", {0, 0, 6}, ColliderShape::sphere);  // started since the step: tested on its own

  struct Case {
    Vector3 origin, dir;
    float distance;
    // The object the any-hit query leaves out. raycastAll has no such parameter, so the loop below
    // filters its hits by hand.
    const GameObject* except;
    int mask;
    bool want;
  };
  // Rays that start at y = 3 and go down 1.5 stop at y = 1.5: past the soldier's top at 2 but
  // short of the floor at 0. That is why the answer depends on whether the soldier is excluded.
  const Case cases[] = {
      {{0, 0.001f, 0}, {0, -1, 0}, 2, &self, PhysicsWorld::kDefaultRayMask, true},  // the floor
      {{0, 3, 0}, {0, -1, 0}, 1.5f, &self, PhysicsWorld::kDefaultRayMask, false},  // only itself in reach
      {{0, 3, 0}, {0, -1, 0}, 1.5f, nullptr, PhysicsWorld::kDefaultRayMask, true},
      {{0, 3, 0}, {0, -1, 0}, 10, &floor, PhysicsWorld::kDefaultRayMask, true},    // the soldier, over the floor
      {{0, 3, 0}, {0, 1, 0}, 100, nullptr, PhysicsWorld::kDefaultRayMask, false},  // open sky
      {{6, 3, 0}, {0, -1, 0}, 10, nullptr, PhysicsWorld::kDefaultRayMask, true},   // a trigger counts
      {{-6, 3, 0}, {0, -1, 0}, 10, nullptr, PhysicsWorld::kDefaultRayMask, false}, // layer 2 is left out
      {{-6, 3, 0}, {0, -1, 0}, 10, nullptr, ~0, true},
      {{0, 0, 10}, {0, 0, -1}, 5, nullptr, PhysicsWorld::kDefaultRayMask, true},  // the late sphere
      {{0, 0, 10}, {0, 0, -1}, 5, nullptr, 0, false},
      {{0, 3, 0}, Vector3::zero(), 10, nullptr, PhysicsWorld::kDefaultRayMask, false},
      {{0, 3, 0}, {0, -1, 0}, std::nanf(""), nullptr, PhysicsWorld::kDefaultRayMask, false},
  };
  for (const Case& c : cases) {
    bool full = false;
    for (const RaycastHit& h : world().raycastAll(c.origin, c.dir, c.distance, c.mask)) full |= h.object != c.except;
    // Both queries are held to the answer in the table, so an error they shared would still show.
    EXPECT_EQ(full, c.want) << c.origin.x << "," << c.origin.y << "," << c.origin.z;
    EXPECT_EQ(world().raycastAny(c.origin, c.dir, c.distance, c.except, c.mask), c.want)
        << c.origin.x << "," << c.origin.y << "," << c.origin.z;
  }
}

TEST_F(PhysicsTest, RaysSeeScaleRotationAndCollidersStartedSinceTheStep) {
  GameObject& parent = engine.createObject("Parent");
  parent.transform().setLocalScale({2, 2, 2});
  // The world position is kept at z = 10 under the parent's scale of 2, so the local position
  // becomes z = 5.
  GameObject& box = make("Box", {0, 0, 10}, ColliderShape::box, false, Body::none, &parent.transform());
  box.transform().setLocalEulerAngles({0, 45, 0});
  frames();
  // A unit box scaled by 2 and turned 45 degrees: its corner points at the ray, sqrt(2) from the centre.
  std::vector<RaycastHit> hits = world().raycastAll({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_EQ(hits.size(), 1u);
  // The scaled box has a half size of 1, so its turned corner is sqrt(2) from the centre and is
  // met at about 8.586.
  EXPECT_NEAR(hits[0].distance, 10.0f - std::sqrt(2.0f), 1e-4f);

  make("Late", {0, 0, 3}, ColliderShape::sphere);
  // No step has run since Late was made, so the query itself has to find colliders that the last
  // step did not know.
  hits = world().raycastAll({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].object->name(), "Late");
  EXPECT_NEAR(hits[0].distance, 2.5f, 1e-5f);
}

TEST_F(PhysicsTest, DeactivatedOrDisabledColliderLeavesItsOverlaps) {
  triggerBox("Gate", {0, 0, 0});
  GameObject& s = soldier("Soldier", {0, 0, 0});
  frames();
  ASSERT_EQ(g_events.size(), 2u);

  s.setActive(false);
  // The world must step while the soldier is inactive, and leaving is not reported: the log grows
  // only when it comes back.
  frames(2);
  s.setActive(true);
  frames();
  EXPECT_EQ(g_events.size(), 4u) << "coming back after deactivation is a new entry";

  s.getComponent<Collider>()->setEnabled(false);
  frames();
  // The ray passes through both places, so the single hit is the gate.
  EXPECT_EQ(world().raycastAll({0, 5, 0}, {0, -1, 0}, 10).size(), 1u) << "a disabled collider is not hit";
  s.getComponent<Collider>()->setEnabled(true);
  frames();
  EXPECT_EQ(g_events.size(), 6u);

  // A disabled receiver hears nothing; its collider still counts.
  s.getComponent<Contacts>()->setEnabled(false);
  // Off and on again with no step in between still ends the overlap, so the gate hears a seventh
  // entry. The soldier's own Contacts is disabled, so its half of the pair is missing.
  s.setActive(false);
  s.setActive(true);
  frames();
  EXPECT_EQ(g_events, (Log{"Gate<-Soldier", "Soldier<-Gate", "Gate<-Soldier", "Soldier<-Gate", "Gate<-Soldier",
                           "Soldier<-Gate", "Gate<-Soldier"}));
}

// Colliders that stand still keep their shapes from step to step; whatever else changes what
// a shape is, or whether a pair counts, must still be seen.
TEST_F(PhysicsTest, StillCollidersNoticeChangesToTheirOwnFieldsTheirParentAndTheirBody) {
  struct Case {
    const char* what;
    // Each change must close the gap of 1.5 between the gate's face at z = 1 and the soldier's
    // near side at z = 2.5. Scaling the parent by 0.1 along z, for example, brings the soldier
    // from z = 3 to 0.3.
    std::function<void(GameObject& gate, GameObject& soldier, GameObject& holder)> change;
  } cases[] = {
      {"radius grows", [](GameObject&, GameObject& s, GameObject&) { s.getComponent<Collider>()->radius = 2.5f; }},
      {"centre moves", [](GameObject&, GameObject& s, GameObject&) { s.getComponent<Collider>()->center = {0, 0, -3}; }},
      {"box grows", [](GameObject& g, GameObject&, GameObject&) { g.getComponent<Collider>()->size = {4, 2, 8}; }},
      {"parent moves", [](GameObject&, GameObject&, GameObject& h) { h.transform().setPosition({0, 0, -3}); }},
      {"parent scales", [](GameObject&, GameObject&, GameObject& h) { h.transform().setLocalScale({1, 1, 0.1f}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_events.clear();
    GameObject& holder = engine.createObject("Holder");
    GameObject& gate = triggerBox("Gate", {0, 0, 0});
    GameObject& s = make("Soldier", {0, 0, 3}, ColliderShape::capsule, false, Body::kinematic, &holder.transform());
    // Several quiet frames let the shapes settle as unchanged before the change is made; a change
    // before the first step would prove nothing about kept shapes.
    frames(3);
    ASSERT_TRUE(g_events.empty());
    c.change(gate, s, holder);
    frames();
    EXPECT_EQ(g_events, (Log{"Gate<-Soldier", "Soldier<-Gate"}));
    // Soldier is a child of Holder and goes with it, so it is not destroyed separately.
    engine.destroy(holder);
    engine.destroy(gate);
    frames();
  }

  // A collider turning into a trigger in place: a solid pair just apart (within the contact
  // skin) touches, a trigger pair needs a real overlap.
  g_events.clear();
  GameObject& wall = make("Wall", {0, 0, 0}, ColliderShape::box);
  // Touching would be at 0.5 + 0.5 = 1.0, and the extra half skin leaves a real gap that a solid
  // pair still counts as contact. The body is kinematic so that no push can alter that gap.
  GameObject& s = make("Soldier", {1.0f + 0.5f * PhysicsWorld::kContactSkin, 0, 0}, ColliderShape::sphere, false,
                       Body::kinematic);
  frames(2);
  EXPECT_EQ(g_events, (Log{"Wall*Soldier", "Soldier*Wall"}));
  // As a trigger the pair no longer overlaps, so the contact ends. Turning it back makes a new
  // contact that is reported again, although nothing has moved.
  s.getComponent<Collider>()->isTrigger = true;
  frames(2);
  s.getComponent<Collider>()->isTrigger = false;
  frames();
  EXPECT_EQ(g_events, (Log{"Wall*Soldier", "Soldier*Wall", "Wall*Soldier", "Soldier*Wall"}))
      << "the solid contact ended and began again";
  engine.destroy(wall);
  engine.destroy(s);
  frames();

  // A still collider given a body: the pair starts to count.
  g_events.clear();
  GameObject& a = make("A", {0, 0, 0}, ColliderShape::sphere, true);
  make("B", {0.5f, 0, 0}, ColliderShape::box);
  frames(2);
  ASSERT_TRUE(g_events.empty());
  // The two shapes already overlapped without reporting. Adding a body has to count as a beginning
  // even though neither collider moved or changed.
  a.addComponent<RigidBody>().isKinematic = true;
  frames();
  EXPECT_EQ(g_events.size(), 2u);
}

TEST_F(PhysicsTest, DestroyedObjectAndRemovedBodyLeaveCleanly) {
  triggerBox("Gate", {0, 0, 0});
  GameObject& s = soldier("Soldier", {0, 0, 0});
  frames();
  ASSERT_EQ(world().colliderCount(), 2);
  // The destroy is carried out by the next step, and both the collider and the body must then be
  // gone from the world's counts.
  engine.destroy(s);
  frames();
  EXPECT_EQ(world().colliderCount(), 1);
  EXPECT_EQ(world().bodyCount(), 0);
  EXPECT_EQ(world().raycastAll({0, 5, 0}, {0, -1, 0}, 10).size(), 1u);

  // A body removed at run time: the object stops reporting and stops falling.
  world().gravity = {0, -10, 0};
  GameObject& t = soldier("Other", {0, 0, 0});
  frames();
  ASSERT_EQ(g_events.size(), 4u);
  // Destroys only the component. The object and its collider stay, now as a static pair with the
  // gate.
  engine.destroy(*t.getComponent<RigidBody>());
  frames();
  float y = t.transform().position().y;
  // Switching off and on would bring a new entry if the pair still counted, so the unchanged log
  // shows that the removed body is no longer considered.
  t.setActive(false);
  t.setActive(true);
  frames(5);
  EXPECT_EQ(t.transform().position().y, y);
  EXPECT_EQ(g_events.size(), 4u) << "neither side has a body any more";
}

TEST_F(PhysicsTest, ReceiverRemovingTheOtherSideInsideItsReportIsSafe) {
  // The three ways a reaction can take the other object out while the world is still handing out
  // reports.
  enum class Removal { destroy, destroyImmediate, deactivate };
  for (Removal how : {Removal::destroy, Removal::destroyImmediate, Removal::deactivate}) {
    SCOPED_TRACE(int(how));
    // Inside a step an immediate destroy is refused; release builds turn it into the deferred
    // form, which is what this case runs (debug builds stop instead: lifecycle_test).
    engine.setUnsafeCallsAbort(how != Removal::destroyImmediate);
    g_events.clear();
    GameObject& trap = triggerBox("Trap", {0, 0, 0}, {4, 2, 4});
    // The trap was made first and hears each pair first, so the soldier is gone before its own
    // side is due. The choice is captured by value because the reaction is stored in the component
    // and runs later, inside the step.
    trap.getComponent<Contacts>()->react = [&, how](Collider& other) {
      GameObject& victim = other.gameObject();
      if (how == Removal::destroy) engine.destroy(victim);
      if (how == Removal::destroyImmediate) engine.destroyImmediate(victim);
      if (how == Removal::deactivate) victim.setActive(false);
    };
    // The soldiers stand 2 apart with a radius of 0.5, so they do not touch each other and add no
    // reports of their own.
    soldier("First", {-1, 0, 0});
    soldier("Second", {1, 0, 0});
    frames();
    // Neither soldier hears of the trap: it was removed before its turn came.
    EXPECT_EQ(g_events, (Log{"Trap<-First", "Trap<-Second"}));
    frames();
    // Outside a step an immediate destroy is allowed.
    engine.destroyImmediate(trap);
    // After a destroy the soldiers no longer exist; after a deactivation they do, but inactive.
    // Hence the lookup that includes inactive objects, and its null check. Leftovers would be
    // found under the same names in the next pass.
    for (const char* n : {"First", "Second"})
      if (GameObject* g = engine.findIncludingInactive(n)) engine.destroyImmediate(*g);
    frames();
  }
}

TEST_F(PhysicsTest, ChildColliderReportsToItsObjectAndToItsBodysObjectAndMovesWithTheBody) {
  // The pendulum has a body and a receiver but no collider, so it can only hear through its
  // child's collider.
  GameObject& pendulum = engine.createObject("Pendulum");
  pendulum.addComponent<Contacts>();
  RigidBody& body = pendulum.addComponent<RigidBody>();
  body.useGravity = false;
  GameObject& blade = make("Blade", {0, 0, 0}, ColliderShape::box, true, Body::none, &pendulum.transform());
  GameObject& enemy = make("Enemy", {0, 0, 0.5f}, ColliderShape::sphere);
  frames();
  // The collider's own object hears first, then the object holding its body, then the other side.
  // Enemy is told of Blade, the collider it met, and not of Pendulum.
  EXPECT_EQ(g_events, (Log{"Blade<-Enemy", "Pendulum<-Enemy", "Enemy<-Blade"}));
  EXPECT_EQ(blade.getComponent<Collider>()->attachedRigidBody(), &body);
  EXPECT_EQ(enemy.getComponent<Collider>()->attachedRigidBody(), nullptr);

  // A solid child collider pushes its parent body.
  blade.getComponent<Collider>()->isTrigger = false;
  // The blade now reaches to z = 0.7 while the enemy sphere begins at z = 0. The body must back
  // off by that 0.7, from 0.2 to -0.5, since the enemy has no body to move.
  pendulum.transform().setPosition({0, 0, 0.2f});
  frames();
  EXPECT_NEAR(pendulum.transform().position().z, -0.5f, 1e-4f);
}

TEST_F(PhysicsTest, ReportsComeInTheOrderTheCollidersStarted) {
  triggerBox("Gate", {0, 0, 0}, {10, 2, 10});
  // The names are out of alphabetical order, so sorting by name would show. As triggers the
  // overlapping soldiers do not push one another apart.
  for (const char* n : {"S3", "S1", "S2"}) soldier(n, {0, 0, 0}).getComponent<Collider>()->isTrigger = true;
  frames();
  Log gateHeard;
  for (auto& e : g_events)
    if (e.rfind("Gate<-", 0) == 0) gateHeard.push_back(e);
  EXPECT_EQ(gateHeard, (Log{"Gate<-S3", "Gate<-S1", "Gate<-S2"}));
}

// A pair that nobody hears (no movable body, no receiver on either side) has its contact test
// put off. A receiver that comes later, between frames or from another pair's report in the
// same frame, hears exactly what it would have heard had it been there all along.
TEST_F(PhysicsTest, ReceiversComingLaterHearWhatTheyWouldHaveHeardAllAlong) {
  // When and how the receiver turns up, relative to the A-B pair's turn in the frame. "Rebuilds"
  // means that a ray query makes the world index its colliders again first, which must not lose
  // what is known about the pair.
  enum class Arrival { betweenFrames, afterARayRebuilt, fromAnEarlierReport, fromAnEarlierReportThatRebuilds,
                       asABodyFromAnEarlierReport, fromALaterReport };
  struct Case {
    Arrival arrival;
    // Whether A and B already overlapped before the receiver came. If they did, the contact began
    // unheard and must not be reported late as a new one.
    bool touchingBefore;
    Log want;  // in the frame the receiver comes
  } cases[] = {
      {Arrival::betweenFrames, false, {"A*B"}},
      {Arrival::betweenFrames, true, {}},
      {Arrival::afterARayRebuilt, false, {"A*B"}},
      {Arrival::afterARayRebuilt, true, {}},
      {Arrival::fromAnEarlierReport, false, {"Bell<-Ringer", "A*B"}},
      {Arrival::fromAnEarlierReport, true, {"Bell<-Ringer"}},
      {Arrival::fromAnEarlierReportThatRebuilds, false, {"Bell<-Ringer", "A*B"}},
      {Arrival::fromAnEarlierReportThatRebuilds, true, {"Bell<-Ringer"}},
      {Arrival::asABodyFromAnEarlierReport, false, {"Bell<-Ringer", "Holder*B"}},
      {Arrival::asABodyFromAnEarlierReport, true, {"Bell<-Ringer"}},
      // A-B's report went out before A had a receiver.
      {Arrival::fromALaterReport, false, {"Bell<-Ringer"}},
      {Arrival::fromALaterReport, true, {"Bell<-Ringer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "arrival " << int(c.arrival) << ", touching before " << c.touchingBefore);
    g_events.clear();
    std::vector<GameObject*> made;
    // Builds an object without Contacts, so it can collide but hears nothing. With a body it is
    // kinematic, so no contact pushes it.
    auto quiet = [&](const char* name, Vector3 pos, bool body) -> GameObject& {
      GameObject& go = engine.createObject(name);
      go.transform().setPosition(pos);
      go.addComponent<Collider>().shape = ColliderShape::sphere;
      if (body) go.addComponent<RigidBody>().isKinematic = true;
      made.push_back(&go);
      return go;
    };
    // A second pair whose only purpose is to run code in the middle of a report. Bell hears Ringer
    // once Ringer is moved from z = 30 to z = 20.
    auto bell = [&] {
      made.push_back(&triggerBox("Bell", {0, 0, 20}));
      quiet("Ringer", {0, 0, 30}, true);
    };
    // The bell starts first when its report is to come first.
    if (c.arrival != Arrival::fromALaterReport) bell();
    GameObject& a = quiet("A", {0, 0, 0}, false);
    GameObject& b = quiet("B", {c.touchingBefore ? 0.5f : 5.0f, 0, 0}, true);
    if (c.arrival == Arrival::fromALaterReport) bell();
    // Holder has a receiver and a body but no collider. A becomes its child in one kind of
    // arrival, and its contacts are then reported to Holder.
    GameObject& holder = engine.createObject("Holder");
    holder.addComponent<Contacts>();
    holder.addComponent<RigidBody>().isKinematic = true;
    holder.transform().setPosition({0, 0, -30});
    made.push_back(&holder);
    // Enough colliders started at once that the next ray query indexes them first.
    auto crowdAndRay = [&] {
      // The crowd stands far out along x, away from the other objects, so it adds colliders
      // without adding events.
      for (int i = 0; i < 70; ++i) quiet("Crowd", {100.0f + 2.0f * static_cast<float>(i), 0, 0}, false);
      world().raycastAll({0, 5, 0}, {0, -1, 0}, 10);
    };
    frames(3);
    ASSERT_TRUE(g_events.empty());

    auto arrive = [&, c] {
      if (c.arrival == Arrival::fromAnEarlierReportThatRebuilds) crowdAndRay();
      // Keeps A's world position, so the contact with B does not change; only who hears it does.
      if (c.arrival == Arrival::asABodyFromAnEarlierReport) a.transform().setParent(&holder.transform(), true);
      else a.addComponent<Contacts>();
    };
    if (c.arrival == Arrival::betweenFrames || c.arrival == Arrival::afterARayRebuilt) {
      if (c.arrival == Arrival::afterARayRebuilt) crowdAndRay();
      arrive();
    } else {
      // The stored closure refers to this pass's local variables, so Bell has to be destroyed
      // before the pass ends, as it is in the cleanup below.
      engine.findIncludingInactive("Bell")->getComponent<Contacts>()->react = [arrive](Collider&) { arrive(); };
      engine.findIncludingInactive("Ringer")->transform().setPosition({0, 0, 20});
    }
    // When they touched before, B is already here and nothing begins. Otherwise this creates the
    // contact in the very frame the receiver arrives.
    b.transform().setPosition({0.5f, 0, 0});
    frames();
    EXPECT_EQ(g_events, c.want);

    // From now on the receiver hears the pair's beginnings as anyone would.
    g_events.clear();
    // A frame in contact must stay silent. One apart and one back together then produce a single
    // beginning, whichever way the receiver came.
    frames();
    b.transform().setPosition({5, 0, 0});
    frames();
    b.transform().setPosition({0.5f, 0, 0});
    frames();
    EXPECT_EQ(g_events, (Log{c.arrival == Arrival::asABodyFromAnEarlierReport ? "Holder*B" : "A*B"}));
    for (GameObject* go : made)
      if (!go->transform().parent()) engine.destroy(*go);
    frames();
  }
}

TEST(PhysicsShapes, ContactsBetweenShapeKinds) {
  using namespace platform::detail;
  struct Case {
    const char* name;
    // A round shape is a segment with a radius, and equal ends make it a sphere. A box is given by
    // centre, rotation and half sizes.
    WorldShape a, b;
    // The direction in which a has to move to leave b. For the spheres, b lies at +x, so the
    // normal is -x and the depth is 2 - 1.5 = 0.5.
    Vector3 normal;
    float depth;
  } cases[] = {
      {"spheres", makeRound({0, 0, 0}, {0, 0, 0}, 1), makeRound({1.5f, 0, 0}, {1.5f, 0, 0}, 1), {-1, 0, 0}, 0.5f},
      {"crossed capsules", makeRound({0, -1, 0}, {0, 1, 0}, 0.5f), makeRound({-1, 0, 0.8f}, {1, 0, 0.8f}, 0.5f),
       {0, 0, -1}, 0.2f},
      {"capsule standing in a floor", makeRound({0, 0.3f, 0}, {0, 2, 0}, 0.5f),
       makeBox({0, -0.5f, 0}, Quaternion::identity(), {10, 0.5f, 10}), {0, 1, 0}, 0.2f},
      {"capsule deep in a box", makeRound({0, -0.2f, 0}, {0, 0.2f, 0}, 0.5f),
       makeBox({0, 0, 0}, Quaternion::identity(), {1, 1, 0.6f}), {0, 0, 1}, 1.1f},
      {"box on turned box", makeBox({0, 1.4f, 0}, Quaternion::identity(), {0.5f, 0.5f, 0.5f}),
       makeBox({0, 0, 0}, Quaternion::euler(0, 45, 0), {1, 1, 1}), {0, 1, 0}, 0.1f},
      {"sphere at a turned box's corner", makeRound({2, 0, 0}, {2, 0, 0}, 0.7f),
       makeBox({0, 0, 0}, Quaternion::euler(0, 45, 0), {1, 1, 1}), {1, 0, 0}, 0.7f - (2 - std::sqrt(2.0f))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Contact> got = contact(c.a, c.b, 0);
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->depth, c.depth, 1e-4f);
    EXPECT_NEAR(Vector3::distance(got->normal, c.normal), 0.0f, 1e-4f);
    // Swapping the shapes must turn the normal round, so callers can pass a pair in either order.
    std::optional<Contact> back = contact(c.b, c.a, 0);
    ASSERT_TRUE(back);
    EXPECT_NEAR(Vector3::distance(back->normal, -c.normal), 0.0f, 1e-4f);
  }
  // The sphere ends at x = 1 and the box begins at 2, so the gap of 1 is more than the allowed
  // 0.5.
  EXPECT_FALSE(contact(makeRound({0, 0, 0}, {0, 0, 0}, 1), makeBox({3, 0, 0}, Quaternion::identity(), {1, 1, 1}), 0.5f));
  // The turned box's corner reaches x = 1.414 and the other box begins at 1.5: close, but apart.
  EXPECT_FALSE(contact(makeBox({0, 0, 0}, Quaternion::euler(0, 45, 0), {1, 1, 1}),
                       makeBox({2.5f, 0, 0}, Quaternion::identity(), {1, 1, 1}), 0));
}

TEST_F(PhysicsTest, RegisteredFieldsReadEnumsByNameAndRefuseNegativeSizes) {
  const TypeInfo* collider = registry().find("Collider");
  const TypeInfo* body = registry().find("RigidBody");
  ASSERT_TRUE(collider && body);
  for (const char* f : {"shape", "center", "size", "radius", "height", "isTrigger"}) EXPECT_TRUE(collider->field(f)) << f;
  for (const char* f : {"isKinematic", "useGravity", "constraints", "velocity"}) EXPECT_TRUE(body->field(f)) << f;

  // The fields are set on a detached object, so no step or collider start is involved.
  GameObject& go = engine.createDetached("Detached");
  Collider& c = go.addComponent<Collider>();
  RigidBody& b = go.addComponent<RigidBody>();
  ValueContext ctx;
  collider->field("shape")->set(c, "capsule", ctx);
  body->field("constraints")->set(b, "freezeAll", ctx);
  EXPECT_EQ(c.shape, ColliderShape::capsule);
  EXPECT_EQ(b.constraints, RigidBodyConstraints::freezeAll);
  EXPECT_THROW(collider->field("shape")->set(c, "cone", ctx), ValueError);

  // Setting a negative radius does not throw; the value is stored, and the type's checks then
  // report it. An unknown enum name is refused at once instead.
  collider->field("radius")->set(c, -1, ctx);
  Problems problems;
  for (auto& check : collider->checks) check(c, problems);
  ASSERT_EQ(problems.list().size(), 1u);
  EXPECT_EQ(problems.list()[0].field, "radius");
}

TEST(PhysicsBroadPhase, FindsExactlyTheOverlappingPairsOfSmallAndLargeShapes) {
  using namespace platform::detail;
  // Shapes around the origin (negative cells included), a few long enough for the coarse grid,
  // one bigger still, one not finite; checked against every pair.
  Random random(7);
  std::vector<Aabb> bounds;
  for (int i = 0; i < 300; ++i) {
    Vector3 c{random.range(-20.0f, 20.0f), random.range(-2.0f, 2.0f), random.range(-20.0f, 20.0f)};
    Vector3 h{random.range(0.1f, 1.5f), random.range(0.1f, 1.5f), random.range(0.1f, 1.5f)};
    // Every fiftieth shape is 60 units long in z, which makes six of them among the many small
    // ones.
    if (i % 50 == 0) h.z = 30;
    if (i == 75) h = {3000, 1, 3000};  // too big even for the coarse grid
    bounds.push_back({c - h, c + h});
  }
  // A bound that is not a number must neither appear in a pair nor upset the search, so shape 13
  // is left out of the expected pairs.
  bounds[13].min.x = std::nanf("");
  BroadPhase broad;
  broad.build(bounds);
  std::vector<std::pair<uint32_t, uint32_t>> got, want;
  // The order of this result is kept until after the loop, because the heard pairs must come out
  // in the same order.
  broad.overlappingPairs(got);
  for (uint32_t i = 0; i < bounds.size(); ++i)
    for (uint32_t j = i + 1; j < bounds.size(); ++j)
      if (i != 13 && j != 13 && bounds[i].overlaps(bounds[j])) want.emplace_back(i, j);
  // Searches among some of the shapes: heard pairs (a side not quiet) come in the order of the
  // whole search, quiet pairs (both sides quiet) are the rest. Every shape quiet but a few, about
  // half, or none.
  for (int heardOneIn : {40, 2, 1}) {
    SCOPED_TRACE(heardOneIn);
    std::vector<char> quiet(bounds.size());
    // The upper bound is exclusive, so 40 leaves about one shape in forty heard and 1 draws
    // nothing but zero, leaving none quiet.
    for (size_t i = 0; i < quiet.size(); ++i) quiet[i] = random.range(0, heardOneIn) != 0;
    std::vector<std::pair<uint32_t, uint32_t>> heard, quietPairs, wantHeard, wantQuiet;
    broad.overlappingPairs(heard, quiet, BroadPhase::Among::heard);
    broad.overlappingPairs(quietPairs, quiet, BroadPhase::Among::quiet);
    // Splits the whole search's result by the same rule: a pair is quiet only if both its sides
    // are.
    for (auto [i, j] : got) (quiet[i] && quiet[j] ? wantQuiet : wantHeard).emplace_back(i, j);
    EXPECT_EQ(heard, wantHeard);
    // The same heard pairs in any order, each once, unless more shapes are heard than allowed.
    const size_t heardShapes = static_cast<size_t>(std::count(quiet.begin(), quiet.end(), 0)) - (quiet[13] ? 0 : 1);
    // Starts with a dummy pair so that a refusal can be seen to leave the vector untouched. A
    // limit one too small is refused, and the exact number is accepted.
    std::vector<std::pair<uint32_t, uint32_t>> anyOrder{{0, 0}};
    EXPECT_FALSE(broad.heardPairsAnyOrder(anyOrder, quiet, heardShapes - 1));
    EXPECT_EQ(anyOrder.size(), 1u) << "a refused search adds nothing";
    anyOrder.clear();
    EXPECT_TRUE(broad.heardPairsAnyOrder(anyOrder, quiet, heardShapes));
    std::sort(anyOrder.begin(), anyOrder.end());
    std::vector<std::pair<uint32_t, uint32_t>> sortedHeard = wantHeard;
    std::sort(sortedHeard.begin(), sortedHeard.end());
    EXPECT_EQ(anyOrder, sortedHeard);
    // No order is asked of the quiet pairs, so both sides are sorted before comparing.
    std::sort(quietPairs.begin(), quietPairs.end());
    std::sort(wantQuiet.begin(), wantQuiet.end());
    EXPECT_EQ(quietPairs, wantQuiet);
    EXPECT_FALSE(wantHeard.empty());
    // With every shape heard there can be no quiet pairs, so this holds for the first two rounds
    // only.
    if (heardOneIn > 1) {
      EXPECT_FALSE(wantQuiet.empty());
    }
  }

  // The expected list was built in ascending order, so only the result needs sorting. Comparing
  // whole vectors also catches a pair found twice or with its indices the wrong way round.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);

  // A ray visits every shape it passes through.
  Vector3 origin{-25, 0, -3}, dir = Vector3{1, 0, 0.2f}.normalized();
  std::vector<uint32_t> visited;
  // The walk may visit shapes the ray does not touch. Only a touched shape that was not visited is
  // an error.
  broad.alongRay(origin, dir, 60, [&](uint32_t i) { visited.push_back(i); });
  size_t crossed = 0;
  for (uint32_t i = 0; i < bounds.size(); ++i)
    if (i != 13 && rayTouchesAabb(bounds[i], origin, dir, 60)) {
      ++crossed;
      EXPECT_NE(std::find(visited.begin(), visited.end(), i), visited.end()) << i;
    }
  EXPECT_GT(crossed, 3u) << "the ray should cross a few shapes for this check to mean anything";
}

TEST(PhysicsBroadPhase, ShortRaysVisitEveryShapeTheyReach) {
  using namespace platform::detail;
  // Short rays, many of them inside one cell (the ground tests) and some across cell borders,
  // over small shapes and a floor big enough for the coarse grid.
  Random random(11);
  std::vector<Aabb> bounds;
  for (int i = 0; i < 400; ++i) {
    Vector3 c{random.range(-10.0f, 10.0f), random.range(-1.0f, 2.0f), random.range(-10.0f, 10.0f)};
    Vector3 h{random.range(0.1f, 0.6f), random.range(0.1f, 1.0f), random.range(0.1f, 0.6f)};
    bounds.push_back({c - h, c + h});
  }
  // The floor is 40 units wide with its top at y = 0, and rays starting just above it over a small
  // area should still find it.
  bounds.push_back({{-20, -1, -20}, {20, 0, 20}});
  BroadPhase broad;
  broad.build(bounds);
  size_t reached = 0;
  for (int r = 0; r < 300; ++r) {
    Vector3 origin{random.range(-10.0f, 10.0f), random.range(0.0f, 2.0f), random.range(-10.0f, 10.0f)};
    // Two rays in three go straight down, with zero x and z directions. The rest slant and can
    // cross from one cell to another.
    Vector3 dir = r % 3 ? Vector3{0, -1, 0}
                        : Vector3{random.range(-1.0f, 1.0f), -1, random.range(-1.0f, 1.0f)}.normalized();
    float length = random.range(0.5f, 3.0f);
    std::vector<uint32_t> visited;
    broad.alongRay(origin, dir, length, [&](uint32_t i) { visited.push_back(i); });
    for (uint32_t i = 0; i < bounds.size(); ++i)
      if (rayTouchesAabb(bounds[i], origin, dir, length)) {
        // Counts touches over all rays, so the final check asks for more than one shape per ray on
        // average.
        ++reached;
        EXPECT_NE(std::find(visited.begin(), visited.end(), i), visited.end()) << "ray " << r << ", shape " << i;
      }
  }
  EXPECT_GT(reached, 300u) << "the rays should reach shapes for this check to mean anything";
}
