// The autopilot on a short stretch of track: the better gate of a pair, clear of a swinging axe,
// and random steering that depends on its seed only.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bot/autopilot.h"
#include "crowd/crowd_positioner.h"
#include "feature_gate/gate.h"
#include "feature_gate/player_army.h"
#include "game/register_types.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/scene_loader.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

class AutopilotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::registerAllTypes();
    engine.service<platform::Input>();
    std::vector<platform::LoadError> errors;
    ASSERT_TRUE(platform::SceneLoader(engine).loadFile(std::string(PHALANX_TEST_DATA) + "/bot/data/ground.json", errors))
        << (errors.empty() ? "" : errors.front().text());
  }
  // Plays until the army's leader point passes z, at most `maxFrames`.
  void playTo(bot::Autopilot& pilot, float z, int maxFrames = 1200) {
    platform::GameObject* army = feature_gate::findPlayerArmy(engine);
    for (int i = 0; i < maxFrames && army->transform().position().z < z; ++i) {
      pilot.steer(engine);
      engine.step(kDt);
    }
  }
  crowd::CrowdPositioner& army() { return *feature_gate::findPlayerArmy(engine)->getComponent<crowd::CrowdPositioner>(); }
  platform::Engine engine;
};

TEST_F(AutopilotTest, TakesTheArmedGateAndStaysClearOfTheAxe) {
  bot::Autopilot pilot(bot::Mode::lookahead, 1);
  playTo(pilot, 35);
  auto* left = engine.findIncludingInactive("Gates/Left")->getComponent<feature_gate::Gate>();
  auto* right = engine.findIncludingInactive("Gates/Right")->getComponent<feature_gate::Gate>();
  EXPECT_TRUE(right->hasBeenActivated);  // five swordsmen beat two fist fighters
  EXPECT_FALSE(left->hasBeenActivated);
  EXPECT_EQ(army().currentActiveChildren, 15);

  playTo(pilot, 70);
  EXPECT_EQ(army().currentActiveChildren, 15) << "a soldier met the axe";
  EXPECT_GT(feature_gate::findPlayerArmy(engine)->transform().position().x, 2.0f);
}

TEST_F(AutopilotTest, WithoutThePilotTheAxeTakesItsToll) {
  // The same stretch walked straight on from x = -6: the axe's side of the track is deadly, so
  // the previous test's clean pass is the pilot's doing.
  engine.service<platform::Input>().click(540, 960);
  engine.service<platform::Input>().setScriptedJoystick(true, 0, 0);
  platform::GameObject* leader = feature_gate::findPlayerArmy(engine);
  for (int i = 0; i < 1200 && leader->transform().position().z < 70; ++i) engine.step(kDt);
  EXPECT_LT(army().currentActiveChildren, 12);
}

TEST(RandomPilot, SteersTheSameForTheSameSeed) {
  game::registerAllTypes();
  auto run = [](uint64_t seed) {
    platform::Engine engine;
    engine.service<platform::Input>();
    std::vector<platform::LoadError> errors;
    EXPECT_TRUE(platform::SceneLoader(engine).loadFile(std::string(PHALANX_TEST_DATA) + "/bot/data/ground.json", errors));
    bot::Autopilot pilot(bot::Mode::random, seed);
    std::vector<float> steering;
    for (int i = 0; i < 300; ++i) {
      pilot.steer(engine);
      steering.push_back(pilot.lastHorizontal());
      engine.step(kDt);
    }
    return steering;
  };
  const std::vector<float> a = run(7);
  EXPECT_EQ(a, run(7));
  EXPECT_NE(a, run(8));
  EXPECT_GT(*std::max_element(a.begin(), a.end()) - *std::min_element(a.begin(), a.end()), 0.5f);
}

}  // namespace

TEST_F(AutopilotTest, ValuesAHugeMultiplicationGateWithoutOverflow) {
  // Code may set any factor (the loader keeps level files within the formation); the valuation
  // of soldiers x (factor - 1) must be taken wide, not overflow.
  auto* right = engine.findIncludingInactive("Gates/Right")->getComponent<feature_gate::Gate>();
  right->mathematicalOperation = feature_gate::OPERATION::MULTIPLICATION;
  right->quantityToAdd = 2147483647;
  bot::Autopilot pilot(bot::Mode::lookahead, 1);
  playTo(pilot, 35);
  EXPECT_TRUE(right->hasBeenActivated) << "the huge factor is the better gate";
  EXPECT_GT(army().currentActiveChildren, 100) << "and all but fills the formation";
}
