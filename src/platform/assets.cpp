/*
 * Converts colours between hex text and float channels, and looks up a level's assets by name,
 * giving null for a name the store lacks.
 */
#include "platform/assets.h"

#include <cstdio>

namespace platform {

bool Color::parse(const std::string& text, Color& out) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  unsigned v[4] = {0, 0, 0, 255};
  // Each step reads the two digits after position i: i = 2 takes text[3] and text[4] into v[1].
  // Seven characters stop after i = 4, leaving alpha at 255.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    unsigned byte = 0;
    for (size_t k = 1; k <= 2; ++k) {
      char c = text[i + k];
      byte <<= 4;
      if (c >= '0' && c <= '9') byte |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') byte |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') byte |= static_cast<unsigned>(c - 'A' + 10);
      else return false;
    }
    v[i / 2] = byte;
  }
  // Channels are 0…255, so each is exact as a float.
  const auto channel = [&](int k) { return static_cast<float>(v[k]) / 255.0f; };
  // Written only once every digit has parsed, so a failed parse leaves the caller's colour
  // untouched.
  out = {channel(0), channel(1), channel(2), channel(3)};
  return true;
}

std::string Color::toHex() const {
  auto toByte = [](float f) {
    // Adding 0.5 rounds to the nearest byte: 0.5 gives 128, written as 80.
    int v = static_cast<int>(f * 255.0f + 0.5f);
    return v < 0 ? 0 : (v > 255 ? 255 : v);
  };
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", toByte(r), toByte(g), toByte(b), toByte(a));
  return buf;
}

MaterialRef AssetStore::material(const std::string& name) const {
  auto it = materials.find(name);
  return it == materials.end() ? nullptr : it->second;
}

SpriteRef AssetStore::sprite(const std::string& name) const {
  auto it = sprites.find(name);
  return it == sprites.end() ? nullptr : it->second;
}

}  // namespace platform
