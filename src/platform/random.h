// The run's one seeded random generator: the same seed gives the same sequence on every machine.
#pragma once

#include <cstdint>

namespace platform {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { reseed(seed); }
  void reseed(uint64_t seed);
  uint32_t nextU32();
  // Uniform in [0, 1).
  float value();
  // Uniform float in [min, max].
  float range(float min, float max);
  // Uniform int in [min, maxExclusive); min when the range is empty.
  int range(int min, int maxExclusive);

 private:
  uint32_t s_[4];
};

}  // namespace platform
