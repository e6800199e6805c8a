// The order of the game's levels and the one way the interface asks for a level.
#pragma once

namespace ui {

// The game's levels are build indices 0 to kLastLevel; after the last one play starts again at 0.
inline constexpr int kLastLevel = 4;

// Asks for the level with this build index at the end of the frame. False, and the running level
// stays, when the build lists no such level (loading it would leave an empty scene).
bool requestLevel(int buildIndex);

// The build index that follows a completed level whose successor would be `next`: `next` itself
// up to kLastLevel and while the build lists it, otherwise 0.
int levelToPlayAfter(int next);

}  // namespace ui
