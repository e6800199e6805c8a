// Writing fields and running a type's checks the way the scene loader does, for tests of the
// built-in types.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/registry.h"

namespace platform::test_support {

// Writes a registered field from its JSON form; throws ValueError as the loader would see it.
inline void writeField(Engine& engine, Component& c, const char* field, const nlohmann::json& value) {
  ValueContext ctx;
  ctx.engine = &engine;
  const FieldInfo* f = c.typeInfo().field(field);
  if (!f) throw ValueError(std::string("no field ") + field);
  f->set(c, value, ctx);
}

// The type's load checks, as "field: message" lines.
inline std::vector<std::string> checkProblems(const Component& c) {
  Problems p;
  for (const auto& check : c.typeInfo().checks) check(c, p);
  std::vector<std::string> out;
  for (const auto& e : p.list()) out.push_back(e.field + ": " + e.message);
  return out;
}

}  // namespace platform::test_support
