// Error text for a value that names none of the built-in assets of its kind.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform::detail {

inline ValueError unknownBuiltinName(const char* kind, const nlohmann::json& given, const std::vector<std::string>& known) {
  std::string list;
  for (const std::string& n : known) list += (list.empty() ? "" : ", ") + n;
  return ValueError("unknown " + std::string(kind) + " " + describeJson(given) + "; known: " + list);
}

// Reads a JSON string naming a built-in asset; anything else is a ValueError.
inline std::string builtinNameOf(const char* kind, const nlohmann::json& j) {
  if (!j.is_string()) throw ValueError("expected a " + std::string(kind) + " name, got " + describeJson(j));
  return j.get<std::string>();
}

}  // namespace platform::detail
