/*
 * Owns the game's objects and drives them frame by frame. step() moves the clock, then runs
 * set-ups, frame steps, delayed calls, routines, physics, queued destruction and drawing, with a
 * pending level load last. Changes to the scene settle the activity flags of a whole tree before
 * any component step runs, since those steps are game code that may change the scene again.
 * frameList_, frameState_, frameDue_ and awaitingSetUp_ describe the same entries and must change
 * together. A new engine becomes the current one and its destructor brings back the one before, so
 * nested engines must end in reverse order.
 */
#include "platform/engine.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <limits>
#include <unordered_set>
#include <utility>

#include "platform/registry.h"

namespace platform {

namespace {
Engine* g_engine = nullptr;

struct StaticField {
  void* field;
  std::unique_ptr<SavedStaticValue> (*save)(void* field);
  void (*reset)(void* field);
  bool onLevelLoad;
};
std::vector<StaticField>& staticFields() {
  // Built on first use, so static initialisers in other source files can register fields whatever
  // order they run in.
  static std::vector<StaticField> fields;
  return fields;
}
}  // namespace

void registerStaticField(void* field, std::unique_ptr<SavedStaticValue> (*save)(void* field), void (*reset)(void* field),
                         bool onLevelLoad) {
  staticFields().push_back({field, save, reset, onLevelLoad});
}

void runStaticResets(bool levelLoad) {
  for (auto& f : staticFields())
    if (!levelLoad || f.onLevelLoad) f.reset(f.field);
}

Engine::Engine() {
  static std::atomic<unsigned long long> engines{0};
  // Unique among all engines of the process, counting from 1.
  serial_ = ++engines;
  previousTable_ = &ObjectTable::current();
  ObjectTable::setCurrent(&table_);
  previousEngine_ = g_engine;
  g_engine = this;
  // Saved before the reset below, or the values of the engine before this one would be lost.
  for (auto& f : staticFields()) savedStatics_.push_back(f.save(f.field));
  runStaticResets(false);
}

Engine::~Engine() {
  // Routines go first: destroying a coroutine runs the destructors of its locals, while the
  // objects they may refer to still exist.
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  delayed_.clear();
  frameList_.clear();
  frameState_.clear();
  frameDue_.clear();
  awaitingSetUp_ = 0;
  roots_.clear();
  templates_.clear();
  owned_.clear();
  serviceBySlot_.clear();
  services_.clear();
  serviceBySlot_.clear();  // in case a service asked for another while going
  // The engine before this one gets its class fields back (fields registered meanwhile reset).
  runStaticResets(false);
  for (auto& saved : savedStatics_) saved->restore();
  g_engine = previousEngine_;
  ObjectTable::setCurrent(previousTable_ == &table_ ? nullptr : previousTable_);
}

// The counter is shared by all engines and no number is given out twice.
size_t Engine::newServiceSlot() {
  static size_t next = 0;
  return next++;
}

Engine& Engine::current() {
  if (!g_engine) {
    std::fprintf(stderr, "phalanx: no engine is running\n");
    std::abort();
  }
  return *g_engine;
}

bool Engine::hasCurrent() { return g_engine != nullptr; }

// ---------------------------------------------------------------- frame loop

void Engine::step(float unscaledDt) {
  // Written as a negation so that NaN becomes 0 as well as a negative time; the clock cannot run
  // backwards.
  if (!(unscaledDt >= 0.0f)) unscaledDt = 0.0f;
  time_.unscaledFrameTime = unscaledDt;
  // The cap applies before the scale: after a long stall at time scale 2, game time moves by twice
  // kMaxFrameTime, while the unscaled clock takes the full stall.
  time_.frameTime = std::min(unscaledDt, Time::kMaxFrameTime) * time_.timeScale;
  time_.gameTime += time_.frameTime;
  time_.unscaledTime += unscaledDt;
  ++time_.frameCount;

  // Everything up to the level load is inside the step: calls that free objects at once are
  // refused there (allowedOutsideStep).
  inStep_ = true;
  // By index: a step may make a new service (a button's creation makes the button service), which
  // grows the list; the new one takes its turn at the end.
  for (size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->beginFrame();

  // Components added during a step start next frame: only the first `listed` entries take part.
  // Until the destruction below the list only grows (what would free a component is deferred),
  // so those entries stay where they are; the list itself may move as it grows. The states kept
  // beside it spare a visit to each component that has nothing to do in a pass: in most frames
  // none waits for its set-up, and pooled soldiers' components and resting ones are never
  // touched.
  const size_t listed = frameList_.size();
  // Stops as soon as nobody waits, so a frame without new components costs one comparison.
  for (size_t i = 0; i < listed && awaitingSetUp_ > 0; ++i) {
    if (!awaitsSetUp(frameState_[i])) continue;
    Component* c = frameList_[i];
    // Marked before the call, so onSetUp() runs once per component. The new state also lowers
    // awaitingSetUp_ and may make the entry due in the pass just below, in this same frame.
    c->setUp_ = true;
    setFrameState(i, frameState_[i] | kFrameSetUp);
    c->onSetUp();
  }
  runDueFrameSteps(listed);

  runDelayedCalls();
  runRoutines();
  for (size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->physicsStep();
  // Runs after the physics and before the drawing, so an object destroyed in this frame is no
  // longer there to be drawn.
  flushDestroyed();
  if (drawHook) drawHook();
  for (size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->endFrame();
  inStep_ = false;
  // Comes last because it frees objects at once, and by now no list of this step is being walked.
  loadPendingLevel();
}

// Returns true outside a step. Inside one it prints what to call instead and then aborts or
// returns false, depending on unsafeCallsAbort_.
bool Engine::allowedOutsideStep(const char* call, const char* instead) const {
  if (!inStep_) return true;
  std::fprintf(stderr, "phalanx: Engine::%s called inside a frame step would free what the step still uses; call %s\n",
               call, instead);
  if (unsafeCallsAbort_) std::abort();
  return false;
}

// ---------------------------------------------------------------- objects

GameObject& Engine::newObject(std::string name) {
  // Each object has its own allocation, so references to it stay valid when owned_ grows. It is
  // not in the scene yet, and its components do not run until addToScene().
  owned_.push_back(std::make_unique<GameObject>(std::move(name)));
  return *owned_.back();
}

GameObject& Engine::createObject(std::string name, Transform* parent) {
  GameObject& go = newObject(std::move(name));
  addToScene(go, parent);
  return go;
}

GameObject& Engine::createDetached(std::string name) { return newObject(std::move(name)); }

namespace {
void markSubtree(GameObject& go, FunctionRef<void(GameObject&)> fn) {
  fn(go);
  for (Transform* c : go.transform().children()) markSubtree(c->gameObject(), fn);
}
}  // namespace

void Engine::addToScene(GameObject& root, Transform* parent) {
  if (root.inScene_) return;
  if (parent) root.transform_.setParent(parent, false);
  addToScene(std::vector<GameObject*>{&root});
}

// All trees are marked, listed and settled before the first component step runs, so a step in the
// first tree already finds the objects of the last one. Roots already in the scene are skipped.
void Engine::addToScene(const std::vector<GameObject*>& roots) {
  std::vector<GameObject*> joined;
  for (GameObject* root : roots) {
    if (root->inScene_) continue;
    // Must come before noteTypeChanged(), which stamps types with the current version; once is
    // enough for the whole batch.
    if (joined.empty()) sceneChanged();
    if (!root->transform_.parent()) roots_.push_back(root);
    markSubtree(*root, [&](GameObject& go) {
      go.inScene_ = true;
      go.isTemplate_ = false;
      for (auto& c : go.components_) {
        noteTypeChanged(*c);
        if (c->hasFrameStep()) listForFrames(*c);
      }
    });
    joined.push_back(root);
  }
  std::vector<GameObject*> changed;
  for (GameObject* root : joined) settleActivity(*root, changed);
  runActivitySteps(changed);
}

void Engine::makeTemplate(GameObject& root) {
  // Only marks the tree; it does not join the scene, so no component of it is created or activated
  // here.
  markSubtree(root, [](GameObject& go) { go.isTemplate_ = true; });
  templates_.push_back(&root);
}

// An object is active when it is in the scene, its own flag is on and its parent is active.
// Parents are settled before children, so each child reads a final value. Only objects whose state
// flips are reported: turning off a parent reports it and its active child, but not a child that
// was already off. No game code runs here.
void Engine::settleActivity(GameObject& go, std::vector<GameObject*>& changed) {
  Transform* p = go.transform_.parent();
  bool want = go.inScene_ && go.activeSelf_ && (!p || p->gameObject().activeInHierarchy_);
  if (want != go.activeInHierarchy_) {
    go.activeInHierarchy_ = want;
    changed.push_back(&go);
  }
  for (Transform* c : go.transform_.children()) settleActivity(c->gameObject(), changed);
}

void Engine::runActivitySteps(const std::vector<GameObject*>& changed) {
  // Each object is re-checked in case an earlier step changed it again.
  for (GameObject* go : changed) {
    if (go->activeInHierarchy_) {
      // By index and with the flag read again each time, since a step may add components or switch
      // the object off halfway.
      for (size_t i = 0; i < go->components_.size() && go->activeInHierarchy_; ++i)
        runCreateAndActivate(*go->components_[i]);
    } else {
      for (size_t i = 0; i < go->components_.size() && !go->activeInHierarchy_; ++i) {
        runDeactivate(*go->components_[i]);
        // Routines end for good when their object goes inactive. Disabling just the component
        // takes the path through componentEnabledChanged(), which leaves its routines running.
        stopRoutines(*go->components_[i]);
      }
    }
  }
}

void Engine::refreshActivity(GameObject& root) {
  // Flags first, so that steps see the final state of the whole tree; then the steps.
  std::vector<GameObject*> changed;
  settleActivity(root, changed);
  runActivitySteps(changed);
}

void Engine::runCreateAndActivate(Component& c) {
  if (c.pendingDestroy_ || !c.owner_->activeInHierarchy_) return;
  if (!c.created_) {
    // Set before the call, so a nested activation from within onCreate() cannot create the
    // component twice. A disabled component on an active object is created too, only not
    // activated.
    c.created_ = true;
    c.onCreate();
  }
  // Tested afresh, as onCreate() may have disabled the component, switched off its object or
  // already led to its activation.
  if (c.enabled_ && !c.running_ && c.owner_->activeInHierarchy_) {
    c.running_ = true;
    updateFrameState(c);
    c.onActivate();
  }
}

void Engine::runDeactivate(Component& c) {
  // Keeps the calls paired: onDeactivate() follows only an onActivate() that was started.
  if (!c.running_) return;
  c.running_ = false;
  updateFrameState(c);
  c.onDeactivate();
}

void Engine::componentAttached(GameObject& owner, Component& c) {
  if (c.hasFrameStep()) listForFrames(c);
  sceneChanged();
  noteTypeChanged(c);
  if (owner.activeInHierarchy_) runCreateAndActivate(c);
}

void Engine::componentEnabledChanged(Component& c) {
  // On an inactive object only the flag counts for now; runCreateAndActivate() reads it when the
  // object becomes active.
  if (!c.owner_->activeInHierarchy_) return;
  if (c.enabled_) runCreateAndActivate(c);
  else runDeactivate(c);
}

void Engine::parentChanged(GameObject& object) {
  ++hierarchyVersion_;
  sceneChanged();
  // Outside the scene only the version numbers move; root list and activity are settled by
  // addToScene().
  if (!object.inScene_) return;
  noteTypesChanged(object);
  bool isRoot = object.transform_.parent() == nullptr;
  auto it = std::find(roots_.begin(), roots_.end(), &object);
  if (isRoot && it == roots_.end()) roots_.push_back(&object);
  if (!isRoot && it != roots_.end()) roots_.erase(it);
  // The new parent may be inactive, or the old one was, so the moved tree can change state without
  // its own flags changing.
  refreshActivity(object);
}

namespace {
// Copies the tree of `src` (not yet in the scene), noting every copied object, transform and
// component in `map` and the copied components in `copies`, parents before children.
GameObject& cloneTree(const GameObject& src, RemapTable& map, std::vector<Component*>& copies,
                      FunctionRef<GameObject&(std::string)> make) {
  GameObject& go = make(src.name());
  go.setTag(src.tag());
  go.setLayer(src.layer());
  if (!src.activeSelf()) go.setActive(false);
  go.transform().setLocalPosition(src.transform().localPosition());
  go.transform().setLocalRotation(src.transform().localRotation());
  go.transform().setLocalScale(src.transform().localScale());
  map.add(&src, &go);
  map.add(&src.transform(), &go.transform());
  for (auto& c : src.components()) {
    std::unique_ptr<Component> copy = c->clone();
    map.add(c.get(), copy.get());
    copies.push_back(copy.get());
    go.attach(std::move(copy));
  }
  for (Transform* child : src.transform().children()) {
    // The child's whole tree is copied before it is hung under its parent.
    GameObject& cc = cloneTree(child->gameObject(), map, copies, make);
    cc.transform().setParent(&go.transform(), false);
  }
  return go;
}
}  // namespace

// Works in two passes. A component may refer to an object that is copied later, so references are
// remapped only when the whole tree is in the map. The copy stays outside the scene, leaving the
// caller to place it first.
GameObject& Engine::copyTree(const GameObject& original) {
  RemapTable map;
  std::vector<Component*> copies;
  GameObject& copy = cloneTree(original, map, copies, [this](std::string n) -> GameObject& { return newObject(std::move(n)); });
  map.seal();
  // References into the copied tree now name the copies; each component remaps only its own.
  for (Component* c : copies) c->typeInfo().remapRefs(*c, map);
  return copy;
}

GameObject& Engine::instantiate(const GameObject& original, Transform* parent) {
  GameObject& copy = copyTree(original);
  addToScene(copy, parent);
  return copy;
}

GameObject& Engine::instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
  GameObject& copy = copyTree(original);
  // Parent and place are set before the copy joins the scene, so onCreate() and onActivate()
  // already see them.
  if (parent) copy.transform_.setParent(parent, false);
  copy.transform_.setPosition(position);
  copy.transform_.setRotation(rotation);
  addToScene(copy, parent);
  return copy;
}

void Engine::destroy(GameObject& object) {
  // Queued once, however often it is asked for. The object stays alive and active until
  // flushDestroyed().
  if (object.pendingDestroy_) return;
  object.pendingDestroy_ = true;
  destroyQueue_.push_back(&object);
}

void Engine::destroy(Component& component) {
  if (component.pendingDestroy_) return;
  component.pendingDestroy_ = true;
  // Clears its due bit at once, so onFrame() is not called any more, even later in the current
  // pass. onDeactivate() and onDestroy() follow when the queue is flushed.
  updateFrameState(component);
  destroyComponentQueue_.push_back(&component);
  // Look-ups stop finding it from now on.
  if (component.owner_ && component.owner_->inScene_) {
    sceneChanged();
    noteTypeChanged(component);
  }
}

void Engine::destroyImmediate(GameObject& object) { destroyImmediate(std::vector<GameObject*>{&object}); }

// Inside a step this falls back to the queue, so the trees still go, but at the end of the frame.
void Engine::destroyImmediate(const std::vector<GameObject*>& roots) {
  if (allowedOutsideStep("destroyImmediate", "Engine::destroy instead (it destroys at the end of the frame)")) {
    removeTrees(roots);
    return;
  }
  for (GameObject* root : roots) destroy(*root);
}

void Engine::flushDestroyed() {
  // A destruction step may destroy more: both queues are drained until neither holds anything.
  while (!destroyComponentQueue_.empty() || !destroyQueue_.empty()) {
    if (!destroyComponentQueue_.empty()) flushDestroyedComponents();
    if (!destroyQueue_.empty()) {
      std::vector<GameObject*> queue;
      queue.swap(destroyQueue_);
      // Ids are taken while every queued pointer is still valid. If a parent and its child are
      // both queued, removing the parent frees the child, and the child's id then finds nothing.
      std::vector<ObjectId> ids;
      for (GameObject* go : queue) ids.push_back(go->objectId());
      // A queued object may already have gone with its parent's tree.
      for (ObjectId id : ids)
        if (auto* go = static_cast<GameObject*>(table_.get(id))) removeTrees({go});
    }
  }
}

void Engine::flushDestroyedComponents() {
  std::vector<Component*> queue;
  // Swapped out first: what the steps below destroy lands in a new queue, which flushDestroyed()
  // takes in its next round.
  queue.swap(destroyComponentQueue_);
  // All steps run before anything is freed, so components destroyed together can still reach one
  // another in onDestroy().
  for (Component* c : queue) {
    runDeactivate(*c);
    if (c->created_) c->onDestroy();
  }
  for (Component* c : queue) markLeavingFrames(*c);
  unlistLeavingFrames();
  sceneChanged();
  for (Component* c : queue) noteTypeChanged(*c);
  for (Component* c : queue) {
    auto& list = c->owner_->components_;
    std::erase_if(list, [&](const std::unique_ptr<Component>& p) { return p.get() == c; });
  }
}

void Engine::sceneChanged() {
  // Shared by all engines, so a version number seen in one engine never turns up in another.
  static std::atomic<unsigned long long> changes{0};
  sceneVersion_ = ++changes;
}

void Engine::listForFrames(Component& c) {
  c.frameSlot_ = static_cast<uint32_t>(frameList_.size());
  frameList_.push_back(&c);
  frameState_.push_back(0);
  // One bit per entry, rounded up to whole words: 64 entries need one word, 65 need two.
  frameDue_.resize((frameList_.size() + 63) / 64);
  updateFrameState(c);
}

void Engine::updateFrameState(const Component& c) {
  // Ignores a component that is not listed; its slot number may be out of range or belong to
  // another entry.
  if (c.frameSlot_ >= frameState_.size() || frameList_[c.frameSlot_] != &c) return;
  setFrameState(c.frameSlot_, static_cast<uint8_t>((c.running_ && !c.pendingDestroy_ ? kFrameRunning : 0) |
                                                   (c.setUp_ ? kFrameSetUp : 0) |
                                                   (c.frameStepResting_ ? kFrameResting : 0)));
}

// Single entries change state only through here, which keeps the waiting count and the due bit in
// line. The old state is counted out before the new one is counted in.
void Engine::setFrameState(size_t slot, uint8_t state) {
  uint8_t& kept = frameState_[slot];
  if (awaitsSetUp(kept)) --awaitingSetUp_;
  kept = state;
  if (awaitsSetUp(kept)) ++awaitingSetUp_;
  const uint64_t bit = uint64_t{1} << (slot % 64);
  // Due means an exact match, so an added resting or leaving flag clears the bit. Slot 70 is bit 6
  // of word 1.
  if (state == kFrameDue) frameDue_[slot / 64] |= bit;
  else frameDue_[slot / 64] &= ~bit;
}

void Engine::runDueFrameSteps(size_t listed) {
  for (size_t base = 0; base < listed; base += 64) {
    const size_t word = base / 64;
    // Masks off entries added during this step. With 70 listed, the second word has 6 left and the
    // mask is 63. A full word is a separate case because shifting a 64-bit value by 64 is
    // undefined.
    const uint64_t inPass = listed - base >= 64 ? ~uint64_t{0} : (uint64_t{1} << (listed - base)) - 1;
    uint64_t due = frameDue_[word] & inPass;
    while (due != 0) {
      const int bit = std::countr_zero(due);
      frameList_[base + static_cast<size_t>(bit)]->onFrame();
      // The step may have started or stopped any entry: what is due after this one is read
      // again, as a visit of each entry in turn would find it.
      due = frameDue_[word] & inPass & ~((uint64_t{2} << bit) - 1);
    }
  }
}

void Engine::markLeavingFrames(const Component& c) {
  if (c.frameSlot_ < frameState_.size() && frameList_[c.frameSlot_] == &c)
    setFrameState(c.frameSlot_, frameState_[c.frameSlot_] | kFrameLeaving);
}

// Closes the gaps in one sweep and keeps the order, so the remaining components run their frame
// steps in the same sequence as before. It must run before the marked components are freed.
void Engine::unlistLeavingFrames() {
  size_t kept = 0;
  for (size_t i = 0; i < frameList_.size(); ++i) {
    Component* c = frameList_[i];
    if (frameState_[i] & kFrameLeaving) continue;  // counted out of awaitingSetUp_ when marked
    if (kept != i) {
      frameList_[kept] = c;
      frameState_[kept] = frameState_[i];
      // The slot is the component's way back to its state, so it has to follow each move.
      c->frameSlot_ = static_cast<uint32_t>(kept);
    }
    ++kept;
  }
  frameList_.resize(kept);
  frameState_.resize(kept);
  // Entries have moved to other bits, so the words are rebuilt from the states.
  frameDue_.assign((kept + 63) / 64, 0);
  for (size_t i = 0; i < kept; ++i)
    if (frameState_[i] == kFrameDue) frameDue_[i / 64] |= uint64_t{1} << (i % 64);
}

void Engine::noteTypeChanged(const Component& c) {
  const size_t serial = c.typeSerial();
  // Stamps the type with the current version, so sceneChanged() has to be called first; otherwise
  // the change would carry an old number.
  typeChangedAt_[serial] = sceneVersion_;
  // One past the highest serial noted so far: serial 7 gives at least 8.
  changedTypeBound_ = std::max(changedTypeBound_, serial + 1);
}

void Engine::noteTypesChanged(GameObject& root) {
  markSubtree(root, [&](GameObject& go) {
    for (auto& c : go.components_) noteTypeChanged(*c);
  });
}

// Each tree's steps run in turn, as if destroyed one by one; the engine's lists are then swept
// once for all of them. The steps run game code, which may add components or objects to a tree
// being taken down: each pass walks a snapshot of what is there, and the tree is walked again
// until a pass finds nothing new. What joins a tree that is going is inactive, so never created.
void Engine::removeTrees(const std::vector<GameObject*>& roots) {
  sceneChanged();
  std::unordered_set<GameObject*> gone;
  // Remembers components whose steps have run, so walking the tree again does not run them twice.
  std::unordered_set<const Component*> stepped;
  for (GameObject* root : roots) {
    // This root was inside a tree taken down earlier in the same call.
    if (gone.count(root) != 0) continue;
    std::vector<GameObject*> tree;
    for (bool grew = true; grew;) {
      std::vector<GameObject*> now;
      markSubtree(*root, [&](GameObject& go) { now.push_back(&go); });
      std::vector<Component*> fresh;
      for (GameObject* go : now) {
        go->activeInHierarchy_ = false;
        for (auto& c : go->components_) {
          noteTypeChanged(*c);
          if (stepped.insert(c.get()).second) fresh.push_back(c.get());
        }
      }
      // Ends after a pass that finds the same number of objects and no new component. If
      // onDestroy() adds a child to a tree of 3, the second pass sees 4 and the third confirms it.
      grew = now.size() != tree.size() || !fresh.empty();
      tree = std::move(now);
      // The whole tree is deactivated before the first onDestroy(), so no component is still
      // running while others are being destroyed.
      for (Component* c : fresh) runDeactivate(*c);
      for (Component* c : fresh)
        if (c->created_) {
          c->created_ = false;
          c->onDestroy();
        }
    }
    // The parent may stay alive, so it must not keep a child pointer to the freed transform.
    if (root->transform_.parent()) {
      auto& sib = root->transform_.parent()->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), &root->transform_), sib.end());
      root->transform_.parent_ = nullptr;
      root->transform_.markDirty();
    }
    gone.insert(tree.begin(), tree.end());
  }
  std::erase_if(roots_, [&](GameObject* go) { return gone.count(go) != 0; });
  std::erase_if(templates_, [&](GameObject* go) { return gone.count(go) != 0; });
  // Frame entries and queued components are dropped while the objects still exist, as both sweeps
  // read the components. Erasing from owned_ frees the objects and therefore comes last.
  for (GameObject* go : gone)
    for (auto& c : go->components_) markLeavingFrames(*c);
  unlistLeavingFrames();
  std::erase_if(destroyComponentQueue_, [&](Component* c) { return gone.count(c->owner_) != 0; });
  std::erase_if(owned_, [&](const std::unique_ptr<GameObject>& p) { return gone.count(p.get()) != 0; });
}

