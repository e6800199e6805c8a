// Scene files (levels and test scenes): JSON with templates, includes, materials, sprites and
// objects; see docs/scene-format.md. A malformed file is refused whole with messages that name
// the file, the object path and the field; nothing of it enters the scene.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine.h"

namespace platform {

struct LoadError {
  std::string file;        // the file the problem is in (an include's own name for its problems)
  std::string objectPath;  // "A/B" (templates: "template Name/…"); empty for file-level problems
  std::string field;       // "Type.field", a key such as "position", or empty
  std::string message;
  // "file: object 'A/B', field 'Type.field': message"
  std::string text() const;
};

class SceneLoader {
 public:
  explicit SceneLoader(Engine& engine) : engine_(engine) {}

  // Loads the file into the engine (templates, assets, then the objects, whose creation and
  // activation steps run in scene order). Returns false, with errors, and adds nothing when the
  // file is malformed.
  bool loadFile(const std::string& path, std::vector<LoadError>& errors);
  // As loadFile for a scene already parsed; `sourceName` names it in messages and `baseDir`
  // resolves its includes.
  bool loadJson(const nlohmann::json& scene, const std::string& sourceName, const std::string& baseDir,
                std::vector<LoadError>& errors);

 private:
  Engine& engine_;
};

// Checks a scene file without running it (built in a scratch engine, never activated).
bool validateSceneFile(const std::string& path, std::vector<LoadError>& errors);

// Reads build.json: the level files by build index, as paths relative to the current directory.
bool readBuildList(const std::string& path, std::vector<std::string>& levels, std::string& error);

// Makes the engine load levels from its build list with a SceneLoader; a level that fails to load
// leaves an empty scene and prints its errors to standard error.
void installLevelLoader(Engine& engine);

}  // namespace platform
