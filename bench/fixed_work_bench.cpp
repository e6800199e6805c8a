// The machine's own frame-time tail: "frames" that each do the same arithmetic over the same
// memory, timed and summarised as `phalanx-sim bench` does (median, nearest-rank p99 of 600). Any
// spread in them is the host's (interrupts, other work, the hypervisor), so a crowd bench's p99
// is best read against this one's at the same median, on the same core, in the same minutes.
//
//   taskset -c K build/release/bench/fixed_work_bench [MEDIAN_US [ROUNDS]]   (default 36 us, 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/time_samples.h"

namespace {

constexpr int kFrames = 600;

// One frame's work: a dependent chain of multiply-adds over a 256 KB table (a crowd frame's data
// is of that order), so neither the compiler nor the processor can skip or overlap much of it.
float frame(const std::vector<float>& table, long steps, float carry) {
  float x = carry;
  for (long i = 0; i < steps; ++i) x = x * 0.999f + table[static_cast<size_t>(i * 16) % table.size()];
  return x;
}

double microseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  const double wantUs = argc > 1 ? std::atof(argv[1]) : 36.0;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (!(wantUs > 0) || rounds < 1) {
    std::fprintf(stderr, "usage: fixed_work_bench [MEDIAN_US > 0 [ROUNDS >= 1]]\n");
    return 2;
  }
  std::vector<float> table(64 * 1024);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<float>(i % 97) * 1e-3f;
  float carry = 0;
  // Steps per frame such that a frame takes about the median asked for (the median of 50 frames).
  long steps = 1000;
  for (int pass = 0; pass < 4; ++pass) {
    platform::TimeSamples probe;
    for (int f = 0; f < 50; ++f) {
      auto start = std::chrono::steady_clock::now();
      carry = frame(table, steps, carry);
      probe.add(microseconds(std::chrono::steady_clock::now() - start));
    }
    steps = std::max(1L, static_cast<long>(static_cast<double>(steps) * wantUs / probe.median()));
  }
  for (int r = 0; r < rounds; ++r) {
    platform::TimeSamples us;
    for (int f = 0; f < kFrames; ++f) {
      auto start = std::chrono::steady_clock::now();
      carry = frame(table, steps, carry);
      us.add(microseconds(std::chrono::steady_clock::now() - start));
    }
    std::printf("{\"bench\": \"fixed-work\", \"frames\": %d, \"steps\": %ld, \"median_ms\": %.6f, \"p99_ms\": %.6f}\n",
                kFrames, steps, us.median() / 1000.0, us.percentile(0.99) / 1000.0);
  }
  return carry == 12345.0f ? 1 : 0;  // reads the result, so the work stays
}
