// The physics step, in order: move dynamic bodies -> read every collider's world shape and index
// it -> push dynamic bodies out of solid overlaps -> find the overlaps that began this step ->
// report them. Reports go out last, so a receiver that moves, deactivates or destroys objects
// cannot disturb the step; each report re-checks both sides first.
#include "platform/physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/builtin_types.h"
#include "platform/physics_broadphase.h"
#include "platform/physics_shapes.h"
#include "platform/registry.h"

PHALANX_ENUM_NAMES(platform::ColliderShape, "box", "sphere", "capsule")
PHALANX_ENUM_NAMES(platform::RigidBodyConstraints, "none", "freezeRotation", "freezeAll")

namespace platform {

using detail::Aabb;
using detail::WorldShape;

namespace {

constexpr int kPushIterations = 2;
constexpr float kPushSlop = 1e-5f;   // overlaps shallower than this are left alone
constexpr size_t kMaxUnindexed = 64; // colliders started since the last step that rays test one by one
// Up to this many heard colliders are tested against every other one when no body can be pushed
// (filling the fine grid costs about as much as 30 such tests per collider).
constexpr size_t kMostHeardTestedAgainstAll = 32;
constexpr uint32_t kNoSlot = ~uint32_t{0};

Vector3 absolute(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Written in place: the index rewrites most of its shapes every step.
void shapeOf(const Collider& c, WorldShape& out) {
  const Transform& t = c.transform();
  Vector3 scale = absolute(t.lossyScale());
  Vector3 centre = t.transformPoint(c.center);
  Quaternion rotation = t.rotation();
  switch (c.shape) {
    case ColliderShape::box:
      out.setBox(centre, rotation, Vector3::scale(absolute(c.size), scale) * 0.5f);
      return;
    case ColliderShape::sphere: {
      float r = std::fabs(c.radius) * std::max({scale.x, scale.y, scale.z});
      out.setRound(centre, centre, r);
      return;
    }
    case ColliderShape::capsule: {
      float r = std::fabs(c.radius) * std::max(scale.x, scale.z);
      float halfSegment = std::max(0.0f, std::fabs(c.height) * scale.y * 0.5f - r);
      Vector3 axis = rotation * Vector3::up() * halfSegment;
      out.setRound(centre - axis, centre + axis, r);
      return;
    }
  }
  out.setRound(centre, centre, 0.0f);
}

WorldShape shapeOf(const Collider& c) {
  WorldShape s;
  shapeOf(c, s);
  return s;
}

// What a collider's world shape is made from besides its transform's pose.
struct ShapeInputs {
  ColliderShape shape;
  Vector3 center, size;
  float radius, height;
  bool trigger;
  int32_t body;  // position of its body in the world's list, or -1
};

ShapeInputs inputsOf(const Collider& c, int32_t body) {
  return {c.shape, c.center, c.size, c.radius, c.height, c.isTrigger, body};
}

// Equal bit for bit (a float compare would let -0 pass for 0).
bool sameInputs(const ShapeInputs& a, const ShapeInputs& b) {
  auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
  return a.shape == b.shape && same(a.center, b.center) && same(a.size, b.size) && same(a.radius, b.radius) &&
         same(a.height, b.height) && a.trigger == b.trigger && a.body == b.body;
}

bool movable(const RigidBody* b) {
  return b && !b->isKinematic && b->constraints != RigidBodyConstraints::freezeAll && !b->destroyPending();
}

uint64_t pairKey(uint32_t s1, uint32_t s2) {
  return (static_cast<uint64_t>(std::min(s1, s2)) << 32) | std::max(s1, s2);
}

// Where a pair key's search starts in an open-addressed table of mask + 1 places.
size_t firstPlace(uint64_t key, size_t mask) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask; }

size_t tableSizeFor(size_t most) {
  size_t capacity = 16;
  while (capacity < most * 2) capacity *= 2;
  return capacity;
}

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Pair keys in an open-addressed table; 0 marks a free place, as serials start at 1.
class PairSet {
 public:
  // Empties the set, sized for up to `most` keys.
  void reset(size_t most) {
    keys_.assign(tableSizeFor(most), 0);
    count_ = 0;
  }
  void insert(uint64_t key) {
    if ((count_ + 1) * 2 > keys_.size()) grow();
    size_t i = place(key);
    if (keys_[i] == 0) ++count_;
    keys_[i] = key;
  }
  bool contains(uint64_t key) const { return !keys_.empty() && keys_[place(key)] == key; }

