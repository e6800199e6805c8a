// The player's settings kept between runs (for now, whether the sound is muted): a small JSON file
// in the game's data folder, beside the event log, which the page keeps in the browser's storage.
#pragma once

#include <string>

namespace phalanx_app {

struct Settings {
  bool muted = false;
};

// $XDG_DATA_HOME/phalanx/preferences.json (or under ~/.local/share); empty when there is no data folder.
std::string defaultSettingsPath();
// Reads the file; a missing or unreadable file, or one that is not what we write, leaves `out`
// as it was and returns false.
bool loadSettings(const std::string& path, Settings& out);
// Writes the file whole (through a temporary file, so a crash never leaves half of it); false
// when the folder cannot be made or the file cannot be written.
bool saveSettings(const std::string& path, const Settings& settings);

}  // namespace phalanx_app
