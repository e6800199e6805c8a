// Loading good scene files: includes, templates, overrides, forward and relative references,
// the lifecycle order at load, template copies at run time, build lists and level loading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/scene_loader.h"
#include "platform/scene_test_types.h"

using namespace platform;
using namespace scene_test;

namespace {

// Ends in a slash, unlike kBroken in the error tests, so file names are appended directly.
const std::string kGood = std::string(PHALANX_TEST_DATA) + "/platform/scenes/good/";

using Steps = std::vector<std::string>;

std::string joined(const std::vector<LoadError>& errors) {
  std::string all;
  for (const LoadError& e : errors) all += e.text() + "\n";
  return all;
}

// Each test gets its own engine. The helpers look objects up by path, so a test can compare the
// loaded tree with what level.json says about each object.
class SceneLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerSceneTestTypes();
    steps().clear();
  }
  // ASSERT returns from this helper only, so the calling test runs on after a failed load. When
  // later lines fail as well, start with the message from here.
  void loadGoodLevel() {
    std::vector<LoadError> errors;
    ASSERT_TRUE(SceneLoader(engine).loadFile(kGood + "level.json", errors)) << joined(errors);
    // Success must come with an empty list: a load may not return true and still report a problem.
    ASSERT_TRUE(errors.empty());
  }
  // Takes a path from a root, such as Army/Flag, and also finds inactive objects, which Sleeper
  // needs. The path must name an object in the loaded scene, since the result is a reference.
  GameObject& object(const std::string& path) {
    GameObject* go = engine.findIncludingInactive(path);
    EXPECT_NE(go, nullptr) << path;
    return *go;
  }
  // The object must hold a Probe, as the component pointer is dereferenced at once.
  Probe& probe(const std::string& path) { return *object(path).getComponent<Probe>(); }

  Engine engine;
};

}  // namespace

// The expected values mirror level.json and its includes, so a change to those files has to be
// matched here.
TEST_F(SceneLoaderTest, GoodFileLoadsEveryKindOfValue) {
  loadGoodLevel();
  GameObject& army = object("Army");
  EXPECT_EQ(army.tag(), "FlockPoint");
  EXPECT_EQ(army.layer(), 5);
  EXPECT_EQ(army.transform().localPosition(), (Vector3{1, 2, 3}));
  EXPECT_EQ(army.transform().localEulerAngles(), (Vector3{0, 90, 0}));
  EXPECT_EQ(army.transform().localScale(), (Vector3{2, 2, 2}));

  Probe& p = probe("Army");
  EXPECT_EQ(p.count, 4);
  EXPECT_FLOAT_EQ(p.speed, 2.5f);
  EXPECT_TRUE(p.flag);
  EXPECT_EQ(p.label, "army");
  EXPECT_EQ(p.mood, Mood::ANGRY);
  EXPECT_EQ(p.offset, (Vector3{0.5f, 0, -1}));
  // Forward references: Camp comes after Army in the file.
  EXPECT_EQ(p.target.get(), &object("Camp/Tent"));
  // The field's own type decides what a reference yields. `anchor` refers to a Transform, so
  // naming Camp gives Camp's transform, while `marker` gives a Marker component.
  EXPECT_EQ(p.anchor.get(), &object("Camp").transform());
  ASSERT_NE(p.marker.get(), nullptr);
  EXPECT_EQ(p.marker->value, 42);
  EXPECT_EQ(p.prefab.get(), engine.findTemplate("Unit"));
  ASSERT_EQ(p.group.size(), 3u);
  EXPECT_EQ(p.group[0].get(), &object("Camp"));
  EXPECT_EQ(p.group[1].get(), &object("Army/Flag"));
  // An empty entry keeps its place as a null reference and is not dropped, so the list still has
  // three.
  EXPECT_EQ(p.group[2].get(), nullptr);
  // Assets from an include two levels down, and from the file itself.
  ASSERT_NE(p.material, nullptr);
  EXPECT_EQ(p.material->color.toHex(), "#3A7BD5FF");
  EXPECT_EQ(probe("Camp").material->color.toHex(), "#D53A3AFF");
  EXPECT_NE(engine.service<AssetStore>().sprite("coin"), nullptr);

  // Numbers follow the order of the enum, so ASLEEP is 2.
  EXPECT_EQ(probe("Army/Flag").mood, Mood::ASLEEP) << "enums by number too";
  EXPECT_EQ(probe("Army/Flag").target.get(), &army) << "\"..\" is the holder's parent";
  EXPECT_EQ(probe("Army/Flag").label, "probe") << "unset fields keep the constructor's default";
  EXPECT_FALSE(probe("Camp").enabled());
}

