// Component look-up by type (classes and interfaces) and the scene index tools keep between
// frames: both must answer exactly what a fresh walk of the scene would.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/scene_query.h"

using namespace platform;

namespace {

struct Steerable {
  virtual ~Steerable() = default;
  virtual int lane() const = 0;
};

class Walker : public Component {
  PHALANX_COMPONENT(Walker)
};

// Its interface is its second base, so a look-up by interface must adjust the address.
class Runner : public Component, public Steerable {
  PHALANX_COMPONENT(Runner)
 public:
  int lane() const override { return 3; }
};

class Bystander : public Component {
  PHALANX_COMPONENT(Bystander)
};

void registerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  registry().add<Walker>("LookupWalker");
  registry().add<Runner>("LookupRunner");
  registry().add<Bystander>("LookupBystander");
}

using Walkers = SceneIndex<Walker*, Walker>;

Walkers walkersOf() {
  return Walkers([](GameObject& go, std::vector<Walker*>& out) {
    for (Walker* w : go.getComponents<Walker>()) out.push_back(w);
  });
}

class ComponentLookupTest : public ::testing::Test {
 protected:
  void SetUp() override { registerTypes(); }
  Engine engine;
};

}  // namespace

TEST_F(ComponentLookupTest, FindsClassesAndInterfacesAndNothingElse) {
  GameObject& a = engine.createObject("a");
  Walker& walker = a.addComponent<Walker>();
  Runner& runner = a.addComponent<Runner>();
  GameObject& b = engine.createObject("b");
  b.addComponent<Walker>();

  // Asked twice: the second answer comes from the kept verdict and must be the same.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(a.getComponent<Walker>(), &walker);
    EXPECT_EQ(a.getComponent<Runner>(), &runner);
    Steerable* steer = a.getComponent<Steerable>();
    ASSERT_NE(steer, nullptr);
    EXPECT_EQ(steer, static_cast<Steerable*>(&runner));
    EXPECT_EQ(steer->lane(), 3);
    EXPECT_EQ(b.getComponent<Runner>(), nullptr);
    EXPECT_EQ(b.getComponent<Steerable>(), nullptr);
    EXPECT_EQ(a.getComponents<Component>().size(), 2u);
  }
  engine.destroy(walker);
  EXPECT_EQ(a.getComponent<Walker>(), nullptr) << "a component marked for destruction is not found";
}

TEST_F(ComponentLookupTest, SceneIndexFollowsObjectsJoiningAndLeaving) {
  Walkers walkers = walkersOf();
  EXPECT_TRUE(walkers.of(engine).empty());

  GameObject& first = engine.createObject("first");
  Walker& w1 = first.addComponent<Walker>();
  GameObject& second = engine.createObject("second");
  second.addComponent<Runner>();
  EXPECT_EQ(walkers.of(engine), std::vector<Walker*>{&w1});

  // A component added later, a child object, and an object taken away.
  Walker& w2 = second.addComponent<Walker>();
  GameObject& child = engine.createObject("child", &first.transform());
  Walker& w3 = child.addComponent<Walker>();
  EXPECT_EQ(walkers.of(engine), (std::vector<Walker*>{&w1, &w3, &w2})) << "scene order: depth first";

  engine.destroy(first);
  engine.step(1.0f / 60);
  EXPECT_EQ(walkers.of(engine), std::vector<Walker*>{&w2});

  // Moving an object under another changes the order a walk sees.
  GameObject& third = engine.createObject("third");
  Walker& w4 = third.addComponent<Walker>();
  second.transform().setParent(&third.transform(), false);
  EXPECT_EQ(walkers.of(engine), (std::vector<Walker*>{&w4, &w2}));
}

TEST_F(ComponentLookupTest, SceneIndexOfOneEngineIsNotTakenForAnother) {
  Walkers walkers = walkersOf();
  engine.createObject("here").addComponent<Walker>();
  ASSERT_EQ(walkers.of(engine).size(), 1u);
  Engine other;
  other.createObject("there");
  EXPECT_TRUE(walkers.of(other).empty());
}

// The index is worked out again only when something of a watched type changed: other objects
// come and go (soldiers, arrows) without a walk of the scene, and every change that a walk would
// see still shows.
TEST_F(ComponentLookupTest, SceneIndexWalksAgainOnlyForItsOwnTypes) {
  Walkers walkers = walkersOf();
  GameObject& track = engine.createObject("track");
  Walker& w1 = track.addComponent<Walker>();
  track.addComponent<Bystander>();  // the walk below learns that a Bystander is no Walker
  ASSERT_EQ(walkers.of(engine), std::vector<Walker*>{&w1});
  const unsigned long long built = walkers.rebuilds();

  // Unwatched objects joining, moving, gaining and losing components, and leaving.
  GameObject& soldier = engine.createObject("soldier", &track.transform());
  Bystander& gear = soldier.addComponent<Bystander>();
  soldier.transform().setParent(nullptr, false);
  engine.destroy(gear);
  engine.step(1.0f / 60);
  engine.destroy(soldier);
  engine.step(1.0f / 60);
  EXPECT_EQ(walkers.of(engine), std::vector<Walker*>{&w1});
  EXPECT_EQ(walkers.rebuilds(), built) << "nothing watched changed";

  // Each change of a watched one is seen, as a fresh walk would see it.
  GameObject& later = engine.createObject("later");
  Walker& w2 = later.addComponent<Walker>();
  EXPECT_EQ(walkers.of(engine), (std::vector<Walker*>{&w1, &w2})) << "a component added";
  GameObject& lead = engine.createObject("lead");
  lead.addComponent<Bystander>();
  later.transform().setParent(&lead.transform(), false);
  track.transform().setParent(&lead.transform(), false);
  EXPECT_EQ(walkers.of(engine), (std::vector<Walker*>{&w2, &w1})) << "objects moved under another";
  engine.destroy(w2);
  EXPECT_EQ(walkers.of(engine), std::vector<Walker*>{&w1}) << "marked for destruction, so no longer found";
  engine.step(1.0f / 60);
  GameObject& pack = engine.createDetached("pack");
  Walker& w3 = pack.addComponent<Walker>();
  engine.addToScene(pack);
  EXPECT_EQ(walkers.of(engine), (std::vector<Walker*>{&w1, &w3})) << "a built tree joining";
}

// A watched interface: a type the index has never met may be one, so its first arrival is looked
// at, and later comings and goings of a type that is not one cost no walk.
TEST_F(ComponentLookupTest, SceneIndexLearnsWhichTypesAreItsInterface) {
  SceneIndex<Steerable*, Steerable> steerables([](GameObject& go, std::vector<Steerable*>& out) {
    if (auto* s = go.getComponent<Steerable>()) out.push_back(s);
  });
  EXPECT_TRUE(steerables.of(engine).empty());
  GameObject& a = engine.createObject("a");
  Runner& runner = a.addComponent<Runner>();
  a.addComponent<Walker>();
  ASSERT_EQ(steerables.of(engine), std::vector<Steerable*>{static_cast<Steerable*>(&runner)});
  const unsigned long long built = steerables.rebuilds();
  engine.createObject("b").addComponent<Walker>();
  EXPECT_EQ(steerables.of(engine).size(), 1u);
  EXPECT_EQ(steerables.rebuilds(), built) << "a Walker is known not to be steerable";
  GameObject& c = engine.createObject("c");
  Runner& second = c.addComponent<Runner>();
  EXPECT_EQ(steerables.of(engine), (std::vector<Steerable*>{&runner, &second}));
}
