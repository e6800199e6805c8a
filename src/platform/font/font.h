// A baked font: ASCII glyphs of one TrueType face in an 8-bit coverage atlas, with a solid white
// patch so untextured shapes can share the atlas (and the draw call) with text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/function_ref.h"

namespace platform::font {

struct GlyphQuad {
  float x0, y0, x1, y1;  // in units of the text height, y up, baseline at 0
  float s0, t0, s1, t1;  // atlas coordinates
};

class Font {
 public:
  static constexpr int kAtlasSize = 512;
  static constexpr float kBakeHeight = 48.0f;

  // Loads a TrueType file; false with a reason when it cannot be read or parsed.
  bool load(const std::string& path, std::string& error);
  bool loaded() const { return loaded_; }
  // Width of a line at height 1 (units of the text height).
  float width(const std::string& text) const;
  // Calls `fn` for every visible glyph of a line at height 1, starting at x = 0 on the baseline.
  void layout(const std::string& text, FunctionRef<void(const GlyphQuad&)> fn) const;
  // The coverage atlas, kAtlasSize squared, one byte a texel.
  const std::vector<uint8_t>& atlas() const { return atlas_; }
  // Atlas coordinates of a fully covered texel.
  float whiteS() const { return whiteS_; }
  float whiteT() const { return whiteT_; }

 private:
  struct Baked {
    unsigned short x0, y0, x1, y1;
    float xoff, yoff, xadvance;
  };
  static constexpr int kFirst = 32, kCount = 95;
  std::vector<uint8_t> atlas_ = std::vector<uint8_t>(kAtlasSize * kAtlasSize, 0);
  std::vector<Baked> glyphs_;
  float whiteS_ = 0, whiteT_ = 0;
  bool loaded_ = false;
};

// The font the game's text uses, from Debian's DejaVu fonts (in the browser, the subset the
// page's data carries).
std::string defaultFontPath();

}  // namespace platform::font
