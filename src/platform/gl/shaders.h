// The renderer's two programs, each one GLSL source for both stages (VERTEX picks the stage),
// written in the GLES 3.0 subset; the version line is chosen when the renderer is compiled.
#pragma once

namespace platform::gl {

// Lit, fogged, instanced meshes: per vertex position, normal, colour; per instance a model
// matrix (locations 3 ... 6) and a colour (7).
extern const char* const kSceneShader;
// Text and flat shapes: position, atlas coordinates, colour; coverage from the font atlas.
extern const char* const kOverlayShader;

}  // namespace platform::gl
