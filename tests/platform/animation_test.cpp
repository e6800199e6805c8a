// The animator's state machine as the soldiers drive it: parameters, triggers, playing from a
// normalised time, and the weapon override sets.
#include <gtest/gtest.h>

#include "platform/animation.h"
#include "platform/builtin_types.h"
#include "platform/engine.h"

using namespace platform;

namespace {

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    detail::registerAnimationTypes();
    animator = &engine.createObject("Soldier").addComponent<Animator>();
    animator->controller = findAnimatorController("soldier");
    ASSERT_TRUE(animator->controller);
  }
  void frames(int n, float dt = 0.125f) {
    for (int i = 0; i < n; ++i) engine.step(dt);
  }
  Engine engine;
  Animator* animator = nullptr;
};

}  // namespace

TEST_F(AnimatorTest, PlaysFromNormalisedTimeAndAdvancesBySpeedParameter) {
  EXPECT_EQ(animator->currentState(), "CharacterIdle");  // the default state before any play
  ASSERT_TRUE(animator->play("CharacterIdle", 0.25f));
  animator->setFloat("AnimationVelocity", 2.0f);
  animator->setFloat("WalkingOffset", 0.75f);
  frames(1);
  // 0.25 + 0.125 s x speed 2 / run clip of 1 s.
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f);
  // The cycle offset shifts the pose, wrapping past the end of the loop.
  EXPECT_FLOAT_EQ(animator->clipPhase(), 0.25f);

  // An unknown state changes nothing.
  EXPECT_FALSE(animator->play("CharacterIdel", 0.0f));
  EXPECT_EQ(animator->currentState(), "CharacterIdle");
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f);

  // A frozen game (time scale 0) holds the pose.
  engine.time().timeScale = 0;
  frames(3);
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f);
}

TEST_F(AnimatorTest, ParametersAreThoseTheControllerDeclares) {
  animator->setFloat("WalkingOffset", 0.4f);
  animator->setBool("Falling", true);
  EXPECT_FLOAT_EQ(animator->getFloat("WalkingOffset"), 0.4f);
  EXPECT_TRUE(animator->getBool("Falling"));
  // Misspelt names do not become parameters of their own.
  animator->setFloat("WalkingOfset", 1.0f);
  animator->setTrigger("attack");
  EXPECT_FLOAT_EQ(animator->getFloat("WalkingOfset"), 0.0f);
  EXPECT_FALSE(animator->isTriggerSet("attack"));
  EXPECT_EQ(animator->triggerCount("attack"), 0);

  // A parameter looked up once reads and writes the same values as its name; a name declared
  // as another kind, or not at all, is no parameter of this kind.
  const AnimatorParameter offset("WalkingOffset"), falling("Falling"), attack("Attack"), misspelt("Falls");
  EXPECT_EQ(misspelt.id(), -1);
  animator->setFloat(offset, 0.6f);
  EXPECT_FLOAT_EQ(animator->getFloat("WalkingOffset"), 0.6f);
  animator->setBool(falling, false);
  EXPECT_FALSE(animator->getBool("Falling"));
  animator->setFloat(falling, 3.0f);
  animator->setBool(offset, true);
  animator->setBool(misspelt, true);
  EXPECT_FLOAT_EQ(animator->getFloat(falling), 0.0f);
  EXPECT_FALSE(animator->getBool(offset));
  EXPECT_FALSE(animator->getBool(misspelt));
  animator->setTrigger(attack);
  EXPECT_TRUE(animator->isTriggerSet("Attack"));
  EXPECT_EQ(animator->triggerCount("Attack"), 1);
  animator->resetTrigger(attack);
  EXPECT_FALSE(animator->isTriggerSet(attack));
  EXPECT_EQ(animator->parameters().toText(),
            R"({"WalkingOffset": 0.6, "AnimationVelocity": 0, "Falling": false, "Attack": false})");
}

TEST_F(AnimatorTest, AttackTriggerPlaysTheStrikeOnceAndReturns) {
  animator->setTrigger("Attack");
  animator->setTrigger("Attack");  // set twice before the animator runs: one strike
  EXPECT_TRUE(animator->isTriggerSet("Attack"));
  frames(1);
  EXPECT_EQ(animator->currentState(), "Attack");
  EXPECT_FALSE(animator->isTriggerSet("Attack"));  // consumed by the transition
  EXPECT_EQ(animator->triggerCount("Attack"), 2);
  // The strike clip lasts 0.5 s: three more frames of 0.125 s end it, the next one leaves.
  frames(3);
  EXPECT_EQ(animator->currentState(), "Attack");
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 1.0f);
  EXPECT_FLOAT_EQ(animator->clipPhase(), 1.0f);  // a one-shot clip holds its last pose
  frames(1);
  EXPECT_EQ(animator->currentState(), "CharacterIdle");
}

