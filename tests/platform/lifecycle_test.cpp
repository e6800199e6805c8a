// The lifecycle order, recorded call by call.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/registry.h"

using namespace platform;

namespace {

std::vector<std::string> g_log;

class Recorder : public Component {
  PHALANX_COMPONENT(Recorder)
 public:
  std::string label = "r";
  Ref<GameObject> other;
  int frames = 0;
  // Game code run right after the step is logged, once (cleared before it runs).
  std::function<void()> atFrame, atDeactivate, atDestroy;
  void Ping() { g_log.push_back(label + ".Ping"); }

 protected:
  void onCreate() override { g_log.push_back(label + ".create"); }
  void onActivate() override { g_log.push_back(label + ".activate"); }
  void onSetUp() override { g_log.push_back(label + ".setUp"); }
  void onFrame() override {
    ++frames;
    g_log.push_back(label + ".frame");
    runOnce(atFrame);
  }
  void onDeactivate() override {
    g_log.push_back(label + ".deactivate");
    runOnce(atDeactivate);
  }
  void onDestroy() override {
    g_log.push_back(label + ".destroy");
    runOnce(atDestroy);
  }

 private:
  static void runOnce(std::function<void()>& fn) {
    if (auto run = std::exchange(fn, nullptr)) run();
  }
};

void registerRecorder() {
  static bool done = false;
  if (done) return;
  done = true;
  registry().add<Recorder>("Recorder").field("label", &Recorder::label).field("other", &Recorder::other).op("Ping", &Recorder::Ping);
}

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerRecorder();
    g_log.clear();
  }
  // Labelled before it joins, so that the steps it runs at once are logged under its label.
  Recorder& add(GameObject& go, const std::string& label) {
    auto r = std::make_unique<Recorder>();
    r->label = label;
    return static_cast<Recorder&>(go.attach(std::move(r)));
  }
  Engine engine;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(LifecycleTest, OrderThroughLifetime) {
  GameObject& root = engine.createDetached("root");
  add(root, "a");
  GameObject& child = engine.createDetached("child");
  child.transform().setParent(&root.transform());
  add(child, "b");
  engine.addToScene(root);
  EXPECT_EQ(g_log, (Log{"a.create", "a.activate", "b.create", "b.activate"}));
  g_log.clear();
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"a.setUp", "b.setUp", "a.frame", "b.frame"}));
  g_log.clear();
  root.setActive(false);
  EXPECT_EQ(g_log, (Log{"a.deactivate", "b.deactivate"}));
  g_log.clear();
  engine.step(1.0f / 60);
  EXPECT_TRUE(g_log.empty());
  root.setActive(true);
  engine.step(1.0f / 60);
  // Set-up runs once only; creation too.
  EXPECT_EQ(g_log, (Log{"a.activate", "b.activate", "a.frame", "b.frame"}));
  g_log.clear();
  engine.destroy(root);
  EXPECT_TRUE(g_log.empty()) << "destruction waits for the end of the frame";
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"a.frame", "b.frame", "a.deactivate", "b.deactivate", "a.destroy", "b.destroy"}));
}

TEST_F(LifecycleTest, InactiveAtLoadIsCreatedOnFirstActivation) {
  GameObject& go = engine.createDetached("sleeper");
  go.setActive(false);
  add(go, "s");
  engine.addToScene(go);
  engine.step(1.0f / 60);
  EXPECT_TRUE(g_log.empty());
  go.setActive(true);
  EXPECT_EQ(g_log, (Log{"s.create", "s.activate"}));
}

TEST_F(LifecycleTest, DisabledComponentIsCreatedButNotActivatedAndSetUpWhenEnabled) {
  GameObject& go = engine.createDetached("x");
  Recorder& r = add(go, "d");
  r.setEnabled(false);
  engine.addToScene(go);
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"d.create"}));
  g_log.clear();
  r.setEnabled(true);
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"d.activate", "d.setUp", "d.frame"}));
  g_log.clear();
  r.setEnabled(false);
  EXPECT_EQ(g_log, (Log{"d.deactivate"}));
}

