// The one summary of measured values: every median and p99 the tools print comes from here.

#include "platform/time_samples.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

platform::TimeSamples of(const std::vector<double>& values, size_t capacity = 0) {
  platform::TimeSamples s(capacity);
  for (double v : values) s.add(v);
  return s;
}

std::vector<double> countingDown(int from) {
  std::vector<double> v;
  for (int i = from; i >= 1; --i) v.push_back(i);
  return v;
}

TEST(TimeSamples, MedianAndNearestRankPercentiles) {
  struct Case {
    const char* what;
    std::vector<double> values;
    double median, p50, p99;
  };
  std::vector<double> hundredAndOne = countingDown(100);
  hundredAndOne.push_back(1000);
  const Case cases[] = {
      {"nothing measured", {}, 0, 0, 0},
      {"one value", {7}, 7, 7, 7},
      {"odd count, unsorted", {3, 1, 2}, 2, 2, 3},
      // The median of an even count is the mean of the middle two; a percentile is a value measured.
      {"even count", {4, 1, 3, 2}, 2.5, 2, 4},
      {"a hundred: the 99th value", countingDown(100), 50.5, 50, 99},
      {"a hundred and one: one outlier lifts the rank", hundredAndOne, 51, 51, 100},
  };
  for (const Case& c : cases) {
    const platform::TimeSamples s = of(c.values);
    EXPECT_EQ(s.median(), c.median) << c.what;
    EXPECT_EQ(s.percentile(0.5), c.p50) << c.what;
    EXPECT_EQ(s.percentile(0.99), c.p99) << c.what;
  }
  EXPECT_EQ(of({5, 9, 1}).percentile(0), 1) << "the lowest rank is the smallest value";
  EXPECT_EQ(of({5, 9, 1}).percentile(1), 9);
}

TEST(TimeSamples, ACapacityKeepsOnlyTheNewest) {
  // Five values into room for three: 1 and 2 are gone, whichever slots they held.
  const platform::TimeSamples s = of({1, 2, 30, 40, 50}, 3);
  EXPECT_EQ(s.size(), 3u);
  EXPECT_EQ(s.median(), 40);
  EXPECT_EQ(s.percentile(0.01), 30);
  const platform::TimeSamples wrapped = of({1, 2, 3, 4, 5, 6, 7}, 3);  // wrapped more than once
  EXPECT_EQ(wrapped.median(), 6);
  EXPECT_EQ(wrapped.percentile(0.01), 5);
}

}  // namespace
