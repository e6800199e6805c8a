// The window app's command line.
#pragma once

#include <string>
#include <vector>

namespace phalanx_app {

struct Options {
  int level = 1;            // 1-based, as the player counts
  bool levelNamed = false;  // --level given: start playing it, without the level-choice screen
  std::string scene;        // a scene file to show instead of the build list
  bool help = false;        // --help: print kHelp and quit
  bool bot = false;
  bool randomBot = false;   // --bot random: the random pilot instead of the look-ahead one
  unsigned long long seed = 1;  // the random pilot's seed
  bool watch = false;       // reload the level (or scene) when its files change
  bool inspect = false;     // start with the inspector open (desktop)
  long long frames = 0;     // 0: run until the window closes
  std::string screenshot;   // PNG written from the last frame
  std::vector<long long> screenshotAt;  // frames also kept, as FILE-N.png beside the screenshot
  bool report = false;      // print stateJson() whenever the level, the panel or the pause changes
  std::string soundLog;     // one JSON line per voice the sound starts
  int width = 0, height = 0;  // 0: a portrait window fitted to the screen's work area
  std::string replay;       // a replay file to play back instead of playing
  int speed = 1;            // game seconds per real second (fast-forward, or a replay's pace)
};

// Parses argv; false with a message for anything malformed.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);
extern const char* const kUsage;
// What --help prints: the usage, the flags and the controls.
extern const char* const kHelp;
// The line the app prints when a level starts: how to play.
extern const char* const kControls;

}  // namespace phalanx_app