 private:
  size_t place(uint64_t key) const {
    size_t mask = keys_.size() - 1;
    size_t i = firstPlace(key, mask);
    while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    std::vector<uint64_t> old(tableSizeFor(count_ + 1), 0);
    std::swap(old, keys_);
    count_ = 0;
    for (uint64_t key : old)
      if (key != 0) insert(key);
  }
  std::vector<uint64_t> keys_;
  size_t count_ = 0;
};

struct Report {
  uint64_t key;
  Ref<Collider> first, second;
  uint32_t firstSerial, secondSerial;
  bool trigger;
};

}  // namespace

struct PhysicsWorld::State {
  std::vector<Collider*> colliders;
  std::vector<RigidBody*> bodies;
  std::unordered_map<const GameObject*, RigidBody*> bodyByObject;
  uint32_t nextSerial = 1;
  uint64_t bodyEpoch = 0;

  // The index: colliders as they stood at the last step, by position in `colliders` then.
  std::vector<Ref<Collider>> indexed;
  std::vector<uint32_t> indexedSerial;
  std::vector<int32_t> indexedBody;  // position in `bodies`, or -1
  std::vector<WorldShape> shapes;
  std::vector<Aabb> bounds;
  detail::BroadPhase broad;
  bool indexBuilt = false;
  // The index before, to carry over the shapes of colliders whose pose and inputs stayed. A
  // shape carried over from the last step's own index (nothing rebuilt it in between, nothing
  // pushed it) is exactly the one that step ended with: `carried`.
  uint64_t builds = 0;
  bool lastBuildByStep = false;
  std::vector<WorldShape> previousShapes;
  std::vector<ShapeInputs> inputs, previousInputs;
  std::vector<uint32_t> previousSerial;
  std::vector<char> shapePushed, previousPushed, carried;
  std::vector<std::pair<Ref<Collider>, uint32_t>> unindexed;  // started since

  std::vector<std::pair<RaycastHit, uint32_t>> rayFound;  // scratch of raycastAll

  std::vector<std::pair<uint32_t, uint32_t>> candidates;
  std::vector<uint32_t> bodyFirst, bodyColliders;  // colliders of each body, grouped
  std::vector<uint32_t> bodyCursor;                // scratch of the grouping
  PairSet touching, touchingNext;  // pairs overlapping after the last step, and after this one
  struct Touch {
    uint64_t key;
    uint32_t i, j;
    bool trigger;
  };
  std::vector<Touch> begun;  // scratch of beginnings()
  std::vector<Ref<Component>> receivers;  // scratch of the reports: those of one side
  // A pair neither of whose sides has a movable body or a component that receives reports
  // affects nothing this step but its touching state, which only a later report can observe.
  // Such quiet pairs are not even looked for: the next step works out the touching state of one
  // that a heard pair asks about from this step's index (kept as `previous...`), and the whole
  // lot is worked out (`settleQuiet`) before a ray's rebuild drops this step's index, or when a
  // receiver may have come while reports go out. `quietLive`: this step's are not worked out;
  // `quietBeforeLive`: the step before's are not and `previous...` hold its index.
  std::vector<char> quietSide, previousQuiet;  // by index position
  std::vector<uint32_t> previousSlot;           // by index position: where it was in the index before, or kNoSlot
  std::vector<Aabb> previousBounds;
  std::vector<int32_t> previousBody;
  std::vector<char> previousTrigger;
  bool quietLive = false, quietBeforeLive = false;
  std::vector<std::pair<uint32_t, uint32_t>> quietPairs;  // scratch of settleQuiet
  std::array<int8_t, kMaxComponentTypes> reportTypes{};  // by type serial: 1 receives reports, -1 not, 0 not known
  // The reports of this step as they go out; the scene version and body epoch the quiet pairs
  // were sorted out at.
  std::vector<Report> reports;
  size_t nextReport = 0;
  bool delivering = false;
  unsigned long long quietScene = 0;
  uint64_t quietBodies = 0;

