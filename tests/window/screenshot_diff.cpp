// Compares a region of two screenshots: the share of its pixels that changed clearly.
//   screenshot_diff A.png B.png X0 Y0 X1 Y1 MIN_SHARE
// The region is in fractions of the picture (0 0 1 1 is all of it, y from the top). Exit 0 when
// at least MIN_SHARE of the region's pixels differ by more than 48 in some channel, 1 when
// fewer do, 2 for bad arguments or unreadable files.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <stb/stb_image.h>

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: screenshot_diff A.png B.png X0 Y0 X1 Y1 MIN_SHARE\n");
    return 2;
  }
  double f[5];
  for (int i = 0; i < 5; ++i) f[i] = std::atof(argv[3 + i]);
  int w = 0, h = 0, wb = 0, hb = 0, c = 0;
  unsigned char* a = stbi_load(argv[1], &w, &h, &c, 3);
  unsigned char* b = stbi_load(argv[2], &wb, &hb, &c, 3);
  if (!a || !b || w != wb || h != hb) {
    std::fprintf(stderr, "screenshot_diff: cannot read both pictures at one size\n");
    return 2;
  }
  const int x0 = static_cast<int>(f[0] * w), y0 = static_cast<int>(f[1] * h);
  const int x1 = static_cast<int>(f[2] * w), y1 = static_cast<int>(f[3] * h);
  long long changed = 0, total = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = a + (static_cast<long long>(y) * w + x) * 3;
      const unsigned char* q = b + (static_cast<long long>(y) * w + x) * 3;
      ++total;
      for (int k = 0; k < 3; ++k)
        if (std::abs(p[k] - q[k]) > 48) {
          ++changed;
          break;
        }
    }
  stbi_image_free(a);
  stbi_image_free(b);
  const double share = total ? static_cast<double>(changed) / static_cast<double>(total) : 0;
  std::printf("%s vs %s: %.1f%% of the region changed\n", argv[1], argv[2], share * 100);
  return share >= f[4] ? 0 : 1;
}
