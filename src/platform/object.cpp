/*
 * Keeps the transform tree with its lazily computed world poses, and the objects and components
 * attached to it. Changing a pose only marks the transform and its descendants stale; recompute()
 * later rebuilds the world values from the parent's. Setters for world values convert to local
 * ones, which are what is stored. Changes of parent, activity, components and their flags are
 * passed on to the current Engine if there is one, and apart from a change of parent only for
 * objects in the scene.
 */
#include "platform/object.h"

#include <algorithm>

#include "platform/engine.h"

namespace platform {

// ---- Transform

Transform* Transform::findChild(const std::string& name) const {
  for (Transform* c : children_)
    if (c->gameObject().name() == name) return c;
  return nullptr;
}

void Transform::setParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  for (Transform* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // The world pose has to be read before parent_ changes, because it is derived through the old
  // parent.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    ++parent_->childPoseChanges_;
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  markDirty();
  if (keepWorld) {
    setRotation(worldRot);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
    // A world scale of 6 under a parent scale of 2 becomes a local 3. An axis the parent scales to
    // zero keeps the world figure, as no local value could restore it.
    auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
    setLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
    setPosition(worldPos);
  }
  if (Engine::hasCurrent()) Engine::current().parentChanged(*owner_);
}

void Transform::markSubtreeDirty(uint8_t parts) {
  // A pose read since the last marking (the position clean) may now differ.
  if (!(stale_ & kPositionStale)) {
    ++poseVersion_;
    // Every way a pose changes marks the transform while it is clean, so the parent hears of it.
    if (parent_) ++parent_->childPoseChanges_;
  }
  stale_ |= parts;
  // The children already carry these marks, so repeated changes to a parent do not walk the
  // subtree again.
  if ((childrenStale_ & parts) == parts) return;
  for (Transform* c : children_) c->markDirty(parts);
  childrenStale_ |= parts;
}

void Transform::recompute() const {
  if (parent_) {
    // The parent comes first, since its cached worldRotation_ is read directly below.
    parent_->refresh();
    worldPosition_ = parent_->transformPoint(localPosition_);
    if (stale_ & kRotationStale) worldRotation_ = parent_->worldRotation_ * localRotation_;
  } else {
    worldPosition_ = localPosition_;
    worldRotation_ = localRotation_;
  }
  if (stale_ & kScaleStale) {
    // Multiplied from this transform upwards, as the scale is defined.
    Vector3 s = localScale_;
    for (Transform* p = parent_; p; p = p->parent_) s = Vector3::scale(s, p->localScale_);
    worldScale_ = s;
  }
  stale_ = 0;
  // This child is now clean, so the parent may no longer assume that its children are stale;
  // otherwise its next change would stop early and leave this pose outdated.
  if (parent_) parent_->childrenStale_ = 0;
}

void Transform::setPosition(const Vector3& world) {
  setLocalPosition(parent_ ? parent_->inverseTransformPoint(world) : world);
}

void Transform::setRotation(const Quaternion& world) {
  // World rotation is parent times local, so the parent's inverse goes on the left. Normalising
  // stops rounding errors from building up.
  setLocalRotation(parent_ ? (parent_->rotation().inverse() * world).normalized() : world);
}

// Works from the root down, undoing position, then rotation, then scale at each level. For a root
// at (1, 0, 0) with scale 2 and no turn, (5, 0, 0) gives (2, 0, 0). An axis with zero scale gives
// 0.
Vector3 Transform::inverseTransformPoint(const Vector3& world) const {
  Vector3 p = parent_ ? parent_->inverseTransformPoint(world) : world;
  Vector3 l = localRotation_.inverse() * (p - localPosition_);
  auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
  return {div(l.x, localScale_.x), div(l.y, localScale_.y), div(l.z, localScale_.z)};
}

void Transform::rotateAround(const Vector3& point, const Vector3& axis, float degrees) {
  Quaternion q = Quaternion::angleAxis(degrees, axis);
  // Turns the offset from the pivot: from (0, 0, 1), 90 degrees about +y around the origin leads
  // to (1, 0, 0).
  setPosition(point + q * (position() - point));
  setRotation((q * rotation()).normalized());
}

void Transform::lookAt(const Vector3& target, const Vector3& up) {
  Vector3 d = target - position();
  // A target at practically the same place gives no direction, so the rotation is kept.
  if (d.sqrMagnitude() < 1e-12f) return;
  setRotation(Quaternion::lookRotation(d, up));
}

// ---- GameObject

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  ++activeFlagChanges_;
  if (inScene_ && Engine::hasCurrent()) Engine::current().refreshActivity(*this);
}

std::string GameObject::path() const {
  std::string p = name_;
  // Each ancestor is put in front, so the root's name comes first.
  for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
  return p;
}

// An object counts as pending as soon as any ancestor is.
bool GameObject::destroyPending() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (t->gameObject().pendingDestroy_) return true;
  return false;
}

Component& GameObject::attach(std::unique_ptr<Component> c) {
  // Taken before the pointer is moved into the list. The owner and type serial are set before the
  // engine hears of the component, so it finds both filled in.
  Component& ref = *c;
  c->owner_ = this;
  c->typeSerial_ = static_cast<uint32_t>(typeSerialOf(c->typeInfo()));
  components_.push_back(std::move(c));
  if (inScene_ && Engine::hasCurrent()) Engine::current().componentAttached(*this, ref);
  return ref;
}

// ---- Component

Component::~Component() = default;

void Component::setFrameStepResting(bool resting) {
  // Setting the same value again returns here, so the engine is told only of real changes.
  if (frameStepResting_ == resting) return;
  frameStepResting_ = resting;
  if (owner_ && owner_->inScene_ && Engine::hasCurrent()) Engine::current().componentRestingChanged(*this);
}

void Component::setEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  if (owner_ && owner_->inScene_ && Engine::hasCurrent()) Engine::current().componentEnabledChanged(*this);
}

}  // namespace platform