  // Contacts of the candidates, reused until one of the pair's bodies is pushed again.
  // An entry counts only in the step that wrote it, so the list is not cleared every step.
  struct PairContact {
    std::optional<detail::Contact> contact;
    uint32_t versionI = 0, versionJ = 0;
    uint32_t step = 0;
  };
  std::vector<PairContact> contacts;
  uint32_t contactStep = 0;
  // Per body, settled when the step starts; pushes gather here and reach the transforms once.
  std::vector<char> bodyMovable, bodyPending;
  std::vector<uint32_t> bodyVersion;  // pushes so far this step
  std::vector<Vector3> bodyShift, bodyVelocity;
  std::vector<char> indexedTrigger;

  uint32_t newSerial() {
    uint32_t s = nextSerial++;
    if (nextSerial == 0) nextSerial = 1;
    return s;
  }

  RigidBody* lookupBody(const GameObject& go) const {
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
      auto it = bodyByObject.find(&t->gameObject());
      if (it != bodyByObject.end() && !it->second->destroyPending()) return it->second;
    }
    return nullptr;
  }

  RigidBody* cachedBody(Collider& c, unsigned long long tree) {
    detail::PhysicsLink& l = c.link_;
    if (l.bodyStamp != bodyEpoch || l.bodyTree != tree || (l.body && bodyPending[l.bodySlot])) {
      l.body = lookupBody(c.gameObject());
      l.bodySlot = l.body ? l.body->link_.slot : 0;
      l.bodyStamp = bodyEpoch;
      l.bodyTree = tree;
    }
    return l.body;
  }

  // forStep: the physics step's own build (not a ray query's between steps).
  void rebuildIndex(unsigned long long tree, bool forStep) {
    // The step before's index becomes `previous...`; a ray's build drops the one whose quiet
    // pairs the next step would ask about, so they are worked out first.
    if (forStep) {
      quietBeforeLive = quietLive;
      quietLive = false;
    } else {
      settleQuiet();
    }
    bodyPending.resize(bodies.size());
    for (size_t k = 0; k < bodies.size(); ++k) bodyPending[k] = bodies[k]->destroyPending();
    std::swap(shapes, previousShapes);
    std::swap(bounds, previousBounds);
    std::swap(indexedBody, previousBody);
    std::swap(indexedTrigger, previousTrigger);
    std::swap(quietSide, previousQuiet);
    std::swap(inputs, previousInputs);
    std::swap(indexedSerial, previousSerial);
    std::swap(shapePushed, previousPushed);
    const uint64_t previousBuild = indexBuilt ? builds : ~uint64_t{0};
    ++builds;
    const bool carryToStep = forStep && lastBuildByStep;
    size_t n = colliders.size();
    indexed.resize(n);
    indexedSerial.resize(n);
    indexedBody.resize(n);
    indexedTrigger.resize(n);
    shapes.resize(n);
    inputs.resize(n);
    bounds.resize(n);
    shapePushed.assign(n, 0);
    carried.resize(n);
    previousSlot.resize(n);
    Vector3 skin{PhysicsWorld::kContactSkin, PhysicsWorld::kContactSkin, PhysicsWorld::kContactSkin};
    for (size_t i = 0; i < n; ++i) {
      Collider* c = colliders[i];
      detail::PhysicsLink& l = c->link_;
      indexed[i] = c;
      indexedSerial[i] = l.serial;
      indexedBody[i] = cachedBody(*c, tree) ? static_cast<int32_t>(l.bodySlot) : -1;
      indexedTrigger[i] = c->isTrigger;
      inputs[i] = inputsOf(*c, indexedBody[i]);
      const uint64_t pose = c->transform().poseVersion();
      const size_t was = l.shapeSlot;
      const bool wasThere = l.shapeBuild == previousBuild && was < previousShapes.size() && previousSerial[was] == l.serial;
      previousSlot[i] = wasThere ? static_cast<uint32_t>(was) : kNoSlot;
      const bool same =
          wasThere && !previousPushed[was] && l.shapePose == pose && sameInputs(previousInputs[was], inputs[i]);
      if (same) {
        shapes[i] = previousShapes[was];
      } else {
        shapeOf(*c, shapes[i]);
        l.shapePose = c->transform().poseVersion();  // read after the shape, which brings the pose up to date
      }
      l.shapeBuild = builds;
      l.shapeSlot = static_cast<uint32_t>(i);
      carried[i] = same && carryToStep;
      bounds[i] = {shapes[i].bounds.min - skin, shapes[i].bounds.max + skin};
    }
    broad.build(bounds);
    unindexed.clear();
    indexBuilt = true;
    lastBuildByStep = forStep;
  }

