#include <gtest/gtest.h>

#include "game/register_types.h"
#include "platform/audio/audio.h"
#include "platform/effects.h"
#include "platform/engine.h"

namespace platform::audio {
namespace {

// What the player hears follows the sources' play counts: each play once, also from a source
// that leaves play in the same frame or was made and played in it. No device is needed to count.
TEST(AudioPlayer, PlaysEachRequestOnce) {
  game::registerAllTypes();
  Engine engine;
  AudioPlayer player;
  AudioSource& hit = engine.createObject("Hit").addComponent<AudioSource>();
  hit.clip = "hit";
  EXPECT_EQ(player.update(engine), 0);
  hit.play();
  hit.play();
  EXPECT_EQ(player.update(engine), 2);
  EXPECT_EQ(player.update(engine), 0);

  GameObject& dying = engine.createObject("Dying");
  AudioSource& death = dying.addComponent<AudioSource>();
  death.clip = "death";
  death.play();
  dying.setActive(false);
  EXPECT_EQ(player.update(engine), 1);
  EXPECT_FALSE(player.started());
}

// The player follows the run's sound setting, device or not, so the first sound after a start
// already has the remembered setting.
TEST(AudioPlayer, FollowsTheSoundSetting) {
  game::registerAllTypes();
  Engine engine;
  AudioPlayer player;
  player.update(engine);
  EXPECT_FALSE(player.muted());
  engine.service<SoundSettings>().muted = true;
  player.update(engine);
  EXPECT_TRUE(player.muted());
  engine.service<SoundSettings>().muted = false;
  player.update(engine);
  EXPECT_FALSE(player.muted());
}

}  // namespace
}  // namespace platform::audio
