// The engine: owns the scene, runs the frame loop, keeps time, delayed calls, routines, the
// random generator and the level list. One engine is current at a time (Engine::current()).
//
// Frame order: input -> set-up of components not yet set up -> per-frame steps -> delayed calls
// and routines that are due -> physics -> deferred destruction -> (drawing, by the app) ->
// services' end of frame -> level load, if one was requested.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/analytics.h"
#include "platform/function_ref.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/routine.h"

namespace platform {

struct Time {
  float frameTime = 0;          // min(unscaled, 1/3 s) x timeScale, seconds
  float unscaledFrameTime = 0;  // the frame's real duration, seconds
  double gameTime = 0;          // sum of frame times
  double unscaledTime = 0;      // sum of unscaled frame times
  float timeScale = 1;
  long long frameCount = 0;     // frames started so far
  double levelLoadTime = 0;     // gameTime when the current level was loaded
  // Game time since the current level was loaded (game time runs on across loads).
  double sinceLevelLoad() const { return gameTime - levelLoadTime; }
  static constexpr float kMaxFrameTime = 1.0f / 3.0f;
};

// The screen the engine's cameras convert with, in pixels. Headless runs keep a portrait phone
// screen; the window app sets the real size every frame.
struct ScreenSize {
  float width = 1080.0f;
  float height = 1920.0f;
};

// A subsystem with its own per-engine state (physics, input, ...), called at fixed points of
// the frame. Create with Engine::service<T>().
class EngineService {
 public:
  virtual ~EngineService() = default;
  virtual void beginFrame() {}      // stage 1, before any component runs
  virtual void physicsStep() {}     // stage 5
  virtual void endFrame() {}        // after destruction and drawing, before a requested level load
  virtual void beforeLevelLoad() {} // old level destroyed, new one not yet loaded
};

// A class field's value an engine keeps for the engine before it (see registerStaticField).
class SavedStaticValue {
 public:
  virtual ~SavedStaticValue() = default;
  virtual void restore() = 0;
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine that components and Refs talk to. Valid while that engine lives.
  static Engine& current();
  static bool hasCurrent();

  // ---- frame loop
  // Runs one frame of `unscaledDt` seconds.
  void step(float unscaledDt);
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  // Holds game time still from the next frame that starts on (time scale 0): a level that waits
  // for the player's first touch calls this at load, from a creation step, and its first frame
  // then has no frame time. Setting the time scale back to 1 lets time run again.
  void startPaused() { time_.timeScale = 0; }
  Random& random() { return random_; }
  ScreenSize& screen() { return screen_; }
  const ScreenSize& screen() const { return screen_; }
  // The client progress reports go to; a RecordingAnalytics until another is installed.
  AnalyticsClient& analytics() { return *analytics_; }
  // Nobody may be left without a client: nullptr puts a fresh recording one back.
  void setAnalytics(std::unique_ptr<AnalyticsClient> client) {
    analytics_ = client ? std::move(client) : std::make_unique<RecordingAnalytics>();
  }
  // Hands the client over (to the next engine of the same run of a tool), leaving a recording one.
  std::unique_ptr<AnalyticsClient> releaseAnalytics() {
    return std::exchange(analytics_, std::make_unique<RecordingAnalytics>());
  }

  // ---- objects
  // A new, active object in the running scene (a root unless `parent` is given).
  GameObject& createObject(std::string name, Transform* parent = nullptr);
  // A new object outside the scene: build it up, then addToScene() or makeTemplate().
  GameObject& createDetached(std::string name);
  // Puts a detached tree into the scene as a root (or under `parent`), running creation and
  // activation for its active objects, in scene order.
  void addToScene(GameObject& root, Transform* parent = nullptr);
  // Puts several detached roots into the scene together: all of them join first, then their
  // steps run in order, so a creation step can find any object of the batch by name.
  void addToScene(const std::vector<GameObject*>& roots);
  // Turns a detached tree into a template: never runs, only copied by instantiate().
  void makeTemplate(GameObject& root);

