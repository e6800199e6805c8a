// Diagnostic lines for the game's developers; never shown to the player. They go to standard
// error by default, so a headless run's standard output stays one JSON object per line.
#pragma once

#include <functional>
#include <string>

namespace platform {

using LogSink = std::function<void(const std::string& line)>;

// Writes one line (no newline needed) to the current sink.
void debugLog(const std::string& line);
// Sends later lines to `sink` (an empty one: back to standard error); returns the sink it replaced.
LogSink setLogSink(LogSink sink);

}  // namespace platform
