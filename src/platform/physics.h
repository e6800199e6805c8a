// Collision layer: colliders (box, sphere, capsule; solid or trigger), rigid bodies, one physics
// step per frame and ray queries. Rules (docs/runtime.md):
// - a pair reports events only if one side belongs to a rigid body (the collider's object or its
//   nearest parent with a RigidBody);
// - trigger entry is reported once when an overlap with a trigger begins, collision start once
//   when two solid colliders begin to touch, to the components of both objects, after the step;
// - dynamic bodies are pushed out of solid overlaps (respecting their constraints); kinematic
//   and static ones are not;
// - ray queries return all hits, triggers included, except colliders on layer 2; a ray starting
//   inside a collider does not hit it.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/object.h"

namespace platform {

class RigidBody;

enum class ColliderShape { box, sphere, capsule };

class Collider : public Component {
  PHALANX_COMPONENT(Collider)
 public:
  ColliderShape shape = ColliderShape::box;
  Vector3 center;                   // local
  Vector3 size = Vector3::one();    // box: full extents, local
  float radius = 0.5f;              // sphere and capsule, local
  float height = 2.0f;              // capsule: full height along local y, local
  bool isTrigger = false;

  // The body this collider moves with: on its object or the nearest parent; nullptr if none.
  RigidBody* attachedRigidBody() const;

 protected:
  void onActivate() override;
  void onDeactivate() override;
};

enum class RigidBodyConstraints { none, freezeRotation, freezeAll };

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

  Vector3 gravity{0, -9.81f, 0};

  // All hits along the ray within maxDistance, nearest first, on the layers in layerMask.
  std::vector<RaycastHit> raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                     int layerMask = kDefaultRayMask);

  void physicsStep() override;
  void beforeLevelLoad() override;

  // Bookkeeping called by Collider and RigidBody as they start and stop running.
  void colliderStarted(Collider& c);
  void colliderStopped(Collider& c);
  void bodyStarted(RigidBody& b);
  void bodyStopped(RigidBody& b);

 private:
  struct State;
  Engine& engine_;
  State* state_;
};

}  // namespace platform