// ---------------------------------------------------------------- queries

namespace {
// Depth first from `go` while fn returns true; false once it has said stop.
bool visitTree(GameObject& go, FunctionRef<bool(GameObject&)> fn) {
  if (!fn(go)) return false;
  for (Transform* c : go.transform().children())
    if (!visitTree(c->gameObject(), fn)) return false;
  return true;
}
}  // namespace

void Engine::visitScene(FunctionRef<bool(GameObject&)> fn) const {
  // A copy, so a callback that changes roots_ does not disturb this loop.
  std::vector<GameObject*> roots = roots_;
  for (GameObject* r : roots)
    if (!visitTree(*r, fn)) return;
}

// For "A/B/C" the first match for A in depth-first order is taken, then B is looked up from A and
// C from B. Only that first A is followed: if it has no B, the result is nullptr. Unless inactive
// objects are included, every part of the path must be active.
GameObject* Engine::findIn(const std::string& nameOrPath, bool includeInactive) const {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t slash = nameOrPath.find('/', start);
    // Without a further slash the length is huge, and substr() cuts it at the end of the string.
    parts.push_back(nameOrPath.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  GameObject* found = nullptr;
  visitScene([&](GameObject& go) {
    if (go.name() == parts[0] && (includeInactive || go.activeInHierarchy())) found = &go;
    return found == nullptr;
  });
  for (size_t i = 1; found && i < parts.size(); ++i) {
    Transform* t = found->transform().findChild(parts[i]);
    found = t && (includeInactive || t->gameObject().activeInHierarchy()) ? &t->gameObject() : nullptr;
  }
  return found;
}

GameObject* Engine::find(const std::string& nameOrPath) const { return findIn(nameOrPath, false); }

GameObject* Engine::findIncludingInactive(const std::string& nameOrPath) const { return findIn(nameOrPath, true); }

GameObject* Engine::findWithTag(const std::string& tag) const {
  GameObject* found = nullptr;
  visitScene([&](GameObject& go) {
    if (go.activeInHierarchy() && go.tag() == tag) found = &go;
    return found == nullptr;
  });
  return found;
}

std::vector<GameObject*> Engine::findAllWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  visitScene([&](GameObject& go) {
    if (go.activeInHierarchy() && go.tag() == tag) out.push_back(&go);
    return true;
  });
  return out;
}

