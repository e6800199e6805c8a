// The replay file: frames survive writing and reading bit for bit, runs of equal frames cost
// almost nothing, and a person's drag for ninety seconds stays small.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/random.h"
#include "replay/replay_file.h"

using replay::Frame;

namespace {

// The seed is 2^64 - 1, which neither a signed 64-bit integer nor a double can hold, and the times
// carry up to seventeen digits, so a header that passes through a narrower number type comes back
// changed.
replay::Header header() {
  replay::Header h;
  h.build = "phalanx test native";
  h.levelIndex = 2;
  h.levelFile = "level3.json";
  h.levelHash = "0123456789abcdef";
  h.seed = 18446744073709551615ull;
  h.pilot = "person";
  h.recorded = "2026-12-24T07:30:00Z";
  h.start.time.gameTime = 12.345678901234567;
  h.start.time.unscaledTime = 98.76543210987654;
  h.start.time.timeScale = 0;
  h.start.time.frameCount = 5000;
  h.start.time.frameTime = 1.0f / 60.0f;
  h.start.time.unscaledFrameTime = 0.0171f;
  h.start.previousLevel = 1;
  return h;
}

// Compares the four bytes and not the values: == would take -0 for 0 and would find a NaN unequal
// to itself.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

void expectSameFrame(const Frame& a, const Frame& b, size_t i) {
  SCOPED_TRACE("frame " + std::to_string(i + 1));
  EXPECT_TRUE(sameBits(a.dt, b.dt)) << a.dt << " " << b.dt;
  EXPECT_EQ(a.input.pointerDown, b.input.pointerDown);
  EXPECT_TRUE(sameBits(a.input.pointerX, b.input.pointerX)) << a.input.pointerX << " " << b.input.pointerX;
  EXPECT_TRUE(sameBits(a.input.pointerY, b.input.pointerY));
  EXPECT_EQ(a.input.click, b.input.click);
  // A click position counts only together with a click. The third frame of FramesComeBackBitForBit
  // still holds 540 and 960 from the click before it, and the reader may return other values
  // there.
  if (a.input.click) {
    EXPECT_TRUE(sameBits(a.input.clickX, b.input.clickX));
    EXPECT_TRUE(sameBits(a.input.clickY, b.input.clickY));
  }
  EXPECT_EQ(a.input.joystickScripted, b.input.joystickScripted);
  EXPECT_TRUE(sameBits(a.input.joystickH, b.input.joystickH)) << a.input.joystickH << " " << b.input.joystickH;
  EXPECT_TRUE(sameBits(a.input.joystickV, b.input.joystickV));
  EXPECT_EQ(a.input.keys, b.input.keys);
  EXPECT_TRUE(sameBits(a.screenWidth, b.screenWidth));
  EXPECT_TRUE(sameBits(a.screenHeight, b.screenHeight));
  EXPECT_EQ(a.hash, b.hash);
}

std::string written(const std::vector<Frame>& frames, const replay::Ending& e) {
  replay::Writer w(header());
  for (const Frame& f : frames) w.frame(f);
  w.end(e);
  return w.bytes();
}

}  // namespace

