// Sines, cosines and arc tangents that give the same bits on every platform. The C libraries of
// the desktop and the browser build round their own functions differently in the last place,
// which is enough for a replay recorded on one to drift on the other; these use only IEEE
// arithmetic (+, -, *, /, sqrt), in double precision, rounded once to float at the end.
#include <cmath>
#include <limits>

#include "platform/math.h"

namespace platform {

namespace {

constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kPiD = 3.14159265358979323846;
constexpr double kTwoOverPi = 0.636619772367581343076;
// pi/2 in three parts: the first two have 33 bits, so k times them is exact for |k| < 2^20,
// which covers every angle under about a million radians.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624879595063154e-21;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// sin and cos of r in [-pi/4, pi/4]: Taylor series to r^15 and r^16, whose remainders are below
// 1e-16 there.
double sinNear(double r) {
  const double r2 = r * r;
  double p = -1.0 / 1307674368000.0;
  p = p * r2 + 1.0 / 6227020800.0;
  p = p * r2 - 1.0 / 39916800.0;
  p = p * r2 + 1.0 / 362880.0;
  p = p * r2 - 1.0 / 5040.0;
  p = p * r2 + 1.0 / 120.0;
  p = p * r2 - 1.0 / 6.0;
  return r + r * r2 * p;
}

double cosNear(double r) {
  const double r2 = r * r;
  double p = 1.0 / 20922789888000.0;
  p = p * r2 - 1.0 / 87178291200.0;
  p = p * r2 + 1.0 / 479001600.0;
  p = p * r2 - 1.0 / 3628800.0;
  p = p * r2 + 1.0 / 40320.0;
  p = p * r2 - 1.0 / 720.0;
  p = p * r2 + 1.0 / 24.0;
  p = p * r2 - 0.5;
  return 1.0 + r2 * p;
}

// v rounded to the nearest whole number, ties to even, as nearbyint gives it in the default
// rounding mode, without the library call for the usual angles: after adding 1.5 * 2^52 no
// fraction bits are left, so the addition itself does the rounding.
double roundToWhole(double v) {
  constexpr double kShift = 6755399441055744.0;       // 1.5 * 2^52
  constexpr double kShiftWorks = 2251799813685248.0;  // 2^51
  if (std::fabs(v) < kShiftWorks) return (v + kShift) - kShift;
  return std::nearbyint(v);
}

// k mod 4 of a whole k: the low bits of its two's complement, which equal fmod(k, 4) & 3. From
// 2^62 on every double is a multiple of 4 (and would not fit the cast).
int quarterOf(double k) {
  constexpr double kCastFits = 4611686018427387904.0;  // 2^62
  if (!(std::fabs(k) < kCastFits)) return 0;
  return static_cast<int>(static_cast<long long>(k) & 3);
}

// x = k * pi/2 + r with r in [-pi/4, pi/4]; returns k mod 4.
int reduce(double x, double& r) {
  const double k = roundToWhole(x * kTwoOverPi);
  r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
  return quarterOf(k);
}

double sinD(double x) {
  if (!std::isfinite(x)) return kNaN;
  if (x == 0.0) return x;  // keeps the sign of -0, which the reduction would lose
  double r = 0;
  switch (reduce(x, r)) {
    case 0: return sinNear(r);
    case 1: return cosNear(r);
    case 2: return -sinNear(r);
    default: return -cosNear(r);
  }
}

double cosD(double x) {
  if (!std::isfinite(x)) return kNaN;
  if (x == 0.0) return 1.0;  // what the reduction and the series give for either zero, without them
  double r = 0;
  switch (reduce(x, r)) {
    case 0: return cosNear(r);
    case 1: return -sinNear(r);
    case 2: return -cosNear(r);
    default: return sinNear(r);
  }
}

// atan of a finite t: three halvings of the angle (atan t = 2 atan(t / (1 + sqrt(1 + t^2))))
// bring t under tan(pi/16) = 0.199, where the series to t^23 is exact to 1e-17.
double atanD(double t) {
  for (int i = 0; i < 3; ++i) t = t / (1.0 + std::sqrt(1.0 + t * t));
  const double t2 = t * t;
  double p = -1.0 / 23.0;
  for (int n = 21; n >= 3; n -= 2) p = p * t2 + ((n / 2) % 2 ? -1.0 : 1.0) / n;
  return 8.0 * (t + t * t2 * p);
}

double atan2D(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  const double sign = std::signbit(y) ? -1.0 : 1.0;
  if (y == 0.0) return std::signbit(x) ? sign * kPiD : sign * 0.0;
  if (x == 0.0) return sign * kHalfPi;
  if (std::isinf(y)) return sign * (std::isinf(x) ? (x > 0 ? kHalfPi / 2 : 3 * kHalfPi / 2) : kHalfPi);
  if (std::isinf(x)) return x > 0 ? sign * 0.0 : sign * kPiD;
  const double a = atanD(std::fabs(y) / std::fabs(x));
  return sign * (x > 0 ? a : kPiD - a);
}

}  // namespace

float mathf::sin(float x) { return static_cast<float>(sinD(x)); }
float mathf::cos(float x) { return static_cast<float>(cosD(x)); }

void mathf::sinCos(float x, float& s, float& c) {
  if (!std::isfinite(x)) {
    s = c = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  if (x == 0.0f) {  // as sinD and cosD give either zero (rotations about one axis ask for many)
    s = x;
    c = 1.0f;
    return;
  }
  double r = 0;
  const int q = reduce(x, r);
  const double sn = sinNear(r), cs = cosNear(r);
  // As sinD and cosD pick them, quarter by quarter.
  const double sinX = q == 0 ? sn : (q == 1 ? cs : (q == 2 ? -sn : -cs));
  const double cosX = q == 0 ? cs : (q == 1 ? -sn : (q == 2 ? -cs : sn));
  s = x == 0.0f ? x : static_cast<float>(sinX);
  c = static_cast<float>(cosX);
}

float mathf::tan(float x) {
  if (!std::isfinite(x)) return std::numeric_limits<float>::quiet_NaN();
  if (x == 0.0f) return x;
  double r = 0;
  const int q = reduce(x, r);
  const double s = sinNear(r), c = cosNear(r);
  return static_cast<float>(q % 2 == 0 ? s / c : -c / s);
}

float mathf::atan2(float y, float x) { return static_cast<float>(atan2D(y, x)); }

float mathf::asin(float x) {
  const double d = x;
  if (!(std::fabs(d) <= 1.0)) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(atan2D(d, std::sqrt((1.0 - d) * (1.0 + d))));
}

float mathf::acos(float x) {
  const double d = x;
  if (!(std::fabs(d) <= 1.0)) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(atan2D(std::sqrt((1.0 - d) * (1.0 + d)), d));
}

}  // namespace platform
