// Where recorded runs are kept: one file per run in a folder, named by date, level and outcome
// ("2026-12-24_07-30-00_level1_complete.replay"), the newest ones kept.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "replay/recorder.h"

namespace replay {

// Writes `bytes` to `path` whole (through a temporary file, so a reader never sees half of it).
bool writeFile(const std::string& path, const std::string& bytes, std::string& error);
// Reads a file of at most `maxBytes`; false with the reason.
bool readFile(const std::string& path, std::string& bytes, std::string& error, size_t maxBytes = 64u << 20);

// A sink that keeps the run in one file, rewritten as it grows and when it ends.
RunSink fileSink(const std::string& path);

// Told each replay file written: its path, and whether its run ended.
using ReplaySaved = platform::SmallFunction<void(const std::string& path, bool ended)>;

class ReplayFolder {
 public:
  // `saved(path, ended)` runs after each write (the page saves its storage then).
  ReplayFolder(std::string folder, size_t keep, ReplaySaved saved = {});

  // Each run goes to "<date>_level<N>_unfinished.replay" while it lasts and takes its outcome's
  // name when it ends; the oldest files beyond `keep` are removed then.
  RunSink sink();
  // The replays in the folder, oldest first.
  std::vector<std::string> files() const;
  const std::string& folder() const { return folder_; }

 private:
  void written(const RecordedRun& run);

  std::string folder_;
  size_t keep_;
  ReplaySaved saved_;
  std::string current_;       // the file of the run being recorded
  long long currentStart_ = -1;  // that run's first frame number in its engine
};

// The window app's folder: $XDG_DATA_HOME/phalanx/replays (or ~/.local/share/phalanx/replays).
std::string defaultReplayFolder();

}  // namespace replay