TEST(ReplayFile, FramesComeBackBitForBit) {
  // Values on each field's grid and off it, signs, -0, the extremes a float holds, and changes
  // of every field alone and together.
  const float big = std::numeric_limits<float>::max(), tiny = std::numeric_limits<float>::denorm_min();
  std::vector<Frame> frames;
  Frame f;
  // Each change is made to the same f, so a value stays until a later frame sets it: the width of
  // 1080 lasts until the twelfth frame makes it 720.5. Hash and click belong to a single frame and
  // are cleared once the copy is stored.
  auto add = [&](auto change) {
    change(f);
    frames.push_back(f);
    f.hash.reset();
    f.input.click = false;
  };
  add([](Frame& x) { x.dt = 1.0f / 60.0f; x.screenWidth = 1080; x.screenHeight = 1920; });
  add([](Frame& x) { x.input.click = true; x.input.clickX = 540; x.input.clickY = 960; });
  add([](Frame& x) { x.input.joystickScripted = true; x.input.joystickH = 0.123456789f; });
  add([](Frame& x) { x.input.joystickH = -1.0f; x.input.joystickV = 0.5f; x.hash = 0x0123456789abcdefull; });
  // The next frame sets plain 0, which equals -0 under ==, so a writer that looked for changes
  // that way would miss the step.
  add([](Frame& x) { x.input.joystickH = -0.0f; });
  add([](Frame& x) { x.input.joystickScripted = false; x.input.joystickH = 0; x.input.joystickV = 0; });
  add([](Frame& x) { x.dt = 0.016667f; x.input.pointerDown = true; x.input.pointerX = 200.125f; x.input.pointerY = 300; });
  add([](Frame& x) { x.dt = 0.017001f; x.input.pointerX = 213.7f; x.input.pointerY = -4.5f; });
  add([&](Frame& x) { x.input.pointerX = big; x.input.pointerY = tiny; });
  // From big to -big a float difference overflows to minus infinity, so a change stored as such a
  // difference could not be undone.
  add([&](Frame& x) { x.input.pointerX = -big; x.input.pointerY = 1e-30f; x.dt = 0; });
  add([](Frame& x) { x.input.pointerDown = false; x.input.keys = 0x3FF; });
  add([](Frame& x) { x.input.keys = 0; x.screenWidth = 720.5f; x.screenHeight = 1280; });
  add([](Frame& x) { x.input.click = true; x.input.clickX = 3.3f; x.input.clickY = 960; x.hash = ~0ull; });
  // This clicks on the same spot as the frame before and must still count as a click. Its hash of
  // 0 is a hash and must not come back as none.
  add([](Frame& x) { x.input.click = true; x.dt = 3600; x.hash = 0; });

  // 41.000000000000007 is the double right after 41, where the step is 2^-47, about 7.1e-15.
  // Written with fifteen digits it would come back as 41.
  replay::Ending e{static_cast<long long>(frames.size()), 0xfeedfacecafebeefull, "lost", 41.000000000000007, 7, 0};
  replay::Replay back;
  std::string error;
  ASSERT_EQ(replay::read(written(frames, e), back, error), replay::ReadStatus::whole) << error;
  ASSERT_EQ(back.frames.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) expectSameFrame(frames[i], back.frames[i], i);
  const replay::Header h = header();
  EXPECT_EQ(back.header.seed, h.seed);
  EXPECT_EQ(back.header.levelIndex, 2);
  EXPECT_EQ(back.header.levelHash, h.levelHash);
  EXPECT_EQ(back.header.start.time.gameTime, h.start.time.gameTime);
  EXPECT_EQ(back.header.start.time.unscaledTime, h.start.time.unscaledTime);
  EXPECT_EQ(back.header.start.time.frameCount, 5000);
  EXPECT_TRUE(sameBits(back.header.start.time.unscaledFrameTime, 0.0171f));
  EXPECT_EQ(back.header.start.previousLevel, 1);
  ASSERT_TRUE(back.ending);
  EXPECT_EQ(back.ending->hash, e.hash);
  EXPECT_EQ(back.ending->result, "lost");
  EXPECT_EQ(back.ending->gameTime, e.gameTime);
  EXPECT_EQ(back.ending->coins, 7);
}

