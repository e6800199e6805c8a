// The first half of loading a scene: reading its JSON files, following includes, and gathering
// the templates, materials and sprites of every file involved. Nothing here touches an engine;
// scene_loader.cpp turns the result into objects.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/assets.h"
#include "platform/registry.h"
#include "platform/scene_loader.h"

namespace platform::scene {

struct SourceFile {
  std::string name;  // as it appears in messages: the path relative to where loading started
  std::string dir;   // includes resolve against this
  const nlohmann::json* doc = nullptr;  // `storage`, or the caller's document for the scene itself
  nlohmann::json storage;
};

struct TemplateSource {
  std::string name;
  const nlohmann::json* description;
  const SourceFile* file;
};

// Everything a scene file brings, its includes merged. Pointers stay valid while this lives.
struct SceneSources {
  std::vector<std::unique_ptr<SourceFile>> files;  // files[0] is the scene itself
  std::vector<TemplateSource> templates;           // includes first, in the order they were met
  std::map<std::string, MaterialRef> materials;
  std::map<std::string, SpriteRef> sprites;
  const nlohmann::json* objects = nullptr;  // the scene's object list, or nullptr when it has none

  const SourceFile& scene() const { return *files.front(); }
  const TemplateSource* findTemplate(const std::string& name) const;
};

// Parses JSON text; on failure reports the line and column. Never throws.
bool parseJsonText(const std::string& text, const std::string& name, nlohmann::json& out, LoadError& error);
// Reads and parses a file (missing, unreadable or oversized files are errors, with the reason;
// `notFound` tells a missing file apart). Never throws.
bool readJsonFile(const std::string& path, nlohmann::json& out, LoadError& error, bool* notFound = nullptr);

// Takes in the scene document (which must outlive `out`; it is not copied) and, recursively, its
// includes. Problems in the files' own keys are added to `errors`; returns false when a file could
// not be read or parsed at all, since what follows would only echo that.
bool gatherSources(const nlohmann::json& scene, const std::string& name, const std::string& baseDir, SceneSources& out,
                   std::vector<LoadError>& errors);

// Whether `name` can name an object: not empty, no '/', and not "." or "..", which paths use.
bool isValidObjectName(const std::string& name);

// " (did you mean \"x\"?)" when one of `candidates` is a near miss of `given`, else "".
std::string didYouMean(const std::string& given, const std::vector<std::string>& candidates);

}  // namespace platform::scene
