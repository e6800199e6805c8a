// The meshes the renderer knows by name: the scene format's built-in primitives and the game's
// own low-poly models (soldier parts, weapons, gates, traps, finale pieces). docs/models.md
// lists them with their sizes.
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
};

}  // namespace platform::gl
