// Live reload for level designers (`--watch`): watches the level file being played and every
// file it includes; when one changes on disk, the level is checked and, if it loads, restarted.
// A file that does not load leaves the last good level running, with the loader's messages on
// screen, until it is fixed.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace phalanx_app {

class LiveReload {
 public:
  // Real time between looks at the files; with the load at the end of the next frame, a save
  // shows well within half a second.
  static constexpr std::chrono::milliseconds kPollInterval{100};

  // `currentFile` names the file being played now (it follows level changes); `restart` asks
  // for that file to be loaded again at the end of the frame.
  LiveReload(platform::SmallFunction<std::string()> currentFile, platform::SmallFunction<void()> restart);

  // Looks at the files when kPollInterval has passed; on a change, checks the level in `engine`
  // and restarts it or keeps the loader's messages. Call between frames.
  void poll(platform::Engine& engine);
  // The loader's messages for the file as it is on disk; empty while it loads.
  const std::vector<std::string>& messages() const { return messages_; }
  // Files watched now: the level and its includes (as the last look found them).
  std::vector<std::string> watchedFiles() const;

 private:
  struct Stamp {
    std::string path;
    bool exists = false;
    std::filesystem::file_time_type time{};
    uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp stampOf(const std::string& path);
  // The level and every file it includes that could be read, plus the ones watched before (a
  // broken include must still be watched to see it mended).
  void rescan(const std::string& file);
  bool changed() const;

  platform::SmallFunction<std::string()> currentFile_;
  platform::SmallFunction<void()> restart_;
  std::string file_;
  std::vector<Stamp> stamps_;
  std::vector<std::string> messages_;
  std::chrono::steady_clock::time_point nextLook_{};
};

}  // namespace phalanx_app