GameObject* Engine::findTemplate(const std::string& name) const {
  // With several templates of the same name, the one made first is returned.
  for (GameObject* t : templates_)
    if (t->name() == name) return t;
  return nullptr;
}

// ---------------------------------------------------------------- delayed calls and routines

void Engine::invoke(Component& target, const std::string& op, float delay) {
  // Checked now, because runDelayedCalls() uses the operation later without testing that it
  // exists.
  if (!target.typeInfo().op(op)) {
    std::fprintf(stderr, "phalanx: %s has no operation '%s' to call later\n", target.typeInfo().name.c_str(), op.c_str());
    return;
  }
  // The frame number keeps a call with delay 0 from running in the frame that asked for it; the
  // sequence number settles ties.
  delayed_.push_back({&target, op, time_.gameTime + static_cast<double>(delay), time_.frameCount, delayedSeq_++});
}

void Engine::cancelInvoke(Component& target, const std::string& op) {
  std::erase_if(delayed_, [&](const DelayedCall& d) { return d.target.get() == &target && d.op == op; });
}

bool Engine::isInvoking(const Component& target, const std::string& op) const {
  for (const DelayedCall& d : delayed_)
    if (d.target.get() == &target && d.op == op) return true;
  return false;
}

void Engine::runDelayedCalls() {
  std::vector<DelayedCall> due;
  // Due calls are moved out before any of them runs, since an operation may call invoke() or
  // cancelInvoke() and change delayed_. Calls whose target is gone are dropped on the way.
  std::erase_if(delayed_, [&](DelayedCall& d) {
    if (!d.target) return true;
    if (d.due <= time_.gameTime && d.frame < time_.frameCount) {
      due.push_back(std::move(d));
      return true;
    }
    return false;
  });
  // By due time, then in the order they were asked for, so two calls due at the same moment keep
  // their order.
  std::sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  static const nlohmann::json kNoArgs = nlohmann::json::array();
  for (DelayedCall& d : due) {
    Component* c = d.target.get();
    // An earlier call of this batch may have destroyed the target.
    if (!c || c->pendingDestroy_) continue;
    ValueContext ctx;
    ctx.engine = this;
    c->typeInfo().op(d.op)->call(*c, kNoArgs, ctx);
  }
}

