// Named assets a level declares (materials, sprites) and the engine's store of them. Fields hold
// them by shared pointer, so an asset lives as long as something uses it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/engine.h"

namespace platform {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
  // "#RRGGBB" or "#RRGGBBAA"; false when the text is not such a colour.
  static bool parse(const std::string& text, Color& out);
  std::string toHex() const;
};

struct Material {
  std::string name;
  Color color;
};

struct Sprite {
  std::string name;
  Color color;
};

using MaterialRef = std::shared_ptr<const Material>;
using SpriteRef = std::shared_ptr<const Sprite>;

// The current level's materials and sprites by name; emptied when a level is unloaded.
class AssetStore : public EngineService {
 public:
  explicit AssetStore(Engine&) {}
  void beforeLevelLoad() override { materials.clear(); sprites.clear(); }
  MaterialRef material(const std::string& name) const;
  SpriteRef sprite(const std::string& name) const;
  std::map<std::string, MaterialRef> materials;
  std::map<std::string, SpriteRef> sprites;
};

}  // namespace platform
