#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/audio/synth.h"
#include "platform/effects.h"

namespace platform::audio {
namespace {

// Every clip an AudioSource may name is synthesised: audible, short, and not clipped flat.
TEST(Synth, EveryRuntimeClipSounds) {
  EXPECT_EQ(clipNames(), audioClipNames());
  for (const std::string& name : audioClipNames()) {
    SCOPED_TRACE(name);
    const std::vector<int16_t> s = synthesize(name);
    ASSERT_FALSE(s.empty());
    EXPECT_LT(s.size(), static_cast<size_t>(2 * kSampleRate));
    int peak = 0;
    size_t railed = 0;
    for (int16_t v : s) {
      peak = std::max(peak, std::abs(static_cast<int>(v)));
      railed += std::abs(static_cast<int>(v)) >= 30000;
    }
    EXPECT_GT(peak, 3000);
    EXPECT_LT(railed, s.size() / 20);
  }
  EXPECT_TRUE(synthesize("nope").empty());
}

}  // namespace
}  // namespace platform::audio