// Takes over the coroutine and runs it at once up to its first wait. It is listed before it runs,
// so that stopRoutines() can find it from the start.
void Engine::startRoutine(Component& owner, Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return;
  if (!owner.owner_ || !owner.owner_->activeInHierarchy_) {
    h.destroy();  // a routine cannot start on an inactive object
    return;
  }
  // Keeps runRoutines() from resuming it a second time in this frame.
  h.promise().waitFrame = time_.frameCount;
  routines_.push_back({&owner, h});
  if (resumeRoutine(h)) {
    // Look the entry up again: the routine may have started others, moving the list.
    for (auto& r : routines_)
      if (r.handle == h) r.handle = {};
  }
}

bool Engine::resumeRoutine(Routine::Handle h) {
  // Routines may start or stop routines while they run; keep the outer one's state.
  Routine::Handle outer = std::exchange(currentRoutine_, h);
  bool outerKilled = std::exchange(killCurrent_, false);
  h.resume();
  // A routine stopped from within itself ends here, once it has suspended. True tells the caller
  // that the handle is gone and must be cleared from the list.
  bool ended = killCurrent_ || h.done();
  currentRoutine_ = outer;
  killCurrent_ = outerKilled;
  if (ended) h.destroy();
  return ended;
}

void Engine::stopRoutines(const Component& owner) {
  for (auto& r : routines_) {
    if (!r.handle || r.owner.get() != &owner) continue;
    // The routine now running cannot be destroyed from inside itself, so it is only flagged for
    // resumeRoutine().
    if (r.handle == currentRoutine_) {
      killCurrent_ = true;  // destroyed once it suspends
      continue;
    }
    r.handle.destroy();
    // Emptied, not erased, as runRoutines() may be going through the list by index; it sweeps the
    // empty entries at its end.
    r.handle = {};
  }
}

