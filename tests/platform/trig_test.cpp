// The game's own sines, cosines and arc tangents: within a float's last place of the C library
// across the angles the game uses, right at the special values, and pinned to the bits they give
// (the browser build must give the same ones, which the cross-platform replay checks).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/math.h"

using namespace platform;

namespace {

uint32_t bits(float f) {
  uint32_t b = 0;
  std::memcpy(&b, &f, 4);
  return b;
}

// Distance in float steps between the two (0 for equal, 1 for neighbours).
long long ulps(float a, float b) {
  auto ordered = [](float f) {
    const int64_t v = static_cast<int32_t>(bits(f));
    return v < 0 ? static_cast<int64_t>(INT32_MIN) - v : v;
  };
  return std::llabs(ordered(a) - ordered(b));
}

}  // namespace

TEST(Trig, WithinOneStepOfTheLibraryOverTheGamesAngles) {
  long long worst = 0;
  for (float x = -720.0f; x <= 720.0f; x += 0.0137f) {
    worst = std::max({worst, ulps(mathf::sin(x), std::sin(x)), ulps(mathf::cos(x), std::cos(x))});
    // Away from the poles, where tan is steep and one step of x is many of the result.
    if (std::fabs(std::cos(x)) > 0.01f) worst = std::max(worst, ulps(mathf::tan(x), std::tan(x)));
  }
  for (float y = -3.0f; y <= 3.0f; y += 0.0173f)
    for (float x = -3.0f; x <= 3.0f; x += 0.0291f) worst = std::max(worst, ulps(mathf::atan2(y, x), std::atan2(y, x)));
  for (float v = -1.0f; v <= 1.0f; v += 0.000731f)
    worst = std::max({worst, ulps(mathf::asin(v), std::asin(v)), ulps(mathf::acos(v), std::acos(v))});
  EXPECT_LE(worst, 1);
}

TEST(Trig, SpecialValues) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float got, want;
  };
  const Case cases[] = {
      {"sin 0", mathf::sin(0.0f), 0.0f},
      {"sin -0", mathf::sin(-0.0f), -0.0f},
      {"cos 0", mathf::cos(0.0f), 1.0f},
      {"cos -0", mathf::cos(-0.0f), 1.0f},
      {"tan -0", mathf::tan(-0.0f), -0.0f},
      {"atan2(0, 1)", mathf::atan2(0.0f, 1.0f), 0.0f},
      {"atan2(-0, 1)", mathf::atan2(-0.0f, 1.0f), -0.0f},
      {"atan2(0, -1)", mathf::atan2(0.0f, -1.0f), static_cast<float>(M_PI)},
      {"atan2(-0, -1)", mathf::atan2(-0.0f, -1.0f), -static_cast<float>(M_PI)},
      {"atan2(0, -0)", mathf::atan2(0.0f, -0.0f), static_cast<float>(M_PI)},
      {"atan2(1, 0)", mathf::atan2(1.0f, 0.0f), static_cast<float>(M_PI / 2)},
      {"atan2(-1, 0)", mathf::atan2(-1.0f, 0.0f), -static_cast<float>(M_PI / 2)},
      {"atan2(1, inf)", mathf::atan2(1.0f, inf), 0.0f},
      {"atan2(1, -inf)", mathf::atan2(1.0f, -inf), static_cast<float>(M_PI)},
      {"atan2(inf, 5)", mathf::atan2(inf, 5.0f), static_cast<float>(M_PI / 2)},
      {"atan2(-inf, -inf)", mathf::atan2(-inf, -inf), -static_cast<float>(3 * M_PI / 4)},
      {"atan2(huge, tiny)", mathf::atan2(3e38f, 1e-38f), static_cast<float>(M_PI / 2)},
      {"asin 1", mathf::asin(1.0f), static_cast<float>(M_PI / 2)},
      {"acos -1", mathf::acos(-1.0f), static_cast<float>(M_PI)},
      {"acos 1", mathf::acos(1.0f), 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(bits(c.got), bits(c.want)) << c.what << ": " << c.got << " for " << c.want;
  for (float v : {mathf::sin(inf), mathf::cos(-inf), mathf::tan(nan), mathf::atan2(nan, 1.0f), mathf::asin(1.5f),
                  mathf::acos(-1.0001f)})
    EXPECT_TRUE(std::isnan(v));
}

TEST(Trig, BitsPinned) {
  // What the game's rotations are built from; a platform that gives other bits plays other games.
  EXPECT_EQ(bits(mathf::sin(0.5f)), 0x3ef57744u);
  EXPECT_EQ(bits(mathf::cos(0.5f)), 0x3f60a940u);
  EXPECT_EQ(bits(mathf::sin(100.0f)), 0xbf01a12eu);
  EXPECT_EQ(bits(mathf::tan(1.2f)), 0x40249e23u);
  EXPECT_EQ(bits(mathf::atan2(0.3f, -0.7f)), 0x402f261bu);
  EXPECT_EQ(bits(mathf::acos(0.25f)), 0x3fa8b807u);
}

namespace {

// Calls at(x) over ordinary angles, magnitudes up to the largest floats, and the floats on
// either side of multiples of pi/4, where the reduction's rounding decides the quarter.
template <class At>
void sweepAngles(At at) {
  for (float x = -2000.0f; x <= 2000.0f; x += 0.0173f) at(x);
  for (float m = 1.0f; m < 3e38f; m *= 1.37f) {
    at(m);
    at(-m);
    at(std::nextafter(m, 0.0f));
  }
  for (int k = -64; k <= 64; ++k) {
    const float x = static_cast<float>(k * 0.78539816339744830962);
    at(x);
    at(std::nextafter(x, 1e30f));
    at(std::nextafter(x, -1e30f));
  }
}

}  // namespace

TEST(Trig, SweepPinnedAndSinCosAlike) {
  // The hash of every sin, cos and tan bit over the sweep, as the first version of these gave it:
  // a faster reduction must land on the same bits everywhere, not only on the pinned few above.
  uint64_t h = 1469598103934665603ull;
  auto add = [&](float f) {
    const uint32_t b = bits(f);
    for (int i = 0; i < 4; ++i) {
      h ^= (b >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  };
  int differ = 0;
  sweepAngles([&](float x) {
    const float s = mathf::sin(x), c = mathf::cos(x);
    add(s);
    add(c);
    add(mathf::tan(x));
    float s2 = 0, c2 = 0;
    mathf::sinCos(x, s2, c2);
    if (bits(s2) != bits(s) || bits(c2) != bits(c)) ++differ;
  });
  EXPECT_EQ(h, 0xa517651c2a3ce716ull);
  EXPECT_EQ(differ, 0);
  for (float x : {0.0f, -0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    float s = 0, c = 0;
    mathf::sinCos(x, s, c);
    EXPECT_EQ(bits(s) == bits(mathf::sin(x)) || (std::isnan(s) && std::isnan(mathf::sin(x))), true) << x;
    EXPECT_EQ(bits(c) == bits(mathf::cos(x)) || (std::isnan(c) && std::isnan(mathf::cos(x))), true) << x;
  }
}
