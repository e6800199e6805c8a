// Floats print as the shortest text that reads back as the same 32-bit value; texts quote as
// JSON strings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/value.h"

using platform::formatFloat;

TEST(FloatText, ShortestRoundTrip) {
  const std::pair<float, const char*> cases[] = {
      {0.1f, "0.1"},       {1.0f / 60.0f, "0.016666668"}, {0.0f, "0"},     {3.0f, "3"},
      {10.0f, "10"},       {90.0f, "90"},                 {100.0f, "100"}, {-2.5f, "-2.5"},
      {1e10f, "1e+10"},    {1e-7f, "1e-07"},              {0.0001f, "0.0001"},
      {123456.79f, "123456.79"}, {3.4028235e38f, "3.4028235e+38"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(formatFloat(value), text);
    EXPECT_EQ(std::strtof(formatFloat(value).c_str(), nullptr), value);
  }
  EXPECT_EQ(formatFloat(std::nanf("")), "null");  // JSON has no NaN
}

// The text found by trying every precision from 1 up in turn. The state hash hashes these
// texts, so a quicker search must find exactly the same ones.
std::string textByEveryPrecision(float f) {
  char buf[48];
  int precision = 1;
  for (; precision <= 9; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) break;
  }
  std::string s = buf;
  if (size_t e = s.find('e'); e != std::string::npos) {
    const int exponent = std::atoi(s.c_str() + e + 1);
    if (exponent >= -5 && exponent <= 16) {
      std::snprintf(buf, sizeof buf, "%.*f", std::max(0, precision - 1 - exponent), static_cast<double>(f));
      if (std::strlen(buf) <= s.size() && std::strtof(buf, nullptr) == f) s = buf;
    }
  }
  return s;
}

TEST(FloatText, SameDigitsAsTryingEveryPrecision) {
  std::mt19937 random(7);
  std::vector<float> values;
  // Random bit patterns cover every exponent; small decimals and game-like sizes are where short
  // texts live; subnormals and powers of two are the edges of the shortcut's reasoning.
  for (int i = 0; i < 200000; ++i) {
    const uint32_t bits = static_cast<uint32_t>(random());
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    if (!std::isnan(f) && !std::isinf(f)) values.push_back(f);
  }
  for (int i = -200000; i <= 200000; ++i) values.push_back(static_cast<float>(i) / (i % 2 ? 1000.0f : 1.0f));
  values.push_back(-0.0f);
  std::uniform_real_distribution<float> game(-500.0f, 500.0f);
  for (int i = 0; i < 50000; ++i) values.push_back(game(random));
  for (uint32_t bits = 1; bits < 3000; ++bits) {
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    values.push_back(f);
  }
  for (int e = -149; e <= 127; ++e) values.push_back(std::ldexp(1.0f, e));
  int differing = 0;
  for (const float f : values) {
    const std::string expected = textByEveryPrecision(f), text = formatFloat(f);
    if (text != expected && ++differing < 10) ADD_FAILURE() << expected << " printed as " << text;
  }
  EXPECT_EQ(differing, 0);
}

TEST(JsonText, QuotesAsTheJsonLibrary) {
  const std::string texts[] = {"", "soldier", "Level 3/Gate (2)", "say \"hi\"", "back\\slash", "tab\there",
                               "line\nbreak", std::string("nul\0byte", 8), "caf\xc3\xa9", "del\x7f"};
  for (const std::string& s : texts) {
    SCOPED_TRACE(s);
    EXPECT_EQ(platform::quoteJson(s), nlohmann::json(s).dump());
  }
}
