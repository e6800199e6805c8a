// Measured values (frame times in milliseconds, mostly), kept and summarised one way for every
// tool, so a median or a p99 printed by the window app means what it means in a bench.
#pragma once

#include <cstddef>
#include <vector>

namespace platform {

class TimeSamples {
 public:
  // Keeps the newest `capacity` values; every value when 0.
  explicit TimeSamples(size_t capacity = 0) : capacity_(capacity) {}
  void add(double value);
  size_t size() const { return values_.size(); }

  // The middle value, or the mean of the two middle ones; 0 without values.
  double median() const;
  // Nearest rank: the smallest value that at least the fraction p (0 < p <= 1) of the values are
  // at or below; 0 without values.
  double percentile(double p) const;

 private:
  std::vector<double> sorted() const;

  size_t capacity_;
  size_t next_ = 0;  // the oldest value once the capacity is reached
  std::vector<double> values_;
};

}  // namespace platform
