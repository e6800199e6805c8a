// Scenario paths: how a scenario names a value in the running scene.
//
//   TargetPlayerFlock:CrowdPositioner.children[3]:FlockBase.life   object, component, fields, index
//   Level/Gate.position                                            object pseudo-field
//   TargetMovement::instance.unitState                             class field, then on
//   TargetPlayerFlock:CrowdPositioner.children[10]/Bow.activeSelf   a child of a referenced object
//   $frame  $time  $timeScale  $buildIndex  $analytics             run state
//
// The object part runs up to the first ':', '[' or '.' that starts a name, and is looked up like
// Engine::findIncludingInactive ("Gate.001.position" is object "Gate.001", field "position"). A value that is a reference continues the path at its object.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/value.h"

namespace tools {

// A path that does not parse, or names nothing in the scene at the moment it is used.
class PathError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PathSegment {
  enum class Kind { component, field, index, child } kind = Kind::field;
  std::string name;  // type name for component, field name for field, object name for child
  size_t index = 0;
  bool operator==(const PathSegment&) const = default;
};

struct ScenePath {
  enum class Root { object, runState, classField } root = Root::object;
  std::string rootName;    // object path, run-state name without '$', or type name
  std::string staticName;  // the class field, for Root::classField
  std::vector<PathSegment> segments;
  std::string text;        // as written

  // Throws PathError naming the position and what was expected.
  static ScenePath parse(const std::string& text);
  // Checks type and class-field names against the registry; throws PathError.
  void checkNames() const;
};

// Reads, writes and calls through paths in one engine's scene.
class PathResolver {
 public:
  explicit PathResolver(platform::Engine& engine) : engine_(engine) {}

  // The value the path names now. Throws PathError when it names nothing.
  platform::Value read(const ScenePath& path) const;
  // Writes a field or a writable pseudo-field (see docs/tools.md). Throws PathError for a path
  // that cannot be written, platform::ValueError for a value that does not fit.
  void write(const ScenePath& path, const nlohmann::json& value) const;
  // Runs the registered operation the path ends in; returns its result (null for none).
  platform::Value call(const ScenePath& path, const nlohmann::json& args) const;
  // Whether the path names something now: false for a missing object or component and for a
  // reference that reads as none.
  bool exists(const ScenePath& path) const;
  // The entries of the list the path names, or else how many scene objects its object part
  // matches (every "A" and each of their children "B" for "A/B") for which the rest of the path
  // names something. Throws PathError for a path that is neither.
  long long count(const ScenePath& path) const;

 private:
  platform::Value readRoot(const ScenePath& path) const;
  platform::Value step(const platform::Value& from, const PathSegment& seg, const std::string& where) const;
  // The path without its last segment, which must be a field name; throws otherwise.
  platform::Value owner(const ScenePath& path, const char* action, std::string& last) const;
  platform::Value walk(platform::Value v, const ScenePath& path, std::string where) const;
  // How values written by `set` and `call` resolve {"ref": ...}: a scene path as in scenarios.
  platform::ValueContext valueContext(const platform::GameObject& holder) const;
  platform::Engine& engine_;
};

}  // namespace tools
