// Scene files (levels and test scenes): JSON with templates, includes, materials, sprites and
// objects; see docs/scene-format.md. A malformed file is refused whole with messages that name
// the file, the object path and the field; nothing of it enters the scene.
//
// Component types must be registered (registry.h) before a file that uses them is loaded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/small_function.h"

namespace platform {

namespace scene {
struct SceneSources;
}

// Hears of each scene the loader builds (a level, a level loaded again): its name as given (a
// file's path) and everything read for it, includes merged, before its objects are made. A
// replay's recorder fingerprints its level from this instead of reading and parsing it again.
class LoadedSceneWatch : public EngineService {
 public:
  explicit LoadedSceneWatch(Engine&) {}
  SmallFunction<void(const std::string& name, const scene::SceneSources& sources)> heard;
};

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
  // `engine` must be the current engine (objects register with the current engine's table).
  explicit SceneLoader(Engine& engine) : engine_(engine) {}

  // Loads the file into the engine (templates, assets, then the objects, whose creation and
  // activation steps run in scene order). Returns false, with errors, and adds nothing when the
  // file is malformed.
  bool loadFile(const std::string& path, std::vector<LoadError>& errors);
  // As loadFile for a scene already parsed; `sourceName` names it in messages and `baseDir`
  // resolves its includes. `scene` is only read during the call.
  bool loadJson(const nlohmann::json& scene, const std::string& sourceName, const std::string& baseDir,
                std::vector<LoadError>& errors);
  // As loadJson for JSON text (invalid JSON is reported with its line and column).
  bool loadText(const std::string& text, const std::string& sourceName, const std::string& baseDir,
                std::vector<LoadError>& errors);
  // Builds everything as loadFile does and checks it, then takes it all down again: no step of
  // any component runs and the engine is left as it was.
  bool checkFile(const std::string& path, std::vector<LoadError>& errors);

 private:
  bool load(const nlohmann::json& scene, const std::string& sourceName, const std::string& baseDir, bool commit,
            std::vector<LoadError>& errors);
  Engine& engine_;
};

// Checks a scene file without running it, in a scratch engine of its own. Class fields are the
// scratch engine's own while it lives (registerStaticField): a running game's are left alone.
bool validateSceneFile(const std::string& path, std::vector<LoadError>& errors);

// Reads build.json (`{"levels": ["level1.json", ...]}`): the level files by build index, as paths
// relative to the current directory.
bool readBuildList(const std::string& path, std::vector<std::string>& levels, std::string& error);

// The build index of a level file (the same file by its canonical path), or -1 when the build
// does not list it.
int buildIndexOfFile(const std::string& file, const std::vector<std::string>& levels);

// The loader's messages, each on a line of its own after a line break and two spaces.
std::string joinLoadErrors(const std::vector<LoadError>& errors);

// Makes the engine load levels from its build list with a SceneLoader; a level that fails to load
// (or a build index outside the list) leaves an empty scene and prints why to standard error, or,
// when `refused` is given, hands the file and the loader's messages to it instead. A tool that
// must stop on a refused level learns of it so, without checking the file in a load of its own.
using LevelRefused = std::function<void(const std::string& file, const std::vector<LoadError>& errors)>;
void installLevelLoader(Engine& engine, LevelRefused refused = {});

}  // namespace platform
