/*
 * Polls the level being played and the files it includes, and restarts it when one of them differs
 * on disk. poll() drives the rest: it gets the level's name from currentFile_, has changed()
 * compare each remembered Stamp with a fresh one, and has rescan() rebuild the list. A detected
 * change ends either in a call to restart_ or in new text in messages_, not both.
 */
#include "live_reload.h"

#include <algorithm>
#include <cstdio>

#include "platform/scene_loader.h"
#include "platform/scene_sources.h"

namespace phalanx_app {

namespace fs = std::filesystem;

LiveReload::LiveReload(platform::SmallFunction<std::string()> currentFile, platform::SmallFunction<void()> restart)
    : currentFile_(currentFile), restart_(restart) {}

LiveReload::Stamp LiveReload::stampOf(const std::string& path) {
  Stamp s;
  s.path = path;
  std::error_code ec;
  s.exists = fs::is_regular_file(path, ec);
  if (s.exists) {
    // The error_code overloads return an error value instead of throwing, so a file deleted after
    // the check above does not end the program.
    s.time = fs::last_write_time(path, ec);
    s.size = fs::file_size(path, ec);
  }
  return s;
}

void LiveReload::rescan(const std::string& file) {
  std::vector<std::string> paths;
  // Paths carry over only for the same level; after a level change the old level's files drop out.
  if (file == file_)
    for (const Stamp& s : stamps_) paths.push_back(s.path);
  file_ = file;
  paths.push_back(file);
  nlohmann::json doc;
  platform::LoadError readError;
  if (platform::scene::readJsonFile(file, doc, readError)) {
    platform::scene::SceneSources sources;
    std::vector<platform::LoadError> ignored;  // reported by the check that follows
    platform::scene::gatherSources(doc, file, fs::path(file).parent_path().string(), sources, ignored);
    for (const auto& f : sources.files) paths.push_back(f->name);
  }
  std::vector<Stamp> stamps;
  for (const std::string& p : paths) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(p, ec);
    const std::string key = ec ? p : canonical.string();
    if (std::none_of(stamps.begin(), stamps.end(), [&](const Stamp& s) { return s.path == key; }))
      stamps.push_back(stampOf(key));
  }
  stamps_ = std::move(stamps);
}

bool LiveReload::changed() const {
  return std::any_of(stamps_.begin(), stamps_.end(), [](const Stamp& s) { return !(stampOf(s.path) == s); });
}

std::vector<std::string> LiveReload::watchedFiles() const {
  std::vector<std::string> out;
  for (const Stamp& s : stamps_) out.push_back(s.path);
  return out;
}

void LiveReload::poll(platform::Engine& engine) {
  const auto now = std::chrono::steady_clock::now();
  if (now < nextLook_ || engine.levelLoadPending()) return;
  nextLook_ = now + kPollInterval;
  const std::string file = currentFile_();
  if (file.empty()) return;
  if (file != file_) {
    // A level change (the level-complete panel's button): watch the new level, as loaded.
    rescan(file);
    messages_.clear();
    std::fprintf(stderr, "phalanx: watching %s and %zu included files for changes\n", file.c_str(), stamps_.size() - 1);
    return;
  }
  if (!changed()) return;
  // Stamps are taken again before the check, so a save during the check shows as a change at the
  // next look, and a file that stays broken is not checked again every time.
  rescan(file);
  std::vector<platform::LoadError> errors;
  if (platform::SceneLoader(engine).checkFile(file, errors)) {
    messages_.clear();
    std::fprintf(stderr, "phalanx: %s changed; restarting it\n", file.c_str());
    restart_();
    return;
  }
  messages_.clear();
  if (errors.empty()) errors.push_back({file, "", "", "cannot be loaded"});
  std::fprintf(stderr, "phalanx: %s does not load; the last good version keeps running:\n", file.c_str());
  for (const platform::LoadError& e : errors) {
    messages_.push_back(e.text());
    std::fprintf(stderr, "  %s\n", e.text().c_str());
  }
}

}  // namespace phalanx_app
