// Collision layer: colliders (box, sphere, capsule; solid or trigger), rigid bodies, one physics
// step per frame and ray queries. Rules (docs/physics.md):
// - a pair reports events only if one side belongs to a rigid body (the collider's object or its
//   nearest parent with a running RigidBody);
// - trigger entry is reported once when an overlap with a trigger begins, collision start once
//   when two solid colliders begin to touch, after all movement of the step, to the running
//   components of both colliders' objects and of their bodies' objects;
// - dynamic bodies are pushed out of solid overlaps (a freezeAll body is neither moved nor
//   pushed); kinematic and static ones are not;
// - ray queries return all hits, triggers included, except colliders on layers outside the mask
//   (layer 2 by default); a ray starting inside a collider does not hit it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/object.h"

namespace platform {

class RigidBody;
class PhysicsWorld;

namespace detail {
// The world's bookkeeping inside a component; a copy (a cloned template) starts unregistered.
struct PhysicsLink {
  PhysicsLink() = default;
  PhysicsLink(const PhysicsLink&) {}
  PhysicsLink& operator=(const PhysicsLink&) { return *this; }
  uint32_t serial = 0;  // non-zero while registered; new at every start
  uint32_t slot = 0;    // position in the world's list
  RigidBody* body = nullptr;  // colliders: cached attached body
  uint32_t bodySlot = 0;      // its slot, valid as long as the stamp holds
  uint64_t bodyStamp = ~uint64_t{0};
  unsigned long long bodyTree = ~0ull;
  // colliders: where the world shape was last worked out (index build, position in it) and the
  // transform's pose version then, so an unchanged shape is carried over instead
  uint64_t shapeBuild = 0;
  uint32_t shapeSlot = 0;
  uint64_t shapePose = 0;
  // colliders: whether a component on its object or its body's object receives physics reports,
  // as worked out at this scene version and body epoch
  unsigned long long heardScene = ~0ull;
  uint64_t heardBodies = ~uint64_t{0};
  bool heard = false;
};
}  // namespace detail

enum class ColliderShape { box, sphere, capsule };

class Collider : public Component {
  PHALANX_COMPONENT(Collider)
 public:
  ColliderShape shape = ColliderShape::box;
  Vector3 center;                   // local
  Vector3 size = Vector3::one();    // box: full extents, local
  float radius = 0.5f;              // sphere and capsule, local
  float height = 2.0f;              // capsule: full height along local y (caps included), local
  bool isTrigger = false;

  // The running body this collider moves with: on its object or the nearest parent; nullptr if
  // none. Valid for the current call.
  RigidBody* attachedRigidBody() const;

 protected:
  void onActivate() override;
  void onDeactivate() override;

 private:
  friend class PhysicsWorld;
  detail::PhysicsLink link_;
};

enum class RigidBodyConstraints { none, freezeRotation, freezeAll };

// Bodies are moved, never turned, by the physics step: freezeRotation therefore changes nothing
// here, and freezeAll holds the body still (no gravity, no velocity, no push).
class RigidBody : public Component {
  PHALANX_COMPONENT(RigidBody)
 public:
  bool isKinematic = false;
  bool useGravity = true;
  RigidBodyConstraints constraints = RigidBodyConstraints::none;
  Vector3 velocity;  // world units per second

 protected:
  void onActivate() override;
  void onDeactivate() override;

 private:
  friend class PhysicsWorld;
  detail::PhysicsLink link_;
};

struct RaycastHit {
  Collider* collider = nullptr;  // valid for the current call
  GameObject* object = nullptr;  // the collider's object
  float distance = 0;            // from the ray's origin
  Vector3 point;
};

// Per-engine physics state: Engine::service<PhysicsWorld>().
class PhysicsWorld : public EngineService {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;

  static constexpr int kIgnoreRayLayer = 2;
  static constexpr int kDefaultRayMask = ~(1 << kIgnoreRayLayer);
  // Solid colliders closer than this count as touching, so a body resting on the floor keeps
  // its contact instead of starting a new collision every frame.
  static constexpr float kContactSkin = 1e-3f;

  Vector3 gravity{0, -9.81f, 0};

  // All hits along the ray within maxDistance (may be infinite), nearest first, on the layers in
  // layerMask. Colliders are where they stood at the last physics step or at the first query of
  // this frame, whichever came later; colliders started since are seen where they are now.
  std::vector<RaycastHit> raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                     int layerMask = kDefaultRayMask);
  // Whether raycastAll would return a hit on an object other than `except` (nullptr: any hit);
  // stops at the first such hit, so a ground test costs a fraction of the full query.
  bool raycastAny(const Vector3& origin, const Vector3& direction, float maxDistance, const GameObject* except = nullptr,
                  int layerMask = kDefaultRayMask);

  // Moves bodies, pushes dynamic ones out of solid overlaps, then reports beginning overlaps.
  void physicsStep() override;

  // Bookkeeping called by Collider and RigidBody as they start and stop running.
  void colliderStarted(Collider& c);
  void colliderStopped(Collider& c);
  void bodyStarted(RigidBody& b);
  void bodyStopped(RigidBody& b);

  // The running body of a collider (see Collider::attachedRigidBody).
  RigidBody* bodyOf(const Collider& c) const;
  int colliderCount() const;
  int bodyCount() const;

 private:
  struct State;
  Engine& engine_;
  std::unique_ptr<State> state_;
};

}  // namespace platform
