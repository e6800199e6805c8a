// Reading the game's JSON input (scene files, build lists, scenarios) from outside: files read
// with every failure explained, JSON parsed with bounded nesting and no key given twice, and the
// untrusted text that messages quote made printable and short.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

// Far deeper than any scene or scenario writes, shallow enough that everything walking a value
// recursively (copies, comparisons, conversions) stays well inside the stack.
constexpr int kMaxJsonDepth = 512;

// Reads a whole regular file of at most `maxBytes`. On failure `reason` says why in plain words
// ("file not found", "not a regular file: it is a folder", "cannot be read: Input/output error")
// and `notFound`, when given, whether nothing is at the path. Never throws for what the file
// system does; never blocks on a pipe or device.
bool readTextFile(const std::string& path, size_t maxBytes, std::string& out, std::string& reason,
                  bool* notFound = nullptr);

// Writes `bytes` to `path` through a temporary file beside it ("path.part") renamed over `path`
// once whole, so a reader never finds half a file. On failure `reason` says why and the
// temporary is gone.
bool writeFileReplacing(const std::string& path, const std::string& bytes, std::string& reason);

struct JsonProblem {
  std::string message;  // "invalid JSON at line 3, column 7: ..." or "duplicate key \"a\" in objects[2]"
  std::string key;      // the duplicated key, else empty
};

// Parses JSON text, refusing nesting deeper than kMaxJsonDepth and an object that gives a key
// twice (which would otherwise silently keep only the last). Never throws.
bool parseJson(const std::string& text, nlohmann::json& out, JsonProblem& problem);

// `text` made safe to print: control characters and bytes that are not UTF-8 become \xNN, and
// text longer than `maxChars` characters is cut with "...".
std::string printable(std::string_view text, size_t maxChars = 200);

// A name from a file, quoted for a message: "name", printable and cut at 64 characters.
std::string quotedName(std::string_view name);

}  // namespace platform
