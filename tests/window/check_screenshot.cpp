// Checks that a screenshot shows a rendered scene: it loads, it is not one flat colour, it has
// many distinct colours, and the soldiers' colour (under any lighting) covers part of it.
//   check_screenshot FILE.png "#RRGGBB"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include <stb/stb_image.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: check_screenshot FILE.png \"#RRGGBB\"\n");
    return 2;
  }
  unsigned target[3] = {};
  if (std::sscanf(argv[2], "#%02x%02x%02x", &target[0], &target[1], &target[2]) != 3) {
    std::fprintf(stderr, "check_screenshot: not a colour: %s\n", argv[2]);
    return 2;
  }
  int w = 0, h = 0, channels = 0;
  unsigned char* px = stbi_load(argv[1], &w, &h, &channels, 3);
  if (!px) {
    std::fprintf(stderr, "check_screenshot: cannot read %s\n", argv[1]);
    return 1;
  }
  std::set<int> distinct;
  long long soldierPixels = 0;
  double sum = 0, sumSq = 0;
  const double c[3] = {double(target[0]), double(target[1]), double(target[2])};
  const double cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
  const long long n = static_cast<long long>(w) * h;
  for (long long i = 0; i < n; ++i) {
    const unsigned char* p = px + i * 3;
    distinct.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
    const double lum = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
    sum += lum;
    sumSq += lum * lum;
    // The colour under some light level: p close to k * c for a k a lit surface can have.
    const double k = cc > 0 ? (p[0] * c[0] + p[1] * c[1] + p[2] * c[2]) / cc : 0;
    const double d = std::sqrt(std::pow(p[0] - k * c[0], 2) + std::pow(p[1] - k * c[1], 2) + std::pow(p[2] - k * c[2], 2));
    if (k > 0.4 && k < 1.6 && d < 20) ++soldierPixels;
  }
  stbi_image_free(px);
  const double mean = sum / static_cast<double>(n);
  const double spread = std::sqrt(std::max(0.0, sumSq / static_cast<double>(n) - mean * mean));
  const double soldierShare = static_cast<double>(soldierPixels) / static_cast<double>(n);
  std::printf("%dx%d, %zu distinct colours, brightness spread %.1f, soldier colour on %.2f%% of pixels\n", w, h,
              distinct.size(), spread, soldierShare * 100);
  bool ok = true;
  auto require = [&](bool holds, const char* problem) {
    if (holds) return;
    ok = false;
    std::fprintf(stderr, "check_screenshot: %s\n", problem);
  };
  require(spread >= 10, "the picture is flat (blank?)");
  require(distinct.size() >= 50, "too few colours for a rendered scene");
  require(soldierShare >= 0.002, "the soldiers' colour is missing");
  return ok ? 0 : 1;
}