TEST(ReplayFile, EqualFramesAreRunsAndHashesBreakThem) {
  Frame f;
  f.dt = 1.0f / 60.0f;
  f.screenWidth = 1080;
  f.screenHeight = 1920;
  std::vector<Frame> frames(5400, f);
  // Frames 60, 120 and so on up to 5400 get a hash, ninety in all. The factor i % 7 is 3 for the
  // first and 0 for the second, so a hash of 0 occurs here too.
  for (size_t i = 59; i < frames.size(); i += 60) frames[i].hash = 0x1111111111111111ull * (i % 7);
  const std::string bytes = written(frames, {5400, 1, "complete", 90, 0, 0});
  // Ninety hash frames of nine bytes, 91 runs of one byte, the first frame, header and trailer.
  EXPECT_LT(bytes.size(), 1500u);
  replay::Replay back;
  std::string error;
  ASSERT_EQ(replay::read(bytes, back, error), replay::ReadStatus::whole) << error;
  ASSERT_EQ(back.frames.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(back.frames[i], frames[i]) << "frame " << i + 1;
}

TEST(ReplayFile, NinetySecondsOfDraggingStayUnderFortyKilobytes) {
  // A finger on the screen all the time, moving every frame, frame times jittering around 1/60 s
  // in whole microseconds, as the window app and the page take them.
  platform::Random random(7);
  std::vector<Frame> frames;
  Frame f;
  f.screenWidth = 720;
  f.screenHeight = 1480;
  f.input.pointerDown = true;
  float x = 360;
  for (int i = 0; i < 90 * 60; ++i) {
    // A draw of -400 gives 16267 microseconds, or 0.016267 s. The division is done in double and
    // rounded to float only at the end.
    f.dt = static_cast<float>(static_cast<double>(16667 + random.range(-400, 400)) / 1e6);
    x = std::clamp(x + random.range(-12.0f, 12.0f), 0.0f, 720.0f);
    // Only the reported position is rounded, and x keeps its fraction for the next step: 360.3
    // doubles to 720.6, rounds to 721 and is reported as 360.5.
    f.input.pointerX = std::round(x * 2) / 2;  // half pixels: CSS pixels at a ratio of two
    f.input.pointerY = 300 + static_cast<float>(random.range(-3, 4));
    f.hash = (i + 1) % 60 == 0 ? std::optional<uint64_t>(random.nextU32()) : std::nullopt;
    frames.push_back(f);
  }
  const std::string bytes = written(frames, {5400, 1, "complete", 90, 0, 0});
  // 40960 bytes over 5400 frames allow about 7.6 bytes a frame, header, hashes and trailer
  // included.
  EXPECT_LE(bytes.size(), 40u * 1024u);
  replay::Replay back;
  std::string error;
  ASSERT_EQ(replay::read(bytes, back, error), replay::ReadStatus::whole) << error;
  for (size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(back.frames[i], frames[i]) << "frame " << i + 1;
}

TEST(ReplayFile, ACutFileKeepsEveryWholeFrame) {
  Frame f;
  f.dt = 0.016f;
  std::vector<Frame> frames;
  for (int i = 0; i < 50; ++i) {
    f.input.pointerX = static_cast<float>(i) * 1.37f;  // off the grid: five bytes each
    frames.push_back(f);
  }
  const std::string whole = written(frames, {50, 9, "lost", 1, 0, 0});
  // The header ends at the first newline, so the cuts start with an empty body and none falls
  // inside the header.
  const size_t headerEnd = whole.find('\n') + 1;
  size_t lastCount = 0;
  // Cut after every byte of the body: the frames read never shrink and never exceed the whole.
  for (size_t cut = headerEnd; cut < whole.size(); ++cut) {
    replay::Replay back;
    std::string error;
    // Losing a single byte at the very end is enough to make the file truncated and not whole.
    ASSERT_EQ(replay::read(whole.substr(0, cut), back, error), replay::ReadStatus::truncated) << cut;
    EXPECT_GE(back.frames.size(), lastCount);
    lastCount = back.frames.size();
    for (size_t i = 0; i < back.frames.size(); ++i) ASSERT_EQ(back.frames[i], frames[i]);
  }
  // The last cut takes away one byte of the trailer, so by then all fifty frames must have been
  // read.
  EXPECT_EQ(lastCount, frames.size());
}
