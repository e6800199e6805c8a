/*
 * Keeps recorded runs on disk and reads replay bytes back with a size limit. A RunSink, whether
 * for one fixed path or from ReplayFolder, receives the run's bytes and replaces the whole file
 * with them on each call. ReplayFolder::written tells runs apart by their starting frame count and
 * writes to one "unfinished" file while a run lasts. When the ending arrives, that file is renamed
 * for its outcome, the oldest files are removed and the callback hears the final path.
 */
#include "replay/replay_folder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/json_input.h"
#include "ui/event_log_analytics.h"

namespace replay {

namespace fs = std::filesystem;

namespace {
constexpr const char* kExtension = ".replay";
}

bool writeFile(const std::string& path, const std::string& bytes, std::string& error) {
  std::string reason;
  if (platform::writeFileReplacing(path, bytes, reason)) return true;
  error = "cannot write " + path + ": " + reason;
  return false;
}

bool readFile(const std::string& path, std::string& bytes, std::string& error, size_t maxBytes) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    error = "cannot read " + path + " (no such file)";
    return false;
  }
  const uintmax_t size = fs::file_size(path, ec);
  // file_size returns the largest uintmax_t on failure, so `ec` picks the message; the size alone
  // would read as "too large".
  if (ec || size > maxBytes) {
    error = ec ? "cannot read " + path : path + " is too large for a replay (" + std::to_string(size) + " bytes)";
    return false;
  }
  std::string reason;
  if (platform::readTextFile(path, maxBytes, bytes, reason)) return true;
  error = "cannot read " + path + ": " + reason;
  return false;
}

RunSink fileSink(const std::string& path) {
  return [path](const RecordedRun& run) {
    std::string error;
    if (!writeFile(path, run.bytes, error)) std::fprintf(stderr, "phalanx: %s\n", error.c_str());
  };
}

ReplayFolder::ReplayFolder(std::string folder, size_t keep, ReplaySaved saved)
    : folder_(std::move(folder)), keep_(keep), saved_(saved) {}

RunSink ReplayFolder::sink() {
  // The sink holds a bare `this`, so the ReplayFolder must stay at its address for as long as the
  // sink can be called.
  return [this](const RecordedRun& run) { written(run); };
}

std::vector<std::string> ReplayFolder::files() const {
  std::vector<std::string> out;
  std::error_code ec;
  // A folder that cannot be opened sets `ec` and gives no entries, so the result is an empty list
  // and not an exception.
  for (const fs::directory_entry& e : fs::directory_iterator(folder_, ec))
    if (e.is_regular_file(ec) && e.path().extension() == kExtension) out.push_back(e.path().string());
  // Names start with the date, so their order is the runs' order.
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    return fs::path(a).filename() < fs::path(b).filename();
  });
  return out;
}

void ReplayFolder::written(const RecordedRun& run) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  std::string stem = run.header.recorded;  // 2026-12-24T07:30:00Z
  std::replace(stem.begin(), stem.end(), ':', '-');
  std::replace(stem.begin(), stem.end(), 'T', '_');
  if (!stem.empty() && stem.back() == 'Z') stem.pop_back();
  stem = folder_ + "/" + stem + "_level" + std::to_string(run.header.levelIndex + 1) + "_";
  // A changed starting frame count marks a new run; later calls with the same count rewrite the
  // file already chosen in `current_`.
  if (run.header.start.time.frameCount != currentStart_) {
    currentStart_ = run.header.start.time.frameCount;
    current_ = stem + "unfinished" + kExtension;
    // Two runs begun in the same second keep apart.
    for (int n = 2; fs::exists(current_, ec); ++n) current_ = stem + "unfinished-" + std::to_string(n) + kExtension;
  }
  std::string error;
  if (!writeFile(current_, run.bytes, error)) {
    std::fprintf(stderr, "phalanx: the replay is not kept: %s\n", error.c_str());
    return;
  }
  if (!run.ending) {
    if (saved_) saved_(current_, false);
    return;
  }
  std::string final = current_;
  if (run.ending->result != "unfinished") {
    final = stem + run.ending->result + kExtension;
    for (int n = 2; fs::exists(final, ec); ++n) final = stem + run.ending->result + "-" + std::to_string(n) + kExtension;
    // If the rename fails, the run stays under its unfinished name and that path is the one
    // reported.
    fs::rename(current_, final, ec);
    if (ec) final = current_;
  }
  std::vector<std::string> kept = files();
  // Adding `keep_` to `i` avoids an unsigned subtraction that would wrap with fewer files than
  // `keep_`. With 5 files and `keep_` 3, indexes 0 and 1 go, the two oldest.
  for (size_t i = 0; i + keep_ < kept.size(); ++i) fs::remove(kept[i], ec);
  current_.clear();
  if (saved_) saved_(final, true);
}

std::string defaultReplayFolder() {
  const std::string data = ui::gameDataFolder();
  // An empty data folder is passed on as empty, since adding the suffix would give "/replays" at
  // the root.
  return data.empty() ? data : data + "/replays";
}

}  // namespace replay