  void moveBodies(const Vector3& g, float dt) {
    bodyMovable.resize(bodies.size());
    for (size_t k = 0; k < bodies.size(); ++k) {
      RigidBody* b = bodies[k];
      bodyMovable[k] = movable(b);
      if (!bodyMovable[k]) continue;
      if (b->useGravity) b->velocity += g * dt;
      Vector3 d = b->velocity * dt;
      if (d.x == 0 && d.y == 0 && d.z == 0) continue;
      Transform& t = b->transform();
      t.setPosition(t.position() + d);
    }
  }

  void groupCollidersByBody() {
    bodyFirst.assign(bodies.size() + 1, 0);
    for (int32_t b : indexedBody)
      if (b >= 0) ++bodyFirst[static_cast<size_t>(b) + 1];
    for (size_t i = 1; i < bodyFirst.size(); ++i) bodyFirst[i] += bodyFirst[i - 1];
    bodyColliders.resize(bodyFirst.back());
    bodyCursor.assign(bodyFirst.begin(), bodyFirst.end() - 1);
    for (uint32_t i = 0; i < indexedBody.size(); ++i)
      if (indexedBody[i] >= 0) bodyColliders[bodyCursor[static_cast<size_t>(indexedBody[i])]++] = i;
  }

  uint32_t versionOf(int32_t body) const { return body >= 0 ? bodyVersion[static_cast<size_t>(body)] : 0; }

  const std::optional<detail::Contact>& contactOf(size_t k) {
    auto [i, j] = candidates[k];
    PairContact& pc = contacts[k];
    uint32_t vi = versionOf(indexedBody[i]), vj = versionOf(indexedBody[j]);
    if (pc.step != contactStep || pc.versionI != vi || pc.versionJ != vj) {
      pc.contact = detail::contact(shapes[i], shapes[j], PhysicsWorld::kContactSkin);
      pc.versionI = vi;
      pc.versionJ = vj;
      pc.step = contactStep;
    }
    return pc.contact;
  }

  void push(int32_t body, const Vector3& delta) {
    size_t b = static_cast<size_t>(body);
    ++bodyVersion[b];
    bodyShift[b] += delta;
    for (uint32_t k = bodyFirst[b]; k < bodyFirst[b + 1]; ++k) {
      shapes[bodyColliders[k]].translate(delta);
      shapePushed[bodyColliders[k]] = 1;
      carried[bodyColliders[k]] = 0;
    }
    // A body resting on a floor would otherwise gather gravity into its velocity every frame.
    Vector3 n = delta.normalized();
    float into = Vector3::dot(bodyVelocity[b], n);
    if (into < 0) bodyVelocity[b] -= n * into;
  }

  void applyPushes() {
    for (size_t b = 0; b < bodies.size(); ++b) {
      if (bodyVersion[b] == 0) continue;
      Transform& t = bodies[b]->transform();
      t.setPosition(t.position() + bodyShift[b]);
      bodies[b]->velocity = bodyVelocity[b];
    }
  }

  void resolve() {
    bodyVersion.assign(bodies.size(), 0);
    if (++contactStep == 0) {  // wrapped: old entries could pass for new ones
      contacts.clear();
      contactStep = 1;
    }
    contacts.resize(candidates.size());
    if (std::none_of(bodyMovable.begin(), bodyMovable.end(), [](char m) { return m != 0; })) return;  // nothing to push
    groupCollidersByBody();
    bodyShift.assign(bodies.size(), Vector3::zero());
    bodyVelocity.resize(bodies.size());
    for (size_t b = 0; b < bodies.size(); ++b)
      if (bodyMovable[b]) bodyVelocity[b] = bodies[b]->velocity;
    for (int iteration = 0; iteration < kPushIterations; ++iteration) {
      bool pushed = false;
      for (size_t k = 0; k < candidates.size(); ++k) {
        auto [i, j] = candidates[k];
        if (indexedTrigger[i] || indexedTrigger[j]) continue;
        int32_t bi = indexedBody[i], bj = indexedBody[j];
        bool mi = bi >= 0 && bodyMovable[static_cast<size_t>(bi)];
        bool mj = bj >= 0 && bodyMovable[static_cast<size_t>(bj)];
        if (!mi && !mj) continue;
        const std::optional<detail::Contact>& c = contactOf(k);
        if (!c || c->depth <= kPushSlop) continue;
        Vector3 n = c->normal;
        float depth = c->depth * (mi && mj ? 0.5f : 1.0f);
        if (mi) push(bi, n * depth);
        if (mj) push(bj, n * -depth);
        // Moved apart along the normal, the pair now just touches; only a later push of one of
        // its bodies makes it worth testing again.
        contacts[k] = {detail::Contact{n, 0.0f}, versionOf(bi), versionOf(bj), contactStep};
        pushed = true;
      }
      if (!pushed) break;
    }
    applyPushes();
  }