// Boss is made from Captain, which is made from Unit. Values are layered field by field from the
// innermost template outwards and the last one written wins, so one Probe ends up with fields from
// all three.
TEST_F(SceneLoaderTest, TemplatesOfTemplatesWithOverrides) {
  loadGoodLevel();
  GameObject& boss = object("Boss");
  EXPECT_EQ(boss.tag(), "Leader") << "Captain overrides Unit's tag";
  EXPECT_EQ(boss.transform().localPosition(), (Vector3{0, 0, 10}));
  ASSERT_EQ(boss.getComponents<Probe>().size(), 1u) << "a component of the same type overrides, not adds";
  Probe& p = probe("Boss");
  EXPECT_EQ(p.count, 9);             // Captain
  EXPECT_EQ(p.label, "captain");     // Captain
  EXPECT_FLOAT_EQ(p.speed, 7.0f);    // Boss
  EXPECT_EQ(p.group[0].get(), &object("Army"));  // Unit, untouched
  // Unit's "./Hand" resolves inside the copy placed here.
  EXPECT_EQ(p.target.get(), &object("Boss/Hand"));
  // This Marker is not the one on Boss itself: it holds 7, and Boss's own, on the next line, holds
  // 3.
  EXPECT_EQ(p.marker->value, 7);
  EXPECT_EQ(boss.getComponent<Marker>()->value, 3) << "new types are added";
  ASSERT_NE(boss.getComponent<Needy>(), nullptr);
  EXPECT_EQ(boss.getComponent<Needy>()->must.get(), &object("Army"));
  // Children from a template are kept when more are added: Hand stays first and Banner follows it.
  ASSERT_EQ(boss.transform().childCount(), 2);
  EXPECT_EQ(boss.transform().child(0)->gameObject().name(), "Hand");
  EXPECT_EQ(boss.transform().child(1)->gameObject().name(), "Banner");
  EXPECT_EQ(probe("Boss/Hand").target.get(), &boss);

  // The templates themselves hold their own values and point into their own trees.
  GameObject* captain = engine.findTemplate("Captain");
  ASSERT_NE(captain, nullptr);
  EXPECT_TRUE(captain->isTemplate());
  Probe* cp = captain->getComponent<Probe>();
  // Boss set its speed to 7, yet Captain keeps 1.5. Overrides belong to the placed copy and must
  // not reach the template.
  EXPECT_FLOAT_EQ(cp->speed, 1.5f);
  EXPECT_EQ(cp->target.get(), &captain->transform().findChild("Hand")->gameObject());
}

// Each object finishes both steps before the next one begins, and a parent goes before its
// children. The log holds plain names and not paths, so Hand here is Boss/Hand.
TEST_F(SceneLoaderTest, CreationAndActivationRunInSceneOrderAndSkipInactiveObjects) {
  loadGoodLevel();
  // Sleeper is inactive; Camp's probe is disabled, so it is created but not activated.
  EXPECT_EQ(steps(), (Steps{"Army.create", "Army.activate", "Flag.create", "Flag.activate", "Boss.create",
                            "Boss.activate", "Hand.create", "Hand.activate", "Camp.create"}));
  steps().clear();
  GameObject& sleeper = object("Sleeper");
  EXPECT_FALSE(sleeper.activeSelf());
  // An inactive object is loaded, but its creation step waits for the first activation, so both
  // steps appear now and in the usual order.
  sleeper.setActive(true);
  EXPECT_EQ(steps(), (Steps{"Sleeper.create", "Sleeper.activate"}));
}

// References that point inside the template must lead to the copy's own objects. One carried over
// unchanged would still lead to the template's Hand.
TEST_F(SceneLoaderTest, TemplateCopiedAtRunTimeRemapsItsInternalReferences) {
  loadGoodLevel();
  steps().clear();
  Probe& army = probe("Army");
  GameObject& copy = engine.instantiate(*army.prefab.get(), Vector3{5, 0, 0}, Quaternion::identity());
  EXPECT_EQ(steps(), (Steps{"Unit.create", "Unit.activate", "Hand.create", "Hand.activate"}));
  GameObject& hand = copy.transform().findChild("Hand")->gameObject();
  Probe& p = *copy.getComponent<Probe>();
  EXPECT_EQ(p.target.get(), &hand);
  EXPECT_EQ(p.anchor.get(), &hand.transform());
  EXPECT_EQ(p.marker.get(), hand.getComponent<Marker>());
  // The remapping works upwards too: Hand's target is its parent, which is now the new copy.
  EXPECT_EQ(hand.getComponent<Probe>()->target.get(), &copy);
  EXPECT_EQ(p.group[0].get(), &object("Army")) << "references out of the template are kept";
  EXPECT_EQ(p.material, army.material);
}