TEST_F(AnimatorTest, FallingTakesOverFromAnyStateUntilCleared) {
  animator->setTrigger("Attack");
  frames(1);
  ASSERT_EQ(animator->currentState(), "Attack");
  animator->setBool("Falling", true);
  animator->setTrigger("Attack");
  frames(1);
  EXPECT_EQ(animator->currentState(), "Fall");
  frames(4);
  EXPECT_EQ(animator->currentState(), "Fall");
  EXPECT_TRUE(animator->isTriggerSet("Attack"));  // no strike while falling; it waits
  animator->setBool("Falling", false);
  frames(1);
  EXPECT_EQ(animator->currentState(), "CharacterIdle");
  frames(1);
  EXPECT_EQ(animator->currentState(), "Attack");
}

TEST_F(AnimatorTest, OverrideSetsSwapClipsButKeepStates) {
  struct Case {
    const char* set;
    const char* run;
    const char* attack;
  };
  const Case cases[] = {{"axe", "AxeRun", "AxeChop"},
                        {"bow", "BowRun", "BowShoot"},
                        {"fist", "FistRun", "FistPunch"},
                        {"shield", "ShieldRun", "ShieldBash"},
                        {"sword", "SwordRun", "SwordSlash"}};
  EXPECT_EQ(animator->currentClip(), "Run");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    animator->overrides = findAnimatorOverride(c.set);
    ASSERT_TRUE(animator->overrides);
    ASSERT_TRUE(animator->play("CharacterIdle"));
    EXPECT_EQ(animator->currentClip(), c.run);
    ASSERT_TRUE(animator->play("Attack"));
    EXPECT_EQ(animator->currentClip(), c.attack);
    ASSERT_TRUE(animator->play("Fall"));
    EXPECT_EQ(animator->currentClip(), "Fall");  // not replaced: every weapon falls alike
    EXPECT_TRUE(findAnimationClip(c.run) && findAnimationClip(c.attack));
  }
  animator->overrides = nullptr;
  EXPECT_EQ(animator->currentClip(), "Fall");
}

TEST_F(AnimatorTest, WithoutControllerNothingPlays) {
  animator->controller = nullptr;
  EXPECT_FALSE(animator->play("CharacterIdle"));
  animator->setTrigger("Attack");
  frames(2);
  EXPECT_EQ(animator->currentState(), "");
  EXPECT_EQ(animator->currentClip(), "");
}

TEST_F(AnimatorTest, LevelFilesNameControllersAndOverrideSets) {
  const TypeInfo* type = registry().find("Animator");
  ASSERT_TRUE(type);
  ValueContext ctx;
  ctx.engine = &engine;
  Animator& loaded = engine.createObject("Loaded").addComponent<Animator>();
  type->field("controller")->set(loaded, "soldier", ctx);
  type->field("overrides")->set(loaded, "shield", ctx);
  EXPECT_EQ(loaded.controller, findAnimatorController("soldier"));
  EXPECT_EQ(type->field("overrides")->get(loaded).asString(), "shield");

  try {
    type->field("controller")->set(loaded, "soldeir", ctx);
    FAIL() << "an unknown controller was accepted";
  } catch (const ValueError& e) {
    EXPECT_NE(std::string(e.what()).find("known: soldier"), std::string::npos) << e.what();
  }
  try {
    type->field("overrides")->set(loaded, "spear", ctx);
    FAIL() << "an unknown override set was accepted";
  } catch (const ValueError& e) {
    EXPECT_NE(std::string(e.what()).find("axe, bow, fist, shield, sword"), std::string::npos) << e.what();
  }
  EXPECT_THROW(type->field("controller")->set(loaded, 3, ctx), ValueError);
  type->field("overrides")->set(loaded, nullptr, ctx);
  EXPECT_FALSE(loaded.overrides);
  EXPECT_EQ(loaded.controller, findAnimatorController("soldier"));  // failed writes left it alone
}