void Engine::runRoutines() {
  // Routines started during this pass have already run up to their first wait, so they are left
  // for the next frame.
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    Routine::Handle h = routines_[i].handle;
    if (!h) continue;
    Component* owner = routines_[i].owner.get();
    if (!owner || owner->pendingDestroy_) {
      h.destroy();
      routines_[i].handle = {};
      continue;
    }
    auto& p = h.promise();
    // Both conditions must hold: a later frame and the wake time reached. A wait of 0.5 s begun at
    // game time 10 goes on in the first frame at or past 10.5.
    if (p.waitFrame >= time_.frameCount || p.wakeTime > time_.gameTime) continue;
    if (resumeRoutine(h)) routines_[i].handle = {};
  }
  std::erase_if(routines_, [](const RunningRoutine& r) { return !r.handle; });
}

void Routine::promise_type::unhandled_exception() {
  std::fprintf(stderr, "phalanx: a routine threw an exception; it is stopped\n");
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  Engine& e = Engine::current();
  // Counts in scaled game time, so slow motion stretches the wait. Even 0 seconds last until the
  // next frame, through waitFrame.
  h.promise().wakeTime = e.time().gameTime + static_cast<double>(seconds);
  h.promise().waitFrame = e.time().frameCount;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
  Engine& e = Engine::current();
  // Makes the time test always pass, which leaves the frame number as the only condition.
  h.promise().wakeTime = -std::numeric_limits<double>::infinity();
  h.promise().waitFrame = e.time().frameCount;
}

