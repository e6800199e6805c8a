// The middle step of loading a scene: object descriptions with their templates copied in and
// overrides applied, every key checked and converted, but no object made yet. Each piece
// remembers where it was written, so a problem is reported once, at the file and object that
// wrote it, however many objects copy it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/math.h"
#include "platform/registry.h"
#include "platform/scene_sources.h"

namespace platform::scene {

// Where a piece of description was written. `unit` is the template index that wrote it, or
// kSceneUnit for the scene's own objects.
struct Origin {
  const std::string* file = nullptr;
  std::string path;  // "A/B", or "template Name/B" inside a template
  int unit = -1;
};
constexpr int kSceneUnit = -1;

struct FieldDesc {
  const FieldInfo* info;
  const nlohmann::json* value;  // points into a SourceFile's document
  Origin origin;
};

struct ComponentDesc {
  const TypeInfo* info = nullptr;
  bool enabled = true;
  std::vector<FieldDesc> fields;
  Origin origin;  // the last declaration (template or override) that touched the component
};

struct ObjectDesc {
  std::string name = "GameObject";
  std::string tag = "Untagged";
  bool active = true;
  int layer = 0;
  Vector3 position;
  Vector3 rotation;  // local Euler degrees
  Vector3 scale = Vector3::one();
  std::vector<ComponentDesc> components;
  std::vector<ObjectDesc> children;
  size_t treeSize = 1;  // this object and all below it
  size_t height = 1;    // levels from this object down to its deepest descendant
};

class Describer {
 public:
  Describer(const SceneSources& sources, std::vector<LoadError>& errors);
  Describer(const Describer&) = delete;
  Describer& operator=(const Describer&) = delete;

  // Template i of sources.templates, expanded (nullptr when it could not be described).
  const ObjectDesc* templateDesc(size_t i);
  // One of the scene's objects; false when it is unusable (the reason is in the errors).
  bool sceneObject(const nlohmann::json& j, size_t index, ObjectDesc& out);

 private:
  struct Place {
    const SourceFile* file;
    std::string parentLabel;  // label of the enclosing object, empty at a root
    std::string fallback;     // label when the object has no usable name ("objects[2]")
    int unit;
    int depth;
  };
  bool describe(const nlohmann::json& j, const Place& place, const std::string* templateName, ObjectDesc& out);
  void applyKey(const std::string& key, const nlohmann::json& v, const Origin& origin, ObjectDesc& out);
  void mergeComponents(const nlohmann::json& list, const Origin& origin, size_t inherited, ObjectDesc& out);
  void error(const Origin& origin, std::string field, std::string message);
  // Adds objects to the running total; false (reported once) once the file would build too many.
  bool count(size_t objects, const Origin& origin);

  const SceneSources& sources_;
  std::vector<LoadError>& errors_;
  enum class State { NotStarted, InProgress, Done, Failed };
  std::vector<State> states_;
  std::vector<std::unique_ptr<ObjectDesc>> templates_;
  std::vector<std::string> expanding_;  // template names being expanded, for cycle messages
  size_t objectCount_ = 0;
  bool tooMany_ = false;
};

}  // namespace platform::scene