  // Calls hit(collider, distance, serial) for every collider the ray enters, in no set order,
  // until hit returns false; colliders on `except` (when not nullptr) are passed over untested.
  template <class Hit>
  void alongRay(unsigned long long tree, const Vector3& origin, const Vector3& dir, float maxDistance, int layerMask,
                const GameObject* except, Hit&& hit);

  bool receives(const GameObject& o) {
    for (const auto& comp : o.components()) {
      int8_t& verdict = reportTypes[comp->typeSerial()];
      if (verdict == 0) verdict = comp->hasPhysicsReports() ? 1 : -1;
      if (verdict > 0) return true;
    }
    return false;
  }

  // Whether a report to this collider could reach a component (disabled ones count too: they
  // may be enabled before the report goes out).
  bool heard(Collider& c, unsigned long long scene) {
    detail::PhysicsLink& l = c.link_;
    if (l.heardScene != scene || l.heardBodies != bodyEpoch) {
      const GameObject& own = c.gameObject();
      l.heard = receives(own) || (l.body && &l.body->gameObject() != &own && receives(l.body->gameObject()));
      l.heardScene = scene;
      l.heardBodies = bodyEpoch;
    }
    return l.heard;
  }

  static bool touches(const WorldShape& a, const WorldShape& b, bool trigger) {
    std::optional<detail::Contact> c = detail::contact(a, b, PhysicsWorld::kContactSkin);
    return c && !(trigger && c->depth <= 0);
  }

  // Which sides are quiet this step; the rest of the step looks only for pairs with a heard side.
  void sortOutQuiet(unsigned long long scene) {
    quietScene = scene;
    quietBodies = bodyEpoch;
    quietSide.resize(indexed.size());
    for (size_t i = 0; i < indexed.size(); ++i) {
      int32_t b = indexedBody[i];
      quietSide[i] = !(b >= 0 && bodyMovable[static_cast<size_t>(b)]) && !heard(*colliders[i], scene);
    }
    quietLive = true;
  }

  // Whether the pair at these positions of this step's index touched after the step before;
  // `before` holds that step's pairs that were worked out then. A quiet pair of that step was a
  // candidate exactly when the broad phase would have found it: both bounds finite and
  // overlapping, different bodies.
  bool touchedBefore(const PairSet& before, uint64_t key, uint32_t i, uint32_t j) const {
    if (before.contains(key)) return true;
    if (!quietBeforeLive) return false;
    uint32_t a = previousSlot[i], b = previousSlot[j];
    if (a == kNoSlot || b == kNoSlot || !previousQuiet[a] || !previousQuiet[b]) return false;
    if (a > b) std::swap(a, b);
    const Aabb &ba = previousBounds[a], &bb = previousBounds[b];
    if (previousBody[a] == previousBody[b] || !finite(ba.min) || !finite(ba.max) || !finite(bb.min) ||
        !finite(bb.max) || !ba.overlaps(bb))
      return false;
    return touches(previousShapes[a], previousShapes[b], previousTrigger[a] || previousTrigger[b]);
  }

  Report reportOf(const Touch& t) const {
    uint32_t a = t.i, b = t.j;
    if (indexedSerial[a] > indexedSerial[b]) std::swap(a, b);
    return {t.key, indexed[a], indexed[b], indexedSerial[a], indexedSerial[b], t.trigger};
  }

