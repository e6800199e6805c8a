// The death map's picture: the level from above (track, gates with their labels, traps, enemy
// armies, the finale), the deaths as a heat layer coloured by cause, a legend, where lost runs
// ended along the track, and the summary table.
#pragma once

#include <string>
#include <vector>

#include "tools/deathmap.h"
#include "tools/level_layout.h"

namespace tools {

// Draws and writes the PNG; false with a reason (no font, a file that cannot be written).
bool drawDeathmap(const LevelLayout& layout, const std::vector<RunRecord>& runs, const std::string& title,
                  const std::string& table, const std::string& path, std::string& error);

}  // namespace tools
