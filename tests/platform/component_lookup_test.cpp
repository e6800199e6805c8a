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

void registerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  registry().add<Walker>("LookupWalker");
  registry().add<Runner>("LookupRunner");
}

SceneIndex<Walker*> walkersOf() {
  return SceneIndex<Walker*>([](GameObject& go, std::vector<Walker*>& out) {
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
  SceneIndex<Walker*> walkers = walkersOf();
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
  SceneIndex<Walker*> walkers = walkersOf();
  engine.createObject("here").addComponent<Walker>();
  ASSERT_EQ(walkers.of(engine).size(), 1u);
  Engine other;
  other.createObject("there");
  EXPECT_TRUE(walkers.of(other).empty());
}
