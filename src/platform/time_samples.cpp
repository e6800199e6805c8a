/*
 * Keeps measured values until a capacity is reached, then overwrites the oldest in turn; the
 * statistics sort a copy, which leaves that ring order intact.
 */
#include "platform/time_samples.h"

#include <algorithm>
#include <cmath>

namespace platform {

void TimeSamples::add(double value) {
  if (capacity_ == 0 || values_.size() < capacity_) {
    values_.push_back(value);
    return;
  }
  values_[next_] = value;
  next_ = (next_ + 1) % capacity_;
}

std::vector<double> TimeSamples::sorted() const {
  std::vector<double> v = values_;
  std::sort(v.begin(), v.end());
  return v;
}

double TimeSamples::median() const {
  if (values_.empty()) return 0;
  const std::vector<double> v = sorted();
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double TimeSamples::percentile(double p) const {
  if (values_.empty()) return 0;
  const std::vector<double> v = sorted();
  // With 10 values, p = 0.99 gives ceil(9.9) = 10, so index 9; p = 0 gives rank 0, lifted to 1.
  const double rank = std::ceil(std::clamp(p, 0.0, 1.0) * static_cast<double>(v.size()));
  return v[std::max<size_t>(static_cast<size_t>(rank), 1) - 1];
}

}  // namespace platform