TEST_F(LifecycleTest, TemplateCopyRunsCreationAndActivationAtOnceAndRemapsInternalReferences) {
  GameObject& tpl = engine.createDetached("Unit");
  Recorder& top = add(tpl, "t");
  GameObject& hand = engine.createDetached("Hand");
  hand.transform().setParent(&tpl.transform());
  Recorder& inner = add(hand, "h");
  GameObject& outside = engine.createObject("Outside");
  top.other = &hand;      // inside the template: follows the copy
  inner.other = &outside;  // outside: stays
  engine.makeTemplate(tpl);
  EXPECT_TRUE(g_log.empty()) << "templates never run";
  GameObject& copy = engine.instantiate(tpl, Vector3{1, 2, 3}, Quaternion::identity());
  EXPECT_EQ(g_log, (Log{"t.create", "t.activate", "h.create", "h.activate"}));
  auto* copyTop = copy.getComponent<Recorder>();
  auto* copyHand = copy.transform().findChild("Hand");
  ASSERT_NE(copyTop, nullptr);
  ASSERT_NE(copyHand, nullptr);
  EXPECT_EQ(copyTop->other.get(), &copyHand->gameObject());
  EXPECT_EQ(copyHand->gameObject().getComponent<Recorder>()->other.get(), &outside);
  EXPECT_EQ(copy.transform().position(), (Vector3{1, 2, 3}));
  EXPECT_EQ(engine.find("Unit"), &copy) << "the template itself is never found";
}

TEST_F(LifecycleTest, ReferenceToDestroyedObjectReadsAsNone) {
  GameObject& a = engine.createObject("a");
  Ref<GameObject> ref = &a;
  Ref<Transform> tref = &a.transform();
  Recorder& r = add(a, "r");
  Ref<Recorder> cref = &r;
  EXPECT_TRUE(ref);
  engine.destroy(a);
  EXPECT_TRUE(ref) << "still there until the end of the frame";
  engine.step(1.0f / 60);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(tref);
  EXPECT_FALSE(cref);
  // A new object in the freed slot does not revive the old reference.
  engine.createObject("b");
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, ObjectsAddedDuringAFrameStartNextFrame) {
  GameObject& a = engine.createObject("a");
  add(a, "a");
  engine.step(1.0f / 60);
  g_log.clear();
  GameObject& b = engine.createObject("b");
  add(b, "b");
  g_log.clear();
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"b.setUp", "a.frame", "b.frame"}));
}

TEST_F(LifecycleTest, CreationStepsOfABatchSeeEveryObjectOfIt) {
  GameObject& first = engine.createDetached("first");
  GameObject& second = engine.createDetached("second");
  bool sawSecond = false;
  // A recorder whose creation looks the later root up by name.
  class Finder : public Component {
    PHALANX_COMPONENT(Finder)
   public:
    bool* found = nullptr;

   protected:
    void onCreate() override { *found = Engine::current().find("second") != nullptr; }
  };
  static bool registered = false;
  if (!registered) {
    registered = true;
    registry().add<Finder>("Finder");
  }
  first.addComponent<Finder>().found = &sawSecond;
  engine.addToScene(std::vector<GameObject*>{&first, &second});
  EXPECT_TRUE(sawSecond);
}

// One step changes the scene every way at once; the frame and the next run exactly so.
TEST_F(LifecycleTest, ChangesInsideAFrameTakeEffectInTheDocumentedOrder) {
  GameObject& a = engine.createObject("A");
  Recorder& ra = add(a, "a");
  GameObject& b = engine.createObject("B");
  add(b, "b");
  GameObject& c = engine.createObject("C");
  add(c, "c");
  engine.step(1.0f / 60);
  g_log.clear();
  ra.atFrame = [&] {
    engine.destroy(b);
    c.setActive(false);
    GameObject& d = engine.createObject("D");
    add(d, "d");
    add(a, "n");  // a new component on the stepping component's own object
  };
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"a.frame", "c.deactivate", "d.create", "d.activate", "n.create", "n.activate",
                        "b.frame",  // destruction waits for the end of the frame
                        "b.deactivate", "b.destroy"}));
  g_log.clear();
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"d.setUp", "n.setUp", "a.frame", "d.frame", "n.frame"}));
  EXPECT_EQ(engine.findIncludingInactive("B"), nullptr);
}

// Freeing objects at once inside a step would free components the step still walks. Debug
// builds stop with a message naming the call to use; release builds take the deferred form,
// which the sanitizer build shows to be safe.
TEST_F(LifecycleTest, DestroyImmediateInsideAStepIsRefusedOrDeferred) {
  GameObject& a = engine.createObject("A");
  Recorder& ra = add(a, "a");
  GameObject& b = engine.createObject("B");
  add(b, "b");
  engine.step(1.0f / 60);
  ra.atFrame = [&] { engine.destroyImmediate(b); };
  EXPECT_TRUE(engine.unsafeCallsAbort()) << "the test build is a debug build";
  EXPECT_DEATH(engine.step(1.0f / 60), "destroyImmediate called inside a frame step.*call Engine::destroy");

  engine.setUnsafeCallsAbort(false);
  g_log.clear();
  ra.atFrame = [&] {
    engine.destroyImmediate(b);
    engine.destroyImmediate(a);  // its own object, while its own step runs
  };
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"a.frame", "b.frame", "b.deactivate", "b.destroy", "a.deactivate", "a.destroy"}));
  EXPECT_EQ(engine.findIncludingInactive("A"), nullptr);
  EXPECT_EQ(engine.findIncludingInactive("B"), nullptr);
  // Between frames it is immediate, as before.
  GameObject& c = engine.createObject("C");
  add(c, "c");
  g_log.clear();
  engine.destroyImmediate(c);
  EXPECT_EQ(g_log, (Log{"c.deactivate", "c.destroy"}));
}