// ---------------------------------------------------------------- levels

void Engine::loadLevel(int buildIndex) { pendingLevel_ = buildIndex; }

void Engine::performPendingLoad() {
  if (pendingLevel_ < 0) return;
  if (!allowedOutsideStep("performPendingLoad", "Engine::loadLevel instead (it loads at the end of the frame)")) return;
  loadPendingLevel();
}

void Engine::loadPendingLevel() {
  if (pendingLevel_ < 0) return;
  int index = pendingLevel_;
  // Cleared before the load, so a request made while loading is kept for the next time.
  pendingLevel_ = -1;
  std::vector<GameObject*> leaving;
  for (GameObject* r : roots_)
    if (!r->keepAcrossLoads_) leaving.push_back(r);
  removeTrees(leaving);
  // Templates go with every load, including those of objects kept across it. The copy is needed
  // because removeTrees() erases from templates_ itself.
  removeTrees(std::vector<GameObject*>(templates_));
  // Calls waiting on objects that were kept stay scheduled.
  std::erase_if(delayed_, [](const DelayedCall& d) { return !d.target; });
  for (size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->beforeLevelLoad();
  runStaticResets(true);
  currentBuildIndex_ = index;
  time_.levelLoadTime = time_.gameTime;
  // Runs last, so the new level's objects start from reset class fields and the new load time.
  if (levelLoader) levelLoader(*this, index);
}

}  // namespace platform