  // Overlaps that began this step, in order of the colliders' serials, into `reports`.
  void beginnings() {
    touchingNext.reset(candidates.size());
    begun.clear();
    for (size_t k = 0; k < candidates.size(); ++k) {
      auto [i, j] = candidates[k];
      uint64_t key = pairKey(indexedSerial[i], indexedSerial[j]);
      // Both shapes as the last step ended them, with the same flags and bodies: the pair was a
      // candidate then too, and the contact test would give what it gave.
      if (carried[i] && carried[j]) {
        if (touchedBefore(touching, key, i, j)) touchingNext.insert(key);
        continue;
      }
      bool trigger = indexedTrigger[i] || indexedTrigger[j];
      const std::optional<detail::Contact>& c = contactOf(k);
      if (!c || (trigger && c->depth <= 0)) continue;
      touchingNext.insert(key);
      if (!touchedBefore(touching, key, i, j)) begun.push_back({key, i, j, trigger});
    }
    std::swap(touching, touchingNext);
    std::sort(begun.begin(), begun.end(), [](const Touch& a, const Touch& b) { return a.key < b.key; });
    reports.clear();
    for (const Touch& t : begun) reports.push_back(reportOf(t));
  }

  // Works out this step's quiet pairs now: their touching state, and while reports go out, the
  // reports they begin that come after the one going out, merged in key order. Until then those
  // reports could reach no component, as nothing in the scene changed.
  void settleQuiet() {
    begun.clear();
    if (quietLive) {
      quietPairs.clear();
      broad.overlappingPairs(quietPairs, quietSide, detail::BroadPhase::Among::quiet);
      for (auto [i, j] : quietPairs) {
        if (indexedBody[i] == indexedBody[j]) continue;
        uint64_t key = pairKey(indexedSerial[i], indexedSerial[j]);
        bool trigger = indexedTrigger[i] || indexedTrigger[j];
        if (!touches(shapes[i], shapes[j], trigger)) continue;
        touching.insert(key);
        if (delivering && !touchedBefore(touchingNext, key, i, j)) begun.push_back({key, i, j, trigger});
      }
    }
    quietLive = quietBeforeLive = false;
    if (begun.empty()) return;
    const uint64_t after = nextReport > 0 ? reports[nextReport - 1].key : 0;
    std::sort(begun.begin(), begun.end(), [](const Touch& a, const Touch& b) { return a.key < b.key; });
    const auto middle = static_cast<std::ptrdiff_t>(reports.size());
    for (const Touch& t : begun)
      if (t.key > after) reports.push_back(reportOf(t));
    std::inplace_merge(reports.begin() + static_cast<std::ptrdiff_t>(nextReport), reports.begin() + middle,
                       reports.end(), [](const Report& a, const Report& b) { return a.key < b.key; });
  }
};

// ---------------------------------------------------------------- components

RigidBody* Collider::attachedRigidBody() const { return Engine::current().service<PhysicsWorld>().bodyOf(*this); }

void Collider::onActivate() { Engine::current().service<PhysicsWorld>().colliderStarted(*this); }

void Collider::onDeactivate() { Engine::current().service<PhysicsWorld>().colliderStopped(*this); }

void RigidBody::onActivate() { Engine::current().service<PhysicsWorld>().bodyStarted(*this); }

void RigidBody::onDeactivate() { Engine::current().service<PhysicsWorld>().bodyStopped(*this); }

// ---------------------------------------------------------------- world

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), state_(std::make_unique<State>()) {}

PhysicsWorld::~PhysicsWorld() = default;

int PhysicsWorld::colliderCount() const { return static_cast<int>(state_->colliders.size()); }

int PhysicsWorld::bodyCount() const { return static_cast<int>(state_->bodies.size()); }

void PhysicsWorld::colliderStarted(Collider& c) {
  if (c.link_.serial != 0) return;
  State& s = *state_;
  c.link_.serial = s.newSerial();
  c.link_.slot = static_cast<uint32_t>(s.colliders.size());
  c.link_.bodyStamp = ~uint64_t{0};
  s.colliders.push_back(&c);
  s.unindexed.emplace_back(&c, c.link_.serial);
}

void PhysicsWorld::colliderStopped(Collider& c) {
  if (c.link_.serial == 0) return;
  State& s = *state_;
  Collider* last = s.colliders.back();
  s.colliders[c.link_.slot] = last;
  last->link_.slot = c.link_.slot;
  s.colliders.pop_back();
  // Its serial dies with it: overlaps it had end, and a later start is a new entry.
  c.link_.serial = 0;
}

