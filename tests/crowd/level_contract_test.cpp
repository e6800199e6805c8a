// What a level must give the army and its leader point: refused at load, with the field named.
#include <gtest/gtest.h>

#include <fstream>

#include "game/register_types.h"
#include "platform/scene_loader.h"

namespace {

using nlohmann::json;

// The folder serves twice: armyScene reads the level from it, and load hands it to the loader
// together with the edited scene.
const std::string kData = std::string(PHALANX_TEST_DATA) + "/crowd/data";

// Parses the file anew at each call, so a test can break its copy without affecting the next case.
json armyScene() {
  std::ifstream in(kData + "/army.json");
  return json::parse(in);
}

// Returns a reference into the given scene, so writing to the result edits that scene, which must
// outlive it. A missing object or component throws, so a renamed one in the level cannot pass as a
// breach that was tested.
json& component(json& scene, const std::string& object, const std::string& type) {
  for (json& o : scene["objects"])
    if (o["name"] == object)
      for (json& c : o["components"])
        if (c["type"] == type) return c;
  throw std::runtime_error("no " + type + " on " + object);
}

std::vector<platform::LoadError> load(const json& scene) {
  game::registerAllTypes();
  platform::Engine engine;
  platform::SceneLoader loader(engine);
  std::vector<platform::LoadError> errors;
  const bool ok = loader.loadJson(scene, "army.json", kData, errors);
  // The result and the error list must agree: a refusal always gives a reason, and a success
  // reports none.
  EXPECT_EQ(ok, errors.empty());
  if (!ok) {
    EXPECT_TRUE(engine.roots().empty()) << "a refused level must add nothing";
  }
  return errors;
}

// The baseline for the tests below. They expect exactly one error after one change, which only
// means something if the unchanged level has none.
TEST(LevelContract, TheTestGroundLoads) {
  const auto errors = load(armyScene());
  for (const auto& e : errors) ADD_FAILURE() << e.text();
}

struct Breach {
  const char* what;
  const char* object;
  const char* type;
  const char* field;
  json value;  // null: the field is left out
  const char* message;
};

TEST(LevelContract, ABrokenArmyOrLeaderPointIsRefusedNamingTheField) {
  const Breach breaches[] = {
      {"pool above the slot count", "EnemyFlock", "CrowdPositioner", "maxPositions", 128, "at most 127"},
      {"no soldier template", "EnemyFlock", "CrowdPositioner", "childrenPrefab", nullptr, "required"},
      {"no joystick", "TargetPlayerFlock", "TargetMovement", "Joystick", nullptr, "required"},
      {"no hint", "TargetPlayerFlock", "TargetMovement", "dragToMove", nullptr, "required"},
      {"no cruising speed", "TargetPlayerFlock", "TargetMovement", "maxForwardSpeed", nullptr, "required"},
  };
  for (const Breach& b : breaches) {
    SCOPED_TRACE(b.what);
    json scene = armyScene();
    json& c = component(scene, b.object, b.type);
    // A null in the table removes the key altogether; it is not written into the level as a null
    // value.
    if (b.value.is_null()) c.erase(b.field);
    else c[b.field] = b.value;
    const auto errors = load(scene);
    // Exactly one error: a single breach must not set off further complaints about the same level.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].objectPath, b.object);
    EXPECT_EQ(errors[0].field, std::string(b.type) + "." + b.field);
    // Only a part of the message is compared, so its wording can change around the key phrase.
    EXPECT_NE(errors[0].message.find(b.message), std::string::npos) << errors[0].text();
  }
}

TEST(LevelContract, ASoldierTemplateWithoutItsSoldierPartsIsRefused) {
  json scene = armyScene();
  // The template exists and the reference to it is valid, so the refusal can only come from what
  // it lacks: it has a text label and no soldier components.
  scene["templates"]["Dummy"] = {{"components", json::array({{{"type", "TextLabel"}}})}};
  component(scene, "EnemyFlock", "CrowdPositioner")["childrenPrefab"] = {{"template", "Dummy"}};
  const auto errors = load(scene);
  ASSERT_EQ(errors.size(), 1u);
  // The error names the army's field that refers to the template, not the template itself.
  EXPECT_EQ(errors[0].field, "CrowdPositioner.childrenPrefab");
  EXPECT_NE(errors[0].message.find("FlockBase"), std::string::npos) << errors[0].text();
}

}  // namespace
