// The window app's command line.
#pragma once

#include <string>

namespace phalanx_app {

struct Options {
  int level = 1;            // 1-based, as the player counts
  std::string scene;        // a scene file to show instead of the build list
  bool bot = false;
  long long frames = 0;     // 0: run until the window closes
  std::string screenshot;   // PNG written from the last frame
  int width = 540, height = 960;
  bool sizeGiven = false;
  std::string replay;       // a replay file to play back instead of playing
  int speed = 1;            // replay frames per recorded frame time
};

// Parses argv; false with a message for anything malformed.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);
extern const char* const kUsage;

}  // namespace phalanx_app