void PhysicsWorld::bodyStarted(RigidBody& b) {
  if (b.link_.serial != 0) return;
  State& s = *state_;
  b.link_.serial = s.newSerial();
  b.link_.slot = static_cast<uint32_t>(s.bodies.size());
  s.bodies.push_back(&b);
  s.bodyByObject.emplace(&b.gameObject(), &b);
  ++s.bodyEpoch;
}

void PhysicsWorld::bodyStopped(RigidBody& b) {
  if (b.link_.serial == 0) return;
  State& s = *state_;
  RigidBody* last = s.bodies.back();
  s.bodies[b.link_.slot] = last;
  last->link_.slot = b.link_.slot;
  s.bodies.pop_back();
  b.link_.serial = 0;
  auto it = s.bodyByObject.find(&b.gameObject());
  if (it != s.bodyByObject.end() && it->second == &b) {
    s.bodyByObject.erase(it);
    for (RigidBody* other : b.gameObject().getComponents<RigidBody>())
      if (other->link_.serial != 0) {
        s.bodyByObject.emplace(&b.gameObject(), other);
        break;
      }
  }
  ++s.bodyEpoch;
}

RigidBody* PhysicsWorld::bodyOf(const Collider& c) const { return state_->lookupBody(c.gameObject()); }

void PhysicsWorld::physicsStep() {
  State& s = *state_;
  s.moveBodies(gravity, engine_.time().frameTime);
  s.rebuildIndex(engine_.hierarchyVersion(), true);
  s.sortOutQuiet(engine_.sceneVersion());
  s.candidates.clear();
  // Pushes follow the pairs' order; without a body to push, nothing does (beginnings go out in
  // key order), so a few heard shapes are tested against all instead of searched in the grid.
  const bool pushing = std::any_of(s.bodyMovable.begin(), s.bodyMovable.end(), [](char m) { return m != 0; });
  if (pushing || !s.broad.heardPairsAnyOrder(s.candidates, s.quietSide, kMostHeardTestedAgainstAll))
    s.broad.overlappingPairs(s.candidates, s.quietSide, detail::BroadPhase::Among::heard);
  // Only pairs with a body report or push; colliders of one body never meet each other.
  std::erase_if(s.candidates, [&](const std::pair<uint32_t, uint32_t>& p) {
    int32_t a = s.indexedBody[p.first], b = s.indexedBody[p.second];
    return a == b;
  });
  s.resolve();
  s.beginnings();

  auto live = [](const Ref<Collider>& r, uint32_t serial) -> Collider* {
    Collider* c = r.get();
    return c && c->link_.serial == serial && c->isActiveAndEnabled() && !c->destroyPending() ? c : nullptr;
  };
  // Tells the components on `self`'s object (and on its body's object) about `other`; false when
  // either side went away during the reports.
  auto tell = [&](const Ref<Collider>& self, uint32_t selfSerial, const Ref<Collider>& other, uint32_t otherSerial,
                  bool trigger) {
    Collider* me = live(self, selfSerial);
    if (!me || !live(other, otherSerial)) return false;
    std::vector<Ref<Component>>& receivers = s.receivers;
    receivers.clear();
    for (auto& comp : me->gameObject().components()) receivers.emplace_back(comp.get());
    if (RigidBody* body = s.lookupBody(me->gameObject()); body && &body->gameObject() != &me->gameObject())
      for (auto& comp : body->gameObject().components()) receivers.emplace_back(comp.get());
    for (const Ref<Component>& r : receivers) {
      Component* comp = r.get();
      if (!comp || !comp->isActiveAndEnabled() || comp->destroyPending()) continue;
      Collider* o = live(other, otherSerial);
      if (!o || !live(self, selfSerial)) return false;
      if (trigger) comp->onTriggerEntry(*o);
      else comp->onCollisionStart(*o);
    }
    return true;
  };
  s.delivering = true;
  for (s.nextReport = 0; s.nextReport < s.reports.size();) {
    const Report r = s.reports[s.nextReport++];  // a copy: settling quiet pairs may add reports
    if (tell(r.first, r.firstSerial, r.second, r.secondSerial, r.trigger))
      tell(r.second, r.secondSerial, r.first, r.firstSerial, r.trigger);
    if (s.quietLive && (engine_.sceneVersion() != s.quietScene || s.bodyEpoch != s.quietBodies)) s.settleQuiet();
  }
  s.delivering = false;
}