  // Deep copy of `original` (a template or any object) with references inside the copied tree
  // remapped to the copies. The copy is a root, or a child of `parent` keeping its local pose.
  GameObject& instantiate(const GameObject& original, Transform* parent = nullptr);
  // As above, placed at a world pose.
  GameObject& instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                          Transform* parent = nullptr);

  // Marks for destruction at the end of the frame (children go too).
  void destroy(GameObject& object);
  void destroy(Component& component);
  // Destroys at once, running the steps; between frames only (tests, tools). Inside a frame step
  // it would free components the step still walks: see unsafeCallsAbort().
  void destroyImmediate(GameObject& object);
  // The same for many trees at once, in the time it takes to destroy one: a refused level of a
  // hundred thousand objects goes as quickly as it was built.
  void destroyImmediate(const std::vector<GameObject*>& roots);

  // What destroyImmediate() and performPendingLoad() do when called inside a frame step (while
  // step() runs): abort with a message naming the call to use instead (the default in debug
  // builds), or print the message and turn the call into its deferred form (release builds).
  void setUnsafeCallsAbort(bool abort) { unsafeCallsAbort_ = abort; }
  bool unsafeCallsAbort() const { return unsafeCallsAbort_; }
  // True while step() runs.
  bool inStep() const { return inStep_; }
  // Components in the per-frame list: those whose type has a per-frame step (hasFrameStep()).
  size_t frameStepCount() const { return frameList_.size(); }