TEST_F(LifecycleTest, LevelLoadInsideAStepIsRefusedOrLeftToTheEndOfTheFrame) {
  engine.buildList() = {"zero", "one"};
  engine.levelLoader = [](Engine& e, int index) { g_log.push_back("load " + std::to_string(index)); };
  GameObject& a = engine.createObject("A");
  Recorder& ra = add(a, "a");
  GameObject& b = engine.createObject("B");
  add(b, "b");
  engine.step(1.0f / 60);
  ra.atFrame = [&] {
    engine.loadLevel(1);
    engine.performPendingLoad();
  };
  EXPECT_DEATH(engine.step(1.0f / 60), "performPendingLoad called inside a frame step.*call Engine::loadLevel");

  engine.setUnsafeCallsAbort(false);
  g_log.clear();
  ra.atFrame = [&] {
    engine.loadLevel(1);
    engine.performPendingLoad();
  };
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"a.frame", "b.frame", "a.deactivate", "a.destroy", "b.deactivate", "b.destroy", "load 1"}));
  EXPECT_EQ(engine.currentBuildIndex(), 1);
}

// Destruction steps that add to the tree being taken down, or destroy more, are safe: the walk
// takes snapshots, and both destruction queues are drained within the frame.
TEST_F(LifecycleTest, DestructionStepsThatChangeTheSceneAreSafe) {
  GameObject& doomed = engine.createObject("Doomed");
  Recorder& r = add(doomed, "r");
  GameObject& other = engine.createObject("Other");
  add(other, "o");
  GameObject& keeper = engine.createObject("Keeper");
  Recorder& k = add(keeper, "k");
  Recorder& gone = add(keeper, "g");
  engine.step(1.0f / 60);
  g_log.clear();
  r.atDeactivate = [&] { add(doomed, "late"); };  // a component joins the dying object
  r.atDestroy = [&] {
    GameObject& child = engine.createObject("Child", &doomed.transform());
    add(child, "child");
    engine.createObject("Survivor");
    engine.destroy(other);
    engine.destroy(gone);
  };
  engine.destroy(doomed);
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"r.frame", "o.frame", "k.frame", "g.frame", "r.deactivate", "r.destroy", "g.deactivate",
                        "g.destroy", "o.deactivate", "o.destroy"}))
      << "what joins a dying tree is never created; what the steps destroy goes in the same frame";
  EXPECT_EQ(engine.findIncludingInactive("Doomed"), nullptr);
  EXPECT_EQ(engine.findIncludingInactive("Child"), nullptr);
  EXPECT_EQ(engine.findIncludingInactive("Other"), nullptr);
  EXPECT_NE(engine.find("Survivor"), nullptr);
  EXPECT_EQ(keeper.getComponents<Recorder>(), (std::vector<Recorder*>{&k}));
}

// Only types with a per-frame step of their own (or of a base) join the per-frame list.
TEST_F(LifecycleTest, OnlyComponentsWithAFrameStepAreWalkedEachFrame) {
  struct DataOnly : Component {
    PHALANX_COMPONENT(DataOnly)
    int value = 0;
  };
  struct SetUpOnly : Component {
    PHALANX_COMPONENT(SetUpOnly)
    bool ran = false;

   protected:
    void onSetUp() override { ran = true; }
  };
  struct LoudRecorder : Recorder {
    PHALANX_COMPONENT(LoudRecorder)
  };
  static bool registered = false;
  if (!registered) {
    registered = true;
    registry().add<DataOnly>("DataOnly");
    registry().add<SetUpOnly>("SetUpOnly");
    registry().add<LoudRecorder>("LoudRecorder");
  }
  const size_t before = engine.frameStepCount();
  GameObject& go = engine.createObject("Mixed");
  go.addComponent<DataOnly>();
  go.addComponent<DataOnly>();
  SetUpOnly& s = go.addComponent<SetUpOnly>();
  auto loud = std::make_unique<LoudRecorder>();
  loud->label = "loud";
  go.attach(std::move(loud));
  EXPECT_EQ(engine.frameStepCount() - before, 2u) << "the set-up-only type and the recorder's subclass";
  GameObject& copy = engine.instantiate(go);
  EXPECT_EQ(engine.frameStepCount() - before, 4u);
  engine.step(1.0f / 60);
  EXPECT_TRUE(s.ran);
  EXPECT_EQ(g_log, (Log{"loud.create", "loud.activate", "loud.create", "loud.activate", "loud.setUp", "loud.setUp",
                        "loud.frame", "loud.frame"}));
  engine.destroy(copy);
  engine.step(1.0f / 60);
  EXPECT_EQ(engine.frameStepCount() - before, 2u);
}