template <class Hit>
void PhysicsWorld::State::alongRay(unsigned long long tree, const Vector3& origin, const Vector3& dir, float maxDistance,
                                   int layerMask, const GameObject* except, Hit&& hit) {
  if (!indexBuilt || unindexed.size() > kMaxUnindexed) rebuildIndex(tree, false);
  // Whether the ray's test of this collider is made at all.
  auto tested = [&](const Collider& c) {
    const GameObject& o = c.gameObject();
    int layer = o.layer();
    return &o != except && layer >= 0 && layer <= 31 && ((static_cast<uint32_t>(layerMask) >> layer) & 1u) != 0;
  };
  // A hit the visitor turned down lets the walk go on; one it took ends it when it says so.
  auto consider = [&](Collider& c, const WorldShape& shape, uint32_t serial) {
    std::optional<float> t = detail::rayEntry(shape, origin, dir, maxDistance);
    return !t || hit(c, *t, serial);
  };
  bool more = true;
  broad.alongRay(origin, dir, maxDistance, [&](uint32_t i) {
    Collider* c = indexed[i].get();
    if (c && c->link_.serial == indexedSerial[i] && !c->destroyPending() && tested(*c))
      more = consider(*c, shapes[i], indexedSerial[i]);
    return more;
  });
  for (size_t k = 0; more && k < unindexed.size(); ++k) {
    Collider* c = unindexed[k].first.get();
    uint32_t serial = unindexed[k].second;
    if (c && c->link_.serial == serial && !c->destroyPending() && tested(*c)) more = consider(*c, shapeOf(*c), serial);
  }
}

namespace {

bool usableRay(const Vector3& origin, const Vector3& dir, float maxDistance) {
  return finite(origin) && finite(dir) && dir != Vector3::zero() && maxDistance >= 0;
}

}  // namespace

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 int layerMask) {
  std::vector<RaycastHit> hits;
  Vector3 dir = direction.normalized();
  if (!usableRay(origin, dir, maxDistance)) return hits;
  State& s = *state_;
  auto& found = s.rayFound;  // with the serial, to order equal distances
  found.clear();
  s.alongRay(engine_.hierarchyVersion(), origin, dir, maxDistance, layerMask, nullptr,
             [&](Collider& c, float t, uint32_t serial) {
               found.push_back({{&c, &c.gameObject(), t, origin + dir * t}, serial});
               return true;
             });
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first.distance != b.first.distance ? a.first.distance < b.first.distance : a.second < b.second;
  });
  hits.reserve(found.size());
  for (auto& f : found) hits.push_back(f.first);
  return hits;
}

bool PhysicsWorld::raycastAny(const Vector3& origin, const Vector3& direction, float maxDistance,
                              const GameObject* except, int layerMask) {
  Vector3 dir = direction.normalized();
  if (!usableRay(origin, dir, maxDistance)) return false;
  // A hit on `except` would not count, so its colliders are not even tested: the first hit ends it.
  bool any = false;
  state_->alongRay(engine_.hierarchyVersion(), origin, dir, maxDistance, layerMask, except, [&](Collider&, float, uint32_t) {
    any = true;
    return false;
  });
  return any;
}

// ---------------------------------------------------------------- registration

void detail::registerPhysicsTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  registry()
      .add<Collider>("Collider")
      .field("shape", &Collider::shape)
      .field("center", &Collider::center)
      .field("size", &Collider::size)
      .field("radius", &Collider::radius)
      .field("height", &Collider::height)
      .field("isTrigger", &Collider::isTrigger)
      .check([](const Collider& c, Problems& p) {
        if (!(c.size.x >= 0 && c.size.y >= 0 && c.size.z >= 0)) p.add("size", "must not be negative");
        // Sizes of a level, as its vectors are (registry.h).
        if (!(c.radius >= 0 && c.radius <= kMaxCoordinate))
          p.add("radius", c.radius < 0 ? "must not be negative" : "must be at most 100000 (the size of a level)");
        if (!(c.height >= 0 && c.height <= kMaxCoordinate))
          p.add("height", c.height < 0 ? "must not be negative" : "must be at most 100000 (the size of a level)");
      });
  registry()
      .add<RigidBody>("RigidBody")
      .field("isKinematic", &RigidBody::isKinematic)
      .field("useGravity", &RigidBody::useGravity)
      .field("constraints", &RigidBody::constraints)
      .field("velocity", &RigidBody::velocity);
}

}  // namespace platform
