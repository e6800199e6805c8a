// Scene objects, their transforms and their components.
//
// Lifecycle of a component (run by the Engine, documented in docs/runtime.md):
//   onCreate      once, when its object is first active in the scene (or at instantiation)
//   onActivate    each time object and component become active and enabled
//   onSetUp       once, before the first onFrame (also for a component first enabled later)
//   onFrame       every frame while active and enabled
//   onDeactivate  when it stops being active and enabled
//   onDestroy     when the object or component is destroyed (at the end of the frame)
// Physics reports, after the physics step: onTriggerEntry, onCollisionStart.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"

namespace platform {

class Collider;
class Component;
class Engine;
class GameObject;
struct TypeInfo;
const TypeInfo& typeInfoOf(std::type_index type);
// The registration number of a component type: 0, 1, 2, ... in the order types were registered.
size_t typeSerialOf(const TypeInfo& type);
// Registration refuses types beyond this, so a serial always indexes a verdict table below.
inline constexpr size_t kMaxComponentTypes = 512;

class Transform : public Object {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  GameObject& gameObject() const { return *owner_; }
  Transform* parent() const { return parent_; }
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* child(int i) const { return children_.at(static_cast<size_t>(i)); }
  // First direct child with this name, or nullptr.
  Transform* findChild(const std::string& name) const;

  // Makes this a child of `parent` (nullptr: a root). With keepWorld the world pose stays put.
  void setParent(Transform* parent, bool keepWorld = true);

  // Setting a value bit for bit equal to the one held changes nothing, so the cached world pose
  // stays valid (and poseVersion() stays put).
  const Vector3& localPosition() const { return localPosition_; }
  void setLocalPosition(const Vector3& p) {
    if (sameBits(localPosition_, p)) return;
    localPosition_ = p;
    markDirty(kPositionStale);
  }
  const Quaternion& localRotation() const { return localRotation_; }
  void setLocalRotation(const Quaternion& q) {
    if (sameBits(localRotation_, q)) return;
    localRotation_ = q;
    markDirty(kPositionStale | kRotationStale);
  }
  const Vector3& localScale() const { return localScale_; }
  void setLocalScale(const Vector3& s) {
    if (sameBits(localScale_, s)) return;
    localScale_ = s;
    markDirty(kPositionStale | kScaleStale);
  }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalEulerAngles(const Vector3& e) { setLocalRotation(Quaternion::euler(e)); }

  // The world pose is cached and worked out again only after this transform or one above it
  // changed (see refresh()). Returned by value: a later change never shows through a copy.
  Vector3 position() const {
    refresh();
    return worldPosition_;
  }
  void setPosition(const Vector3& world);
  Quaternion rotation() const {
    refresh();
    return worldRotation_;
  }
  void setRotation(const Quaternion& world);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(const Vector3& e) { setRotation(Quaternion::euler(e)); }
  // Product of the scales up the hierarchy (rotations ignored).
  Vector3 lossyScale() const {
    refresh();
    return worldScale_;
  }

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }

  // Changes whenever the world pose may have changed (this transform's or one above it), so a
  // value worked out from the pose can be kept while it stays the same.
  uint64_t poseVersion() const { return poseVersion_; }
  // Changes whenever the world pose of a child may have changed or a child was given another
  // parent: a copy of the children's poses taken while they were all clean (just read) stays
  // exact while this stays the same, without visiting them. (A destroyed child is not counted;
  // ObjectTable::removals() tells of that.) Counts modulo 2^32.
  uint32_t childPoseChanges() const { return childPoseChanges_; }

  Vector3 transformPoint(const Vector3& local) const;
  Vector3 inverseTransformPoint(const Vector3& world) const;

  void translate(const Vector3& worldDelta) { setPosition(position() + worldDelta); }
  // Turns by Euler degrees about the object's own axes.
  void rotate(const Vector3& eulerDeg) { setLocalRotation(localRotation_ * Quaternion::euler(eulerDeg)); }
  // Turns about a world axis through a world point, moving the object with the turn.
  void rotateAround(const Vector3& point, const Vector3& axis, float degrees);
  // Points forward at the target, keeping `up` as close to up as possible.
  void lookAt(const Vector3& target, const Vector3& up = Vector3::up());

