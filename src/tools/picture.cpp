/*
 * Draws shapes and glyphs in software into one row-major array of float colours. The drawing
 * methods work out which pixels a shape touches and how much of each it covers, then hand every
 * pixel to blend, which clips and mixes. Each call mixes with what is already there, so the order
 * of drawing decides what ends up on top. Colours stay floats until writePng rounds them to bytes.
 */
#include "tools/picture.h"

#include <algorithm>
#include <cmath>

#include <stb/stb_image_write.h>

namespace tools {

Picture::Picture(int width, int height, Rgba background)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), background) {}

void Picture::blend(int x, int y, Rgba c, float coverage) {
  // The loops of disc and text are not clipped to the picture, so they rely on this check to stay
  // inside the array.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
  Rgba& p = pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  p.r += (c.r - p.r) * a;
  p.g += (c.g - p.g) * a;
  p.b += (c.b - p.b) * a;
  // Opacity builds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
  p.a = a + p.a * (1 - a);
}

// Corners may come in either order. Edges grow outwards to whole pixels with no partial coverage:
// x from 1.2 to 3.5 fills columns 1, 2 and 3.
void Picture::fillRect(float x0, float y0, float x1, float y1, Rgba c) {
  const int ix0 = static_cast<int>(std::floor(std::min(x0, x1))), ix1 = static_cast<int>(std::ceil(std::max(x0, x1)));
  const int iy0 = static_cast<int>(std::floor(std::min(y0, y1))), iy1 = static_cast<int>(std::ceil(std::max(y0, y1)));
  for (int y = std::max(iy0, 0); y < std::min(iy1, height_); ++y)
    for (int x = std::max(ix0, 0); x < std::min(ix1, width_); ++x) blend(x, y, c);
}

void Picture::strokeRect(float x0, float y0, float x1, float y1, float w, Rgba c) {
  fillRect(x0, y0, x1, y0 + w, c);
  fillRect(x0, y1 - w, x1, y1, c);
  // The sides stop short of the top and bottom bars, so with whole-number edges a translucent
  // colour is not blended twice at the corners.
  fillRect(x0, y0 + w, x0 + w, y1 - w, c);
  fillRect(x1 - w, y0 + w, x1, y1 - w, c);
}

void Picture::line(float x0, float y0, float x1, float y1, float w, Rgba c) {
  const float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  const float r = w / 2;
  const int minX = static_cast<int>(std::floor(std::min(x0, x1) - r)), maxX = static_cast<int>(std::ceil(std::max(x0, x1) + r));
  const int minY = static_cast<int>(std::floor(std::min(y0, y1) - r)), maxY = static_cast<int>(std::ceil(std::max(y0, y1) + r));
  for (int y = std::max(minY, 0); y <= std::min(maxY, height_ - 1); ++y)
    for (int x = std::max(minX, 0); x <= std::min(maxX, width_ - 1); ++x) {
      const float px = static_cast<float>(x) + 0.5f - x0, py = static_cast<float>(y) + 0.5f - y0;
      // The nearest point of the segment, as a fraction of its length. A zero-length line takes 0,
      // which avoids dividing by zero and draws a dot.
      const float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
      const float d = std::hypot(px - t * dx, py - t * dy);
      // Coverage falls over one pixel around the edge: for w = 2 it is 1 up to d = 0.5, 0.5 at d =
      // 1 and 0 from d = 1.5.
      blend(x, y, c, std::clamp(r + 0.5f - d, 0.0f, 1.0f));
    }
}

void Picture::disc(float cx, float cy, float radius, Rgba c) {
  for (int y = static_cast<int>(std::floor(cy - radius)); y <= static_cast<int>(std::ceil(cy + radius)); ++y)
    for (int x = static_cast<int>(std::floor(cx - radius)); x <= static_cast<int>(std::ceil(cx + radius)); ++x) {
      const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
      blend(x, y, c, std::clamp(radius + 0.5f - d, 0.0f, 1.0f));
    }
}

void Picture::text(const platform::font::Font& font, float x, float baseline, float height, const std::string& s,
                   Rgba c) {
  const std::vector<uint8_t>& atlas = font.atlas();
  const int size = platform::font::Font::kAtlasSize;
  auto coverage = [&](float s0, float t0) {
    // A coordinate of exactly 1 would index one past the last texel, hence the clamp.
    const int ax = std::clamp(static_cast<int>(s0 * static_cast<float>(size)), 0, size - 1);
    const int ay = std::clamp(static_cast<int>(t0 * static_cast<float>(size)), 0, size - 1);
    return static_cast<float>(atlas[static_cast<size_t>(ay) * static_cast<size_t>(size) + static_cast<size_t>(ax)]) / 255.0f;
  };
  font.layout(s, [&](const platform::font::GlyphQuad& q) {
    // The glyph's pixel box, y down; each pixel averages 4 x 4 samples of the baked glyph.
    const float px0 = x + q.x0 * height, px1 = x + q.x1 * height;
    // Glyph y runs up and picture y down, so the quad's y1 gives the top row.
    const float py0 = baseline - q.y1 * height, py1 = baseline - q.y0 * height;
    for (int py = static_cast<int>(std::floor(py0)); py < static_cast<int>(std::ceil(py1)); ++py)
      for (int px = static_cast<int>(std::floor(px0)); px < static_cast<int>(std::ceil(px1)); ++px) {
        float sum = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) {
            const float fx = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / 4 - px0) / (px1 - px0);
            const float fy = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / 4 - py0) / (py1 - py0);
            // Samples outside the box still count in the division by 16, which softens glyph edges
            // that fall within a pixel.
            if (fx < 0 || fx > 1 || fy < 0 || fy > 1) continue;
            sum += coverage(q.s0 + (q.s1 - q.s0) * fx, q.t1 + (q.t0 - q.t1) * fy);
          }
        blend(px, py, c, sum / 16);
      }
  });
}

bool Picture::writePng(const std::string& path) const {
  std::vector<uint8_t> bytes(pixels_.size() * 3);
  // Clamped before the cast so that the result fits a byte; 0.5 becomes 128. Alpha is not written.
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  for (size_t i = 0; i < pixels_.size(); ++i) {
    bytes[3 * i] = byte(pixels_[i].r);
    bytes[3 * i + 1] = byte(pixels_[i].g);
    bytes[3 * i + 2] = byte(pixels_[i].b);
  }
  return stbi_write_png(path.c_str(), width_, height_, 3, bytes.data(), width_ * 3) != 0;
}

}  // namespace tools
