#include "platform/font/font.h"

#include <stb/stb_truetype.h>

#include "platform/json_input.h"

namespace platform::font {

namespace {
constexpr int kWhiteRows = 8;  // kept free of glyphs at the atlas bottom for the white patch
constexpr size_t kMaxFontBytes = 64u << 20;  // far beyond any face with a Latin alphabet
}

#ifdef __EMSCRIPTEN__
// The page's data holds a subset of the same face: the glyphs the atlas bakes, nothing more.
std::string defaultFontPath() { return "/fonts/game.ttf"; }
#else
std::string defaultFontPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }
#endif

bool Font::load(const std::string& path, std::string& error) {
  std::string bytes, reason;
  if (!readTextFile(path, kMaxFontBytes, bytes, reason)) {
    error = "cannot open font file " + path + ": " + reason;
    return false;
  }
  const std::vector<unsigned char> data(bytes.begin(), bytes.end());
  if (data.empty() || stbtt_GetFontOffsetForIndex(data.data(), 0) < 0) {
    error = "not a TrueType font: " + path;
    return false;
  }
  std::vector<stbtt_bakedchar> baked(kCount);
  const int glyphRows = kAtlasSize - kWhiteRows;
  // A negative result means not every glyph fitted; the ones baked are still usable.
  if (stbtt_BakeFontBitmap(data.data(), 0, kBakeHeight, atlas_.data(), kAtlasSize, glyphRows, kFirst, kCount,
                           baked.data()) == 0) {
    error = "cannot bake glyphs from " + path;
    return false;
  }
  for (int y = glyphRows + 2; y < kAtlasSize - 2; ++y)
    for (int x = 2; x < 6; ++x) atlas_[static_cast<size_t>(y * kAtlasSize + x)] = 255;
  whiteS_ = 4.0f / kAtlasSize;
  whiteT_ = (static_cast<float>(glyphRows) + 4.0f) / kAtlasSize;
  glyphs_.clear();
  for (const stbtt_bakedchar& b : baked) glyphs_.push_back({b.x0, b.y0, b.x1, b.y1, b.xoff, b.yoff, b.xadvance});
  loaded_ = true;
  return true;
}

float Font::width(const std::string& text) const {
  float w = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);  // glyphs are looked up by byte
    if (c >= kFirst && c < kFirst + kCount) w += glyphs_[c - kFirst].xadvance;
  }
  return w / kBakeHeight;
}

void Font::layout(const std::string& text, FunctionRef<void(const GlyphQuad&)> fn) const {
  if (!loaded_) return;
  float pen = 0;
  const float inv = 1.0f / kBakeHeight, tex = 1.0f / kAtlasSize;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < kFirst || c >= kFirst + kCount) continue;
    const Baked& g = glyphs_[c - kFirst];
    if (g.x1 > g.x0) {
      GlyphQuad q;
      q.x0 = (pen + g.xoff) * inv;
      q.x1 = (pen + g.xoff + static_cast<float>(g.x1 - g.x0)) * inv;
      q.y0 = -(g.yoff + static_cast<float>(g.y1 - g.y0)) * inv;
      q.y1 = -g.yoff * inv;
      q.s0 = g.x0 * tex;
      q.s1 = g.x1 * tex;
      q.t0 = g.y1 * tex;
      q.t1 = g.y0 * tex;
      fn(q);
    }
    pen += g.xadvance;
  }
}

}  // namespace platform::font