 private:
  friend class GameObject;
  friend class Engine;
  // Which parts of the world pose are stale. A moved transform and everything below it must work
  // their world positions out again, but their world rotations and scales stay as they are: a
  // soldier stepping to its slot every frame keeps its rotation's product. The position is stale
  // whenever anything is.
  static constexpr uint8_t kPositionStale = 1, kRotationStale = 2, kScaleStale = 4;
  static constexpr uint8_t kAllStale = kPositionStale | kRotationStale | kScaleStale;
  // A transform whose pose changed, and everything below it, must work `parts` of its world pose
  // out again. A transform's stale parts include its parent's, so where a transform has them all
  // stale already, so has its subtree and marking stops there.
  void markDirty(uint8_t parts = kAllStale) {
    if ((stale_ & parts) != parts) markSubtreeDirty(parts);
  }
  void markSubtreeDirty(uint8_t parts);
  // Works out the stale parts of the world pose, the parent's first. The values are exactly those
  // of the parent chain's own products (position through the chain's transformPoint), only not
  // redone on every read.
  void refresh() const {
    if (stale_) recompute();
  }
  void recompute() const;

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
  mutable Vector3 worldPosition_;
  mutable Quaternion worldRotation_;
  mutable Vector3 worldScale_ = Vector3::one();
  mutable uint8_t stale_ = kAllStale;
  // Parts every child has stale (and so everything below): marking them need not visit the
  // children again, which spares a soldier that moves every frame a walk over its equipment's
  // transforms. Cleared by a child's recompute(); a new child is marked as setParent() attaches it.
  mutable uint8_t childrenStale_ = 0;
  uint32_t childPoseChanges_ = 0;  // in what would be padding
  uint64_t poseVersion_ = 0;

  template <class T>
  static bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
  }
};

// Inline, so that its callers keep the point in registers: the physics step asks this of every
// collider's centre, and a moved transform's world position is the parent's.
inline Vector3 Transform::transformPoint(const Vector3& local) const {
  // Up the chain, each transform's own pose in turn.
  Vector3 p = local;
  for (const Transform* t = this; t; t = t->parent_) p = t->localPosition_ + t->localRotation_ * Vector3::scale(t->localScale_, p);
  return p;
}

class GameObject : public Object {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(const std::string& t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int l) { layer_ = l; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  // Active itself and all its parents, and part of the running scene.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Runs activation or deactivation steps of the subtree's components as their state changes.
  void setActive(bool active);
  // Grows whenever any object's own active flag changes, so that a list filtered by that flag
  // can tell whether it is still current without walking its objects again.
  static uint64_t activeFlagChanges() { return activeFlagChanges_; }

  // Kept alive across level loads (roots only; a child goes with its root).
  void keepAcrossLoads() { keepAcrossLoads_ = true; }
  bool keptAcrossLoads() const { return keepAcrossLoads_; }
  // A template: never runs, never found, only copied.
  bool isTemplate() const { return isTemplate_; }

  // Path from the root, names joined by '/'.
  std::string path() const;
  // Marked by Engine::destroy (itself or a parent) and going at the end of this frame.
  bool destroyPending() const;

