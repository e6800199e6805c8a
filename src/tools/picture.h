// A picture drawn in memory for the headless tool's reports: filled shapes blended over each
// other, text in the game's font, written out as a PNG. Pixel (0, 0) is the top left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/font/font.h"

namespace tools {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;  // 0 ... 1
};

class Picture {
 public:
  Picture(int width, int height, Rgba background);
  int width() const { return width_; }
  int height() const { return height_; }

  // Blends `c` (by its alpha times `coverage`) over the pixel; outside the picture, nothing.
  void blend(int x, int y, Rgba c, float coverage = 1.0f);
  void fillRect(float x0, float y0, float x1, float y1, Rgba c);
  void strokeRect(float x0, float y0, float x1, float y1, float width, Rgba c);
  void line(float x0, float y0, float x1, float y1, float width, Rgba c);
  void disc(float cx, float cy, float radius, Rgba c);
  // A line of text `height` pixels tall (the font's full height) with its baseline at y.
  void text(const platform::font::Font& font, float x, float baseline, float height, const std::string& s, Rgba c);
  static float textWidth(const platform::font::Font& font, float height, const std::string& s) {
    return font.width(s) * height;
  }
  Rgba at(int x, int y) const { return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)]; }

  // False when the file cannot be written.
  bool writePng(const std::string& path) const;

 private:
  int width_, height_;
  std::vector<Rgba> pixels_;
};

}  // namespace tools
