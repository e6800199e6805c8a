// The lifecycle order, recorded call by call.
#include <gtest/gtest.h>

#include <string>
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
  void Ping() { g_log.push_back(label + ".Ping"); }

 protected:
  void onCreate() override { g_log.push_back(label + ".create"); }
  void onActivate() override { g_log.push_back(label + ".activate"); }
  void onSetUp() override { g_log.push_back(label + ".setUp"); }
  void onFrame() override {
    ++frames;
    g_log.push_back(label + ".frame");
  }
  void onDeactivate() override { g_log.push_back(label + ".deactivate"); }
  void onDestroy() override { g_log.push_back(label + ".destroy"); }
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
  Recorder& add(GameObject& go, const std::string& label) {
    auto& r = go.addComponent<Recorder>();
    r.label = label;
    return r;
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