// The frame loop skips entries by the states it keeps beside its list; they must follow every
// change as the components' own flags would. A pool of twenty inactive recorders between two
// running ones (so whole runs of eight are skipped), one taken out of the pool by an earlier
// component's frame step (already set up: it runs in that same frame; never set up: it waits for
// the next frame's set-up), one marked for destruction before it ever ran, and the list closing
// up after a destruction in its middle.
TEST_F(LifecycleTest, PooledAndChangingComponentsRunExactlyWhenTheirFlagsSaySo) {
  GameObject& first = engine.createObject("first");
  Recorder& lead = add(first, "lead");
  std::vector<GameObject*> pool;
  for (int i = 0; i < 20; ++i) {
    GameObject& go = engine.createObject("pooled" + std::to_string(i));
    add(go, "p" + std::to_string(i));
    pool.push_back(&go);
  }
  GameObject& last = engine.createObject("last");
  add(last, "last");
  engine.step(1.0f / 60);  // everyone set up
  for (GameObject* go : pool) go->setActive(false);
  GameObject& fresh = engine.createObject("fresh");
  Recorder& neverRan = add(fresh, "fresh");
  fresh.setActive(false);  // created and activated, then pooled before its set-up
  g_log.clear();
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"lead.frame", "last.frame"})) << "the pooled ones are skipped";

  g_log.clear();
  lead.atFrame = [&] {
    pool[13]->setActive(true);
    fresh.setActive(true);
  };
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"lead.frame", "p13.activate", "fresh.activate", "p13.frame", "last.frame"}));
  g_log.clear();
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"fresh.setUp", "lead.frame", "p13.frame", "last.frame", "fresh.frame"}));

  // Destroyed in the middle of the list: the entries after it keep their states.
  engine.destroy(*pool[5]);
  engine.destroy(neverRan);
  engine.step(1.0f / 60);
  pool[17]->setActive(true);
  GameObject& late = engine.createObject("late");
  add(late, "late");
  late.setActive(false);
  g_log.clear();
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"lead.frame", "p13.frame", "p17.frame", "last.frame"}));
  g_log.clear();
  late.setActive(true);
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"late.activate", "late.setUp", "lead.frame", "p13.frame", "p17.frame", "last.frame",
                        "late.frame"}));
}

// A resting component's onFrame is skipped until it is woken; the frame pass reads the list's
// states again after every step it runs, across its words of 64 entries: woken by an entry
// before it, a component runs in that same frame, woken by one after it, in the next; put to rest
// just before its turn, it does not run. Resting does not hold back a component's set-up, and a
// copy of a resting component starts awake.
TEST_F(LifecycleTest, RestingComponentsAreSkippedUntilWokenInListOrder) {
  std::vector<Recorder*> r;
  for (int i = 0; i < 130; ++i) r.push_back(&add(engine.createObject("r" + std::to_string(i)), "r" + std::to_string(i)));
  engine.step(1.0f / 60);
  for (int i = 0; i < 130; ++i)
    if (i != 0 && i != 63 && i != 64 && i != 129) r[static_cast<size_t>(i)]->setFrameStepResting(true);
  g_log.clear();
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"r0.frame", "r63.frame", "r64.frame", "r129.frame"}));

  r[0]->atFrame = [&] {
    r[62]->setFrameStepResting(false);
    r[127]->setFrameStepResting(false);
  };
  r[63]->atFrame = [&] {
    r[64]->setFrameStepResting(true);
    r[65]->setFrameStepResting(false);
  };
  r[129]->atFrame = [&] { r[1]->setFrameStepResting(false); };
  g_log.clear();
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"r0.frame", "r62.frame", "r63.frame", "r65.frame", "r127.frame", "r129.frame"}));
  g_log.clear();
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"r0.frame", "r1.frame", "r62.frame", "r63.frame", "r65.frame", "r127.frame", "r129.frame"}));

  // Resting from before its first frame: set up all the same, and run once woken.
  for (Recorder* each : r) each->setFrameStepResting(true);
  GameObject& fresh = engine.createObject("fresh");
  Recorder& sleeper = add(fresh, "fresh");
  sleeper.setFrameStepResting(true);
  g_log.clear();
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"fresh.setUp"}));
  engine.instantiate(fresh);  // the copy is awake
  sleeper.setFrameStepResting(false);
  g_log.clear();
  engine.step(1.0f / 60);
  EXPECT_EQ(g_log, (Log{"fresh.setUp", "fresh.frame", "fresh.frame"}));
}
