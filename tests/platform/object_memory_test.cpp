#include "platform/object_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace om = platform::object_memory;

namespace {

bool aligned(const void* p, std::size_t to) { return reinterpret_cast<std::uintptr_t>(p) % to == 0; }

struct Place {
  char* p;
  std::size_t size;
};

// Every place is aligned, holds its own bytes (a pattern written into each is read back after all
// were written, so no two overlap), and goes back without complaint.
void expectDistinctAndWhole(std::vector<Place>& places) {
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_TRUE(aligned(places[i].p, om::kGranule)) << "size " << places[i].size;
    std::memset(places[i].p, static_cast<int>(i % 251), places[i].size);
  }
  for (size_t i = 0; i < places.size(); ++i) {
    const std::vector<char> expected(places[i].size, static_cast<char>(i % 251));
    ASSERT_EQ(std::memcmp(places[i].p, expected.data(), places[i].size), 0) << "place " << i;
  }
  std::vector<Place> sorted = places;
  std::sort(sorted.begin(), sorted.end(), [](const Place& a, const Place& b) { return a.p < b.p; });
  for (size_t i = 1; i < sorted.size(); ++i) EXPECT_LE(sorted[i - 1].p + sorted[i - 1].size, sorted[i].p);
  for (const Place& pl : places) om::release(pl.p, pl.size);
}

}  // namespace

// Sizes on and around the granule and the largest pooled size, and beyond it (the general heap),
// mixed: each place is aligned and its own.
TEST(ObjectMemoryTest, GivesAlignedPlacesOfTheirOwnForEverySize) {
  const std::size_t sizes[] = {1, 15, 16, 17, 40, 272, 616, om::kLargestPooled - 1, om::kLargestPooled,
                               om::kLargestPooled + 1, 10000};
  std::vector<Place> places;
  for (int round = 0; round < 20; ++round)
    for (std::size_t s : sizes) places.push_back({static_cast<char*>(om::allocate(s)), s});
  expectDistinctAndWhole(places);
}

// More than a block's worth of the largest pooled objects: later blocks serve them just as well.
TEST(ObjectMemoryTest, GrowsPastOneBlock) {
  std::vector<Place> places;
  const std::size_t count = 3 * om::kBlockBytes / om::kLargestPooled;
  for (std::size_t i = 0; i < count; ++i) places.push_back({static_cast<char*>(om::allocate(om::kLargestPooled)), om::kLargestPooled});
  expectDistinctAndWhole(places);
}

// A place given back is the next one given for any size of its granule (the last given back
// first), and never for a size of another granule.
TEST(ObjectMemoryTest, ReusesPlacesWithinTheirSizeOnly) {
  void* a = om::allocate(100);
  void* b = om::allocate(100);
  om::release(a, 100);
  om::release(b, 100);
  void* other = om::allocate(200);
  EXPECT_NE(other, a);
  EXPECT_NE(other, b);
  void* first = om::allocate(97);  // the same granule as 100
  void* second = om::allocate(112);
  EXPECT_EQ(first, b);
  EXPECT_EQ(second, a);
  om::release(first, 97);
  om::release(second, 112);
  om::release(other, 200);
  om::release(nullptr, 100);  // nothing to give back
}

namespace {
struct alignas(64) WideRecord final : platform::Object {
  char bytes[100];
};
struct PlainRecord final : platform::Object {
  char bytes[100];
};
}  // namespace

// Objects are made and destroyed through Object's operators, an over-aligned type keeps its
// alignment, and objects destroyed in any order leave later ones whole.
TEST(ObjectMemoryTest, ObjectsOfAnyAlignmentAreMadeAndDestroyed) {
  platform::Engine engine;
  std::vector<std::unique_ptr<platform::Object>> made;
  for (int i = 0; i < 50; ++i) {
    auto wide = std::make_unique<WideRecord>();
    EXPECT_TRUE(aligned(wide.get(), 64));
    std::memset(wide->bytes, i, sizeof wide->bytes);
    made.push_back(std::move(wide));
    auto plain = std::make_unique<PlainRecord>();
    std::memset(plain->bytes, i, sizeof plain->bytes);
    made.push_back(std::move(plain));
  }
  for (size_t i = 0; i < made.size(); i += 3) made[i].reset();
  for (int i = 0; i < 20; ++i) made.push_back(std::make_unique<PlainRecord>());
  for (size_t i = 0; i < 100; ++i) {
    if (!made[i]) continue;
    const char* bytes = i % 2 ? static_cast<PlainRecord*>(made[i].get())->bytes : static_cast<WideRecord*>(made[i].get())->bytes;
    EXPECT_EQ(bytes[0], static_cast<char>(i / 2));
    EXPECT_EQ(bytes[99], static_cast<char>(i / 2));
  }
}