  // First component of type T (a class or an interface), or nullptr.
  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  // On this object or the nearest parent that has one.
  template <class T>
  T* getComponentInParent() const;
  // On this object or its descendants, depth first; inactive ones only when asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Adds a component; in a running scene its creation and activation run at once.
  template <class T>
  T& addComponent() {
    auto c = std::make_unique<T>();
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  Component& attach(std::unique_ptr<Component> c);

 private:
  friend class Engine;
  friend class Component;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool inScene_ = false;
  bool isTemplate_ = false;
  bool keepAcrossLoads_ = false;
  bool pendingDestroy_ = false;
  inline static uint64_t activeFlagChanges_ = 1;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

class Component : public Object {
 public:
  Component() = default;
  // Copies fields only; the copy belongs to no object until attached.
  Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const { return owner_->transform(); }
  const std::string& name() const { return owner_->name(); }
  const std::string& tag() const { return owner_->tag(); }
  bool compareTag(const std::string& t) const { return owner_->compareTag(t); }

  bool enabled() const { return enabled_; }
  // Runs activation or deactivation when the component's running state changes.
  void setEnabled(bool e);
  bool isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy() && created_; }
  // For a component whose onFrame has nothing to do until something calls on it again (an
  // effect that is not playing): while it rests, the frame loop does not call its onFrame, and
  // so never touches it; every other step runs as usual. A copy starts awake.
  void setFrameStepResting(bool resting);
  // Marked by Engine::destroy (itself or its object) and going at the end of this frame.
  bool destroyPending() const { return pendingDestroy_ || (owner_ && owner_->destroyPending()); }

  template <class T>
  T* getComponent() const { return owner_->getComponent<T>(); }
  // The registration number of this component's concrete type (see typeSerialOf), once attached.
  size_t typeSerial() const { return typeSerial_; }

  // The registered description of this component's type.
  virtual const TypeInfo& typeInfo() const = 0;
  // A field-for-field copy, used when a template is copied.
  virtual std::unique_ptr<Component> clone() const = 0;
  // Whether the type has a per-frame step (onFrame or onSetUp of its own or of a base below
  // Component). Only such components are in the engine's per-frame list; data-only components
  // (colliders, renderers, records) cost nothing per frame.
  virtual bool hasFrameStep() const = 0;
  // Whether the type receives physics reports (onTriggerEntry or onCollisionStart of its own or
  // of a base below Component); the physics step need not work out reports nobody receives.
  virtual bool hasPhysicsReports() const = 0;

 protected:
  virtual void onCreate() {}
  virtual void onActivate() {}
  virtual void onSetUp() {}
  virtual void onFrame() {}
  virtual void onDeactivate() {}
  virtual void onDestroy() {}

 public:
  // Physics reports; `other` is the collider met, valid during the call.
  virtual void onTriggerEntry(Collider& other) {}
  virtual void onCollisionStart(Collider& other) {}

 private:
  friend class Engine;
  friend class GameObject;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool running_ = false;  // activation ran and deactivation has not
  bool setUp_ = false;
  bool pendingDestroy_ = false;
  bool frameStepResting_ = false;  // see setFrameStepResting
  uint32_t typeSerial_ = 0;  // set when attached; see componentAs()
  uint32_t frameSlot_ = UINT32_MAX;  // its place in the engine's per-frame list, if listed

  template <class T>
  friend T* componentAs(Component* c);
};

// Whether the components of each concrete type (by registration number) are T's: 0 not known
// yet, 1 a T, -1 not a T. Relaxed is enough since every thread would work out the same.
template <class T>
struct TypeVerdicts {
  static inline std::atomic<int8_t> table[kMaxComponentTypes];
};

// The kept verdict on whether components of the type with this registration number are T's
// (see TypeVerdicts); a type not yet asked about gives 0.
template <class T>
int8_t knownVerdict(size_t typeSerial) {
  if constexpr (std::is_same_v<T, Component>) return 1;
  else return TypeVerdicts<T>::table[typeSerial].load(std::memory_order_relaxed);
}

// `c` as a T (a component class or an interface), or nullptr. Whether a component's concrete type
// is a T never changes, so each verdict is worked out once per (T, concrete type) with a
// dynamic_cast and kept; look-ups, which game code and tools make every frame, then cost an
// indexed load instead of a walk of the type's inheritance data.
template <class T>
T* componentAs(Component* c) {
  if constexpr (std::is_same_v<T, Component>) {
    return c;
  } else {
    std::atomic<int8_t>& slot = TypeVerdicts<T>::table[c->typeSerial_];
    int8_t verdict = slot.load(std::memory_order_relaxed);
    if (verdict == 0) {
      verdict = dynamic_cast<T*>(c) ? 1 : -1;
      slot.store(verdict, std::memory_order_relaxed);
    }
    if (verdict < 0) return nullptr;
    if constexpr (std::is_base_of_v<Component, T>)
      return static_cast<T*>(c);
    else
      return dynamic_cast<T*>(c);  // an interface: the cast finds the base's address
  }
}

template <class T>
T* GameObject::getComponent() const {
  for (auto& c : components_)
    if (auto* t = componentAs<T>(c.get()); t && !c->pendingDestroy_) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (auto* t = componentAs<T>(c.get()); t && !c->pendingDestroy_) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (T* c = t->gameObject().getComponent<T>()) return c;
  return nullptr;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return nullptr;
  if (T* c = getComponent<T>()) return c;
  for (Transform* ch : transform_.children())
    if (T* c = ch->gameObject().getComponentInChildren<T>(includeInactive)) return c;
  return nullptr;
}

// Declares the type plumbing of a component class; the type itself is registered in a
// registration function (see registry.h).
#define PHALANX_COMPONENT(Class)                                                  \
 public:                                                                          \
  static const ::platform::TypeInfo& staticType() {                               \
    static const ::platform::TypeInfo& type = ::platform::typeInfoOf(typeid(Class)); \
    return type;                                                                  \
  }                                                                               \
  const ::platform::TypeInfo& typeInfo() const override { return staticType(); } \
  std::unique_ptr<::platform::Component> clone() const override {                 \
    return std::make_unique<Class>(*this);                                        \
  }                                                                               \
  bool hasFrameStep() const override {                                            \
    using NoStep = void (::platform::Component::*)();                             \
    return !std::is_same_v<decltype(&Class::onFrame), NoStep> ||                  \
           !std::is_same_v<decltype(&Class::onSetUp), NoStep>;                    \
  }                                                                               \
  bool hasPhysicsReports() const override {                                       \
    using NoReport = void (::platform::Component::*)(::platform::Collider&);      \
    return !std::is_same_v<decltype(&Class::onTriggerEntry), NoReport> ||         \
           !std::is_same_v<decltype(&Class::onCollisionStart), NoReport>;         \
  }

}  // namespace platform
