// Particle effects and sound sources as headless runs see them: what was played and emitted.
#include <gtest/gtest.h>

#include "field_access.h"
#include "platform/builtin_types.h"
#include "platform/effects.h"
#include "platform/engine.h"

using namespace platform;

namespace {

class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override { detail::registerEffectTypes(); }
  ParticleEffect& effect(const char* preset) {
    auto& e = engine.createObject(preset).addComponent<ParticleEffect>();
    EXPECT_TRUE(e.setPreset(preset));
    return e;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.step(0.125f);
  }
  void write(Component& c, const char* field, const nlohmann::json& value) {
    platform::test_support::writeField(engine, c, field, value);
  }
  std::vector<std::string> problems(const Component& c) { return platform::test_support::checkProblems(c); }
  Engine engine;
};

}  // namespace

TEST_F(EffectsTest, PlayEmitsTheBurstAndEmitAddsExactCounts) {
  ParticleEffect& spark = effect("spark");
  spark.play();
  EXPECT_TRUE(spark.isPlaying());
  EXPECT_EQ(spark.playCount(), 1);
  EXPECT_EQ(spark.emittedCount(), 3);
  // The army's death effect: 40 at once, then 1 from the splash.
  spark.emit(40);
  spark.emit(0);
  spark.emit(-5);
  EXPECT_EQ(spark.emittedCount(), 43);
  // A one-shot effect ends when its particles have lived (0.25 s for a spark).
  frames(2);
  EXPECT_FALSE(spark.isPlaying());
  EXPECT_EQ(spark.emittedCount(), 43);
}

TEST_F(EffectsTest, TrailEmitsAtItsRateUntilStopped) {
  ParticleEffect& trail = effect("sparkles");
  trail.play();
  EXPECT_EQ(trail.emittedCount(), 0);  // a trail has no burst
  frames(4);                           // 0.5 s at 40 per second
  EXPECT_EQ(trail.emittedCount(), 20);
  EXPECT_TRUE(trail.isPlaying());
  trail.stop();
  frames(4);
  EXPECT_EQ(trail.emittedCount(), 20);
  trail.play();  // after frames with nothing to do, it runs again
  frames(2);
  EXPECT_EQ(trail.emittedCount(), 30);
  trail.gameObject().setActive(false);  // a hidden effect stops with its object
  EXPECT_FALSE(trail.isPlaying());
}

TEST_F(EffectsTest, LevelValuesSurviveThePresetInEitherOrder) {
  const ParticlePreset* celebration = findParticlePreset("celebration");
  ASSERT_TRUE(celebration);
  for (bool presetFirst : {true, false}) {
    SCOPED_TRACE(presetFirst ? "preset first" : "preset last");
    auto& e = engine.createObject("fx").addComponent<ParticleEffect>();
    if (presetFirst) write(e, "preset", "celebration");
    write(e, "burst", 5);
    if (!presetFirst) write(e, "preset", "celebration");
    EXPECT_EQ(e.preset(), "celebration");
    EXPECT_EQ(e.params.burst, 5);
    EXPECT_FLOAT_EQ(e.params.lifetime, celebration->params.lifetime);
    EXPECT_EQ(e.params.color, celebration->params.color);
  }
}

TEST_F(EffectsTest, UnknownNamesAndBadValuesAreLoadErrors) {
  auto& e = engine.createObject("fx").addComponent<ParticleEffect>();
  try {
    write(e, "preset", "confetti");
    FAIL() << "an unknown preset was accepted";
  } catch (const ValueError& err) {
    EXPECT_NE(std::string(err.what()).find("puff, sparkles, burst, spark, splash, celebration"), std::string::npos)
        << err.what();
  }
  EXPECT_EQ(e.preset(), "puff");
  EXPECT_TRUE(problems(e).empty());
  write(e, "burst", -1);
  write(e, "rate", 1e12);
  write(e, "lifetime", 0);
  EXPECT_EQ(problems(e).size(), 3u);

  auto& sound = engine.createObject("sfx").addComponent<AudioSource>();
  EXPECT_TRUE(problems(sound).empty());  // no clip: silent, allowed
  write(sound, "clip", "coin");
  EXPECT_TRUE(problems(sound).empty());
  write(sound, "clip", "boing");
  ASSERT_EQ(problems(sound).size(), 1u);
  EXPECT_NE(problems(sound)[0].find("levelComplete"), std::string::npos);
  sound.play();
  sound.play();
  EXPECT_EQ(sound.playCount(), 2);
}

// An event's sound comes with its effect: a play or an asked-for emission plays each source on
// the object marked to follow it, the steady emission of a trail does not, and a source marked
// to play on activation plays each time its object (a panel) appears.
TEST_F(EffectsTest, SoundsFollowTheirEffectAndTheirObjectsActivation) {
  ParticleEffect& burst = effect("burst");
  auto& follows = burst.gameObject().addComponent<AudioSource>();
  follows.playWithEffect = true;
  auto& other = burst.gameObject().addComponent<AudioSource>();  // plays only when asked
  burst.play();
  burst.emit(40);
  burst.emit(0);  // nothing emitted, nothing heard
  EXPECT_EQ(follows.playCount(), 2);
  EXPECT_EQ(other.playCount(), 0);

  ParticleEffect& trail = effect("sparkles");
  auto& trailSound = trail.gameObject().addComponent<AudioSource>();
  trailSound.playWithEffect = true;
  trail.play();
  frames(4);
  EXPECT_GT(trail.emittedCount(), 0);
  EXPECT_EQ(trailSound.playCount(), 1);  // the start, not every particle after it

  GameObject& panel = engine.createObject("Panel");
  panel.setActive(false);
  auto& shown = panel.addComponent<AudioSource>();
  write(shown, "playOnActivate", true);
  EXPECT_EQ(shown.playCount(), 0);
  panel.setActive(true);
  panel.setActive(false);
  panel.setActive(true);
  EXPECT_EQ(shown.playCount(), 2);
}

// The HUD's sound button: each press flips the run's sound setting, which outlives level loads
// because it belongs to the engine, not to a scene.
TEST_F(EffectsTest, TheSoundButtonFlipsTheRunsSetting) {
  auto& button = engine.createObject("SoundButton").addComponent<SoundToggle>();
  EXPECT_FALSE(engine.service<SoundSettings>().muted);
  button.Toggle();
  EXPECT_TRUE(engine.service<SoundSettings>().muted);
  button.Toggle();
  EXPECT_FALSE(engine.service<SoundSettings>().muted);

  auto& hit = effect("puff");
  write(hit, "shake", 0.45);
  EXPECT_TRUE(problems(hit).empty());
  EXPECT_FLOAT_EQ(hit.params.shake, 0.45f);
  write(hit, "shake", -1);
  EXPECT_EQ(problems(hit).size(), 1u);
}
