#include "platform/gl/sort_keeping_ties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform::gl {
namespace {

// Whatever the list, the order is std::stable_sort's: equal keys keep the order they came in.
TEST(SortKeepingTies, GivesTheStableSortsOrder) {
  using Item = std::pair<int, int>;  // key, where it came from
  auto byKey = [](const Item& a, const Item& b) { return a.first < b.first; };
  const std::vector<std::vector<int>> keyLists = {
      {}, {7}, {2, 1}, {1, 1, 1, 1}, {5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}, {3, 1, 3, 1, 2, 2, 3, 1},
  };
  std::vector<std::vector<int>> lists = keyLists;
  unsigned seed = 12345;
  for (int n : {17, 40, 63}) {
    std::vector<int> keys;
    for (int i = 0; i < n; ++i) keys.push_back(static_cast<int>((seed = seed * 1103515245u + 12345u) >> 28));
    lists.push_back(keys);
  }
  for (const std::vector<int>& keys : lists) {
    std::vector<Item> items;
    for (size_t i = 0; i < keys.size(); ++i) items.emplace_back(keys[i], static_cast<int>(i));
    std::vector<Item> want = items;
    std::stable_sort(want.begin(), want.end(), byKey);
    sortKeepingTies(items, byKey);
    EXPECT_EQ(items, want) << keys.size() << " items";
  }
}

}  // namespace
}  // namespace platform::gl
