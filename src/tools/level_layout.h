// The pieces of a loaded level as seen from above, for pictures of it: the track's outline, the
// gates (paired by the place along the track where they stand), traps, enemy armies and where
// the finale begins. Read from the scene by component type name, so it follows the level file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace tools {

struct TrackRect {
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
};

struct LayoutMark {
  float x = 0, z = 0;
  std::string label;  // a gate's text ("+5", "x2"), a trap's kind, an army's size
};

struct GatePair {
  float z = 0;
  std::string name;  // the object holding the pair ("Gates2")
  std::vector<LayoutMark> gates;
};

struct LevelLayout {
  std::vector<TrackRect> track;
  std::vector<GatePair> gatePairs;  // by z
  std::vector<LayoutMark> traps;    // by z; label is the kind ("swinging axe")
  std::vector<LayoutMark> enemies;  // by z; label is the army's size
  std::optional<LayoutMark> finale; // the first finale piece along the track
  float minZ = 0, maxZ = 0, minX = 0, maxX = 0;  // everything above, with the track
};

// Reads the level the engine has loaded (after its first frame, so gates show their labels).
LevelLayout readLevelLayout(platform::Engine& engine);

// A place along the track by its nearest landmark: "at Gates2 (z 95)", "at enemy army (z 160)".
// Landmarks are the gate pairs, traps, enemy armies and the finale.
std::string sectionAt(const LevelLayout& layout, float z);

}  // namespace tools