  // ---- queries, in scene order (roots in order, each tree depth first)
  // First active object with this name, or a '/'-separated path of names ("A/B").
  GameObject* find(const std::string& nameOrPath) const;
  GameObject* findIncludingInactive(const std::string& nameOrPath) const;
  GameObject* findWithTag(const std::string& tag) const;
  std::vector<GameObject*> findAllWithTag(const std::string& tag) const;
  template <class T>
  T* findObjectOfType() const {
    T* found = nullptr;
    visitScene([&](GameObject& go) {
      if (!go.activeInHierarchy()) return true;
      found = go.getComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> findObjectsOfType() const {
    std::vector<T*> out;
    visitScene([&](GameObject& go) {
      if (go.activeInHierarchy())
        for (T* c : go.getComponents<T>()) out.push_back(c);
      return true;
    });
    return out;
  }
  template <class T>
  std::vector<T*> findObjectsOfTypeIncludingInactive() const {
    std::vector<T*> out;
    visitScene([&](GameObject& go) {
      for (T* c : go.getComponents<T>()) out.push_back(c);
      return true;
    });
    return out;
  }
  // Calls fn(object) for every object of the scene in order while it returns true.
  void visitScene(FunctionRef<bool(GameObject&)> fn) const;
  const std::vector<GameObject*>& roots() const { return roots_; }
  // A template made by makeTemplate(), by the name of its root.
  GameObject* findTemplate(const std::string& name) const;

  // ---- delayed calls and routines (game time)
  // Runs the registered operation `op` of `target` after `delay` seconds of game time. Runs even
  // while the component is disabled; ends with the component.
  void invoke(Component& target, const std::string& op, float delay);
  void cancelInvoke(Component& target, const std::string& op);
  bool isInvoking(const Component& target, const std::string& op) const;
  void startRoutine(Component& owner, Routine routine);
  void stopRoutines(const Component& owner);

  // ---- levels
  // Paths of the level files by build index.
  std::vector<std::string>& buildList() { return buildList_; }
  int currentBuildIndex() const { return currentBuildIndex_; }
  // Loads the level at the end of this frame.
  void loadLevel(int buildIndex);
  bool levelLoadPending() const { return pendingLevel_ >= 0; }
  // Builds a level's objects in this engine; set by the scene loader's owner.
  std::function<void(Engine&, int buildIndex)> levelLoader;
  // Runs the pending load now, between frames (tools and the app load their first level so).
  // Game code loads only through loadLevel(), which step() carries out at the end of the frame;
  // inside a step this call is refused (see unsafeCallsAbort()) and the load stays pending.
  void performPendingLoad();
  // Draws the frame; the window app sets it. Runs after destruction, before a level load.
  std::function<void()> drawHook;

  // ---- services
  template <class S>
  S& service() {
    // Game code asks for services on every object every frame: a numbered slot per service type
    // spares it the lookup by type name.
    static const size_t slot = newServiceSlot();
    if (slot < serviceBySlot_.size() && serviceBySlot_[slot]) return static_cast<S&>(*serviceBySlot_[slot]);
    auto it = services_.find(typeid(S));
    EngineService* found;
    if (it == services_.end()) {
      auto s = std::make_unique<S>(*this);
      found = s.get();
      serviceOrder_.push_back(found);
      services_.emplace(typeid(S), std::move(s));
    } else {
      found = it->second.get();
    }
    if (serviceBySlot_.size() <= slot) serviceBySlot_.resize(slot + 1, nullptr);
    serviceBySlot_[slot] = found;
    return static_cast<S&>(*found);
  }

  // Lifecycle plumbing used by GameObject and Component.
  void refreshActivity(GameObject& root);
  void componentAttached(GameObject& owner, Component& c);
  void componentEnabledChanged(Component& c);
  void componentRestingChanged(Component& c) { updateFrameState(c); }
  void parentChanged(GameObject& object);
  // Grows whenever an object changes parent; lets services cache what they derive from the tree.
  unsigned long long hierarchyVersion() const { return hierarchyVersion_; }
  // Changes whenever an object or a component joins or leaves the scene (or is marked for
  // destruction) or an object changes parent; never the same value in two engines, so a cache
  // keyed on it alone stays sound.
  unsigned long long sceneVersion() const { return sceneVersion_; }
  // The sceneVersion() at which a component of the type with this registration number (see
  // Component::typeSerial) last joined or left the scene, was marked for destruction, or moved in
  // it (its object or one above it changed parent); 0 when none ever did. A cache built from some
  // types only stays valid while none of them changed since it was built.
  unsigned long long typeChangedAt(size_t typeSerial) const { return typeChangedAt_[typeSerial]; }
  // One more than the highest registration number with a change: the types to look through.
  size_t changedTypeBound() const { return changedTypeBound_; }
  // Tells this engine from every other one of the process, even one at the same address later.
  unsigned long long serial() const { return serial_; }

 private:
  struct DelayedCall {
    Ref<Component> target;
    std::string op;
    double due;
    long long frame;
    unsigned long long seq;
  };
  struct RunningRoutine {
    Ref<Component> owner;
    Routine::Handle handle;
  };

  GameObject& newObject(std::string name);
  void settleActivity(GameObject& go, std::vector<GameObject*>& changed);
  void runActivitySteps(const std::vector<GameObject*>& changed);
  void runCreateAndActivate(Component& c);
  void runDeactivate(Component& c);
  void runDelayedCalls();
  void runRoutines();
  // Resumes one routine; true when it ended (finished, or stopped while running) and is gone.
  bool resumeRoutine(Routine::Handle h);
  void flushDestroyed();
  void flushDestroyedComponents();
  void removeTrees(const std::vector<GameObject*>& roots);
  void loadPendingLevel();
  // Reports a call that is unsafe inside a step; false when the caller must take the deferred
  // form (aborts instead when unsafeCallsAbort()).
  bool allowedOutsideStep(const char* call, const char* instead) const;
  void sceneChanged();
  // A copy of the tree of `original`, references inside it remapped to the copy; not in the scene.
  GameObject& copyTree(const GameObject& original);
  // The per-frame list and, beside it, each entry's state as the frame loop tests it, kept up
  // to date wherever it changes: running and not marked for destruction; set up; resting (see
  // Component::setFrameStepResting). Components that go are marked leaving, then taken out of
  // the list in one pass. One bit per entry says whether its onFrame is due (running and set up,
  // nothing else), so the frame pass goes straight from one due entry to the next.
  static constexpr uint8_t kFrameRunning = 1, kFrameSetUp = 2, kFrameLeaving = 4, kFrameResting = 8;
  static constexpr uint8_t kFrameDue = kFrameRunning | kFrameSetUp;
  // Running, not set up and not leaving: what the set-up pass waits for (resting or not).
  static bool awaitsSetUp(uint8_t state) { return (state & ~kFrameResting) == kFrameRunning; }
  void listForFrames(Component& c);
  void updateFrameState(const Component& c);
  void setFrameState(size_t slot, uint8_t state);
  void markLeavingFrames(const Component& c);
  void unlistLeavingFrames();
  void runDueFrameSteps(size_t listed);
  // Stamps the component's type (or those of every component of the tree) with the current
  // sceneVersion: see typeChangedAt().
  void noteTypeChanged(const Component& c);
  void noteTypesChanged(GameObject& root);
  GameObject* findIn(const std::string& nameOrPath, bool includeInactive) const;

  ObjectTable table_;  // first: every object below is registered in it
  ObjectTable* previousTable_ = nullptr;
  Engine* previousEngine_ = nullptr;
  Time time_;
  Random random_;
  ScreenSize screen_;
  std::unique_ptr<AnalyticsClient> analytics_ = std::make_unique<RecordingAnalytics>();
  std::vector<std::unique_ptr<GameObject>> owned_;
  std::vector<GameObject*> roots_;
  std::vector<GameObject*> templates_;
  std::vector<Component*> frameList_;
  std::vector<uint8_t> frameState_;  // by frameList_ index: kFrameRunning, kFrameSetUp, ...
  std::vector<uint64_t> frameDue_;   // bit i of word i / 64: frameState_[i] == kFrameDue
  size_t awaitingSetUp_ = 0;         // entries for which awaitsSetUp() holds
  std::vector<GameObject*> destroyQueue_;
  std::vector<Component*> destroyComponentQueue_;
  std::vector<DelayedCall> delayed_;
  unsigned long long delayedSeq_ = 0;
  std::vector<RunningRoutine> routines_;
  std::vector<std::string> buildList_;
  int currentBuildIndex_ = 0;
  int pendingLevel_ = -1;
  Routine::Handle currentRoutine_;
  bool killCurrent_ = false;
  bool inStep_ = false;
#ifdef NDEBUG
  bool unsafeCallsAbort_ = false;
#else
  bool unsafeCallsAbort_ = true;
#endif
  unsigned long long hierarchyVersion_ = 0;
  unsigned long long sceneVersion_ = 0;
  std::array<unsigned long long, kMaxComponentTypes> typeChangedAt_{};
  size_t changedTypeBound_ = 0;
  unsigned long long serial_;
  std::unordered_map<std::type_index, std::unique_ptr<EngineService>> services_;
  std::vector<EngineService*> serviceOrder_;
  std::vector<EngineService*> serviceBySlot_;  // by the slot number of each service type
  std::vector<std::unique_ptr<SavedStaticValue>> savedStatics_;  // puts back the class fields of the engine before
  static size_t newServiceSlot();
};

// Class fields (statics) that belong to one engine and must not outlive their level. Each field
// registers how to save its value (giving back how to put it back) and how to reset it. A new
// engine saves every field and resets it; its destruction puts the saved values back, so a
// scratch engine (validateSceneFile) leaves a running game's fields as they were. Fields with
// `onLevelLoad` are also reset at every level load.
// `save(field)` keeps the field's value to put back; `reset(field)` gives it its empty value.
void registerStaticField(void* field, std::unique_ptr<SavedStaticValue> (*save)(void* field), void (*reset)(void* field),
                         bool onLevelLoad = true);

// The same for a field of type M, reset to M{}. One small class per type, not per field.
template <class M>
void registerStaticField(M* field, bool onLevelLoad = true) {
  struct Saved final : SavedStaticValue {
    explicit Saved(M* f) : field(f), value(*f) {}
    void restore() override { *field = value; }
    M* field;
    M value;
  };
  registerStaticField(
      field, [](void* f) -> std::unique_ptr<SavedStaticValue> { return std::make_unique<Saved>(static_cast<M*>(f)); },
      [](void* f) { *static_cast<M*>(f) = M{}; }, onLevelLoad);
}
void runStaticResets(bool levelLoad);

}  // namespace platform