// The check gets a path and no engine, so it must work in a scratch one. The fixture's engine has
// to stay empty, and no component may run a step.
TEST_F(SceneLoaderTest, ValidationBuildsNothingThatRuns) {
  std::vector<LoadError> errors;
  EXPECT_TRUE(validateSceneFile(kGood + "level.json", errors)) << joined(errors);
  EXPECT_TRUE(steps().empty());
  EXPECT_TRUE(engine.roots().empty());
  EXPECT_TRUE(Engine::hasCurrent());
  EXPECT_EQ(&Engine::current(), &engine) << "the scratch engine hands back the current one";

  std::vector<LoadError> broken;
  EXPECT_FALSE(validateSceneFile(std::string(PHALANX_TEST_DATA) + "/platform/scenes/broken/refused_level.json", broken));
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_NE(broken[0].text().find("field 'Probe.count'"), std::string::npos) << broken[0].text();
}

TEST_F(SceneLoaderTest, BuildListLoadsLevelsByIndex) {
  std::vector<std::string> levels;
  std::string error;
  ASSERT_TRUE(readBuildList(kGood + "build.json", levels, error)) << error;
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[1], kGood + "second.json");
  // This entry lies outside the list's own folder, and absolute entries are refused, so it has to
  // climb there. The result holds no "..", which shows that paths are normalised as well as
  // joined.
  EXPECT_EQ(levels[2], std::string(PHALANX_TEST_DATA) + "/platform/scenes/broken/refused_level.json");

  engine.buildList() = levels;
  // Has to come before the first loadLevel, as it connects the engine's level changes to the scene
  // loader.
  installLevelLoader(engine);
  engine.loadLevel(1);
  // Each loadLevel is followed by one step before anything is checked, so a change held back until
  // the frame has had time to happen.
  engine.step(1.0f / 60);
  EXPECT_EQ(engine.currentBuildIndex(), 1);
  EXPECT_NE(engine.find("Second"), nullptr);

  // A refused level and a build index past the list both leave an empty scene and say why.
  for (int index : {2, 7}) {
    // The capture spans both calls, so the message is caught whichever of them prints it.
    testing::internal::CaptureStderr();
    engine.loadLevel(index);
    engine.step(1.0f / 60);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(engine.roots().empty()) << index;
    EXPECT_NE(said.find(index == 2 ? "field 'Probe.count'" : "no level has build index 7"), std::string::npos)
        << said;
  }
  // After two failed changes the engine must still be able to load a good level.
  engine.loadLevel(0);
  engine.step(1.0f / 60);
  EXPECT_NE(engine.find("Army"), nullptr);
}

TEST_F(SceneLoaderTest, BrokenBuildListsAreRefused) {
  struct Case {
    std::string text, expected;
  };
  // Entries are counted from 0, so the 3 in the third case is levels[1].
  const std::vector<Case> cases = {
      {"{\"levels\": []}", "lists no level"},
      {"{\"levls\": [\"a.json\"]}", "unknown key \"levls\""},
      {"{\"levels\": [\"a.json\", 3]}", "levels[1]"},
      {"{\"levels\": [\"/etc/level.json\"]}", "must be relative"},
      {"[\"a.json\"]", "expected {\"levels\""},
      {"{\"levels\": [", "invalid JSON at line 1"},
  };
  std::string path = testing::TempDir() + "phalanx_build_list_test.json";
  for (const Case& c : cases) {
    {
      // The file is closed before readBuildList opens it, since the text may still sit in the
      // stream's buffer until then.
      FILE* f = std::fopen(path.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs(c.text.c_str(), f);
      std::fclose(f);
    }
    // The starting entry shows whether the caller's list is touched. It must survive even the
    // third case, where a usable "a.json" comes before the bad entry.
    std::vector<std::string> levels = {"kept"};
    std::string error;
    EXPECT_FALSE(readBuildList(path, levels, error)) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " -> " << error;
    EXPECT_EQ(levels, std::vector<std::string>{"kept"});
  }
  std::remove(path.c_str());
  std::vector<std::string> levels;
  std::string error;
  EXPECT_FALSE(readBuildList(kGood + "no_such_build.json", levels, error));
  EXPECT_NE(error.find("file not found"), std::string::npos) << error;
}
