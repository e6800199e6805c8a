// Floats print as the shortest text that reads back as the same 32-bit value.
#include <gtest/gtest.h>

#include <cstdlib>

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
