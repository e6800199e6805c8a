// The meshes the renderer builds by name: every non-skinned mesh of the runtime's mesh table
// (platform/rendering.h: primitives, weapons, gates, traps, finale pieces, in the sizes it gives)
// and the renderer's own parts (the soldier's body parts, the blob shadow, the particle).
#pragma once

#include <string>
#include <vector>

#include "platform/gl/mesh_builder.h"

namespace platform::gl {

// Every model name, in a fixed order (the renderer's mesh indices follow it).
const std::vector<std::string>& modelNames();
// Index of a name in modelNames(), or -1.
int modelIndex(const std::string& name);
// Builds a model; an unknown name gives an empty mesh.
MeshData buildModel(const std::string& name);

// Proportions of the soldier that the character poser relies on (model units, feet at y = 0).
struct SoldierRig {
  static constexpr float hipY = 0.40f, shoulderY = 0.72f, neckY = 0.76f;
  static constexpr float hipX = 0.08f, shoulderX = 0.22f;
  static constexpr float armLength = 0.31f;
  static constexpr float kScale = 1.75f;  // the rig is about 1.03 tall; the soldier stands 1.8
};

}  // namespace platform::gl
