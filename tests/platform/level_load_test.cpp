// Level loads at the end of a frame: the old level goes, survivors stay, class fields reset.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/registry.h"

using namespace platform;

namespace {

// Checks what a level load and a change of engine do to objects and to a component's static
// fields. Keeper supplies the statics and counts its own frames; registerKeeper makes the statics
// known to the registry, so each test calls it before building an engine. The load test then
// requests a level, steps once to let it happen, and compares what went with what stayed.
class Keeper : public Component {
  PHALANX_COMPONENT(Keeper)
 public:
  static Ref<Keeper> instance;   // survives loads
  static Ref<GameObject> focus;  // reset at every load
  static int loads;              // reset at every load
  int frames = 0;

 protected:
  void onFrame() override { ++frames; }
};
Ref<Keeper> Keeper::instance;
Ref<GameObject> Keeper::focus;
int Keeper::loads = 0;

// Both tests call this in one process; the local flag keeps Keeper from being registered twice.
void registerKeeper() {
  static bool done = false;
  if (done) return;
  done = true;
  // The false passed for instance exempts it from the reset at load; focus and loads use the
  // default and are cleared.
  registry()
      .add<Keeper>("Keeper")
      .staticField("instance", &Keeper::instance, false)
      .staticField("focus", &Keeper::focus)
      .staticField("loads", &Keeper::loads);
}

}  // namespace

TEST(LevelLoad, KeepsSurvivorsAndResetsClassFields) {
  registerKeeper();
  Engine engine;
  engine.buildList() = {"a.json", "b.json"};
  std::vector<int> loaded;
  engine.levelLoader = [&](Engine& e, int index) {
    loaded.push_back(index);
    e.createObject("level" + std::to_string(index));
  };
  GameObject& manager = engine.createObject("Manager");
  Keeper& k = manager.addComponent<Keeper>();
  manager.keepAcrossLoads();
  Keeper::instance = &k;
  GameObject& old = engine.createObject("OldLevelThing");
  Ref<GameObject> oldRef = &old;
  Keeper::focus = &old;
  // A nonzero start value, so the later check for 0 proves a reset took place.
  Keeper::loads = 7;

  engine.loadLevel(1);
  EXPECT_TRUE(oldRef) << "the load waits for the end of the frame";
  engine.step(1.0f / 60);
  EXPECT_EQ(loaded, std::vector<int>{1});
  EXPECT_EQ(engine.currentBuildIndex(), 1);
  EXPECT_FALSE(oldRef);
  EXPECT_NE(engine.find("level1"), nullptr);
  EXPECT_EQ(Keeper::instance.get(), &k);
  EXPECT_FALSE(Keeper::focus);
  EXPECT_EQ(Keeper::loads, 0);
  // Sampled after the loading step, so the comparison counts just the one step that follows.
  int before = k.frames;
  engine.step(1.0f / 60);
  EXPECT_EQ(k.frames, before + 1) << "survivors keep running";
}

TEST(LevelLoad, NewEngineStartsWithClassFieldsReset) {
  registerKeeper();
  {
    Engine first;
    GameObject& go = first.createObject("k");
    Keeper::instance = &go.addComponent<Keeper>();
  }
  Engine second;
  EXPECT_FALSE(Keeper::instance);
  // Puts new entries in the second engine's tables, which the old reference must not match.
  second.createObject("filler");
  EXPECT_FALSE(Keeper::instance) << "a stale reference never revives in a later engine";
}
