// phalanx-sim replay: a recorded run played again headless, every state hash checked.
#pragma once

#include <ostream>
#include <string>
#include <vector>


namespace tools {

// `phalanx-sim replay FILE [--trace OUT] [--until FRAME] [--partial] [--build FILE]`: prints the
// outcome line `play` prints (and with --trace writes the per-soldier trace `play --trace` writes); 0 when every hash matched, 1 at the first that differs (naming the frame), 2 for
// a file that is malformed, cut short (unless --partial) or made for another version of its level.
int replayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tools
