/*
 * Gathers a scene document and the files it includes into one SceneSources, checking the top-level
 * structure but not the objects themselves. gatherSources() registers the caller's document as the
 * first source and hands it to a Gatherer, whose take() reads a file and calls itself, through
 * takeIncludes(), for each include. Templates and objects are kept as pointers into the documents,
 * so these, the caller's included, must outlive their use. Most problems are recorded and reading
 * goes on; those that leave a file out also make gatherSources() return false. The JSON and naming
 * helpers at the end are used by the scene loader too.
 */
#include "platform/scene_sources.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "platform/json_input.h"

namespace platform::scene {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Level files are a few hundred kilobytes; anything near this is a mistake, not a level.
constexpr size_t kMaxFileBytes = 64u << 20;

// Names longer than this get no "did you mean".
constexpr size_t kMaxSuggestedLength = 64;

// Serves both as the list of accepted keys and as the candidates for suggestions. A key that
// take() learns to read must be added here, or it is reported as unknown.
const std::vector<std::string> kSceneKeys = {"format", "name", "include", "materials", "sprites", "templates", "objects"};

// Key for noticing the same file reached by two spellings of its path.
std::string identityOf(const std::string& path) {
  // weakly_canonical resolves links in the part of the path that exists, so a missing file gets an
  // identity too. If that fails, the absolute path is tidied as text instead.
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(fs::path(path), ec);
  if (ec) canonical = fs::absolute(fs::path(path), ec).lexically_normal();
  return canonical.generic_string();
}

// From "levels/a", the path "../b.json" gives "levels/b.json". Links are not followed, so this
// form serves for names and messages, while identityOf() decides which file is meant.
std::string joinPath(const std::string& dir, const std::string& relative) {
  return (fs::path(dir) / fs::path(relative)).lexically_normal().generic_string();
}

std::string dirOf(const std::string& path) { return fs::path(path).parent_path().generic_string(); }

// An untrusted level must not read whatever the game can: includes stay in the top-level file's
// folder tree, the `templates` folder of the nearest folder around it that has one (how a level
// in a subfolder reaches the templates beside its parent), and the game's own shared templates.
std::vector<std::string> includeRoots(const std::string& baseDir) {
  // An empty base folder stands for the current directory. Resolving it gives the loop below a
  // full path to climb.
  std::vector<std::string> roots{identityOf(baseDir.empty() ? "." : baseDir)};
  std::error_code ec;
  // For a base folder /g/levels/a with the nearest `templates` in /g, the roots become /g/levels/a
  // and /g/templates. The search begins in the base folder itself and ends at the first hit.
  for (fs::path at = fs::path(roots.front()); !at.empty(); at = at.parent_path()) {
    if (fs::is_directory(at / "templates", ec)) {
      roots.push_back(identityOf((at / "templates").string()));
      break;
    }
    // The top of the file system is its own parent, so without this test the loop would never end
    // there.
    if (at == at.parent_path()) break;
  }
#ifdef PHALANX_GAME_TEMPLATES
  roots.push_back(identityOf(PHALANX_GAME_TEMPLATES));
#endif
  return roots;
}

// Optimal string alignment distance, case-insensitive.
size_t editDistance(const std::string& a, const std::string& b) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold for non-ASCII bytes.
  auto low = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  // d[i][k] is the distance between the first i characters of `a` and the first k of `b`. Row and
  // column 0 are the cost of deleting or inserting everything.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t k = 0; k <= b.size(); ++k) d[0][k] = k;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t k = 1; k <= b.size(); ++k) {
      size_t cost = low(a[i - 1]) == low(b[k - 1]) ? 0 : 1;
      d[i][k] = std::min({d[i - 1][k] + 1, d[i][k - 1] + 1, d[i - 1][k - 1] + cost});
      // Two swapped neighbours count as one edit: "nmae" is 1 away from "name", where single
      // replacements would make it 2.
      if (i > 1 && k > 1 && low(a[i - 1]) == low(b[k - 2]) && low(a[i - 2]) == low(b[k - 1]))
        d[i][k] = std::min(d[i][k], d[i - 2][k - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// Holds the state of one gathering across all its files: the stack of files being read, those
// already taken, and which file defined each asset name. One instance must therefore serve the
// whole include tree.
class Gatherer {
 public:
  Gatherer(SceneSources& out, std::vector<LoadError>& errors, std::vector<std::string> roots)
      : out_(out), errors_(errors), roots_(std::move(roots)) {}

  // Reads one file's keys; includes are taken in before the file's own definitions so that
  // declaration order runs from the innermost include outwards.
  void take(const SourceFile& file, bool isScene) {
    if (!file.doc->is_object()) {
      error(file, "", "a scene file is a JSON object, got " + describeJson(*file.doc));
      failed_ = true;
      return;
    }
    for (auto it = file.doc->begin(); it != file.doc->end(); ++it)
      if (std::find(kSceneKeys.begin(), kSceneKeys.end(), it.key()) == kSceneKeys.end())
        error(file, it.key(), "unknown key" + didYouMean(it.key(), kSceneKeys));
    checkFormat(file);
    if (auto it = file.doc->find("name"); it != file.doc->end() && !it->is_string())
      error(file, "name", "expected a string, got " + describeJson(*it));
    // Includes come first, so when an included file and this one define the same name, the error
    // is reported against this file and names the included one.
    if (auto it = file.doc->find("include"); it != file.doc->end()) takeIncludes(file, *it);
    if (auto it = file.doc->find("materials"); it != file.doc->end())
      takeAssets<Material>(file, *it, "materials", out_.materials, materialFiles_);
    if (auto it = file.doc->find("sprites"); it != file.doc->end())
      takeAssets<Sprite>(file, *it, "sprites", out_.sprites, spriteFiles_);
    if (auto it = file.doc->find("templates"); it != file.doc->end()) takeTemplates(file, *it);
    if (auto it = file.doc->find("objects"); it != file.doc->end()) {
      if (!isScene)
        error(file, "objects", "an included file brings templates, materials and sprites only; objects belong in the scene");
      else if (!it->is_array())
        error(file, "objects", "expected a list of objects, got " + describeJson(*it));
      else
        out_.objects = &*it;
    }
  }

  // The top-level file must be entered before take() is called on it. Otherwise an include leading
  // back to it would not be recognised as a cycle.
  void enter(const std::string& identity) { open_.push_back(identity); }
  bool failed() const { return failed_; }

 private:
  // `identity` is a resolved path (no links, no ".."), so a prefix test is enough.
  bool insideRoots(const std::string& identity) const {
    // With root "/g/levels", the path "/g/levels2/a.json" shares the prefix but has '2' where a
    // '/' must follow, so it is refused. A root that already ends in '/' needs no such separator.
    // The root folder itself does not count as inside.
    for (const std::string& root : roots_)
      if (identity.size() > root.size() && identity.compare(0, root.size(), root) == 0 &&
          (root.back() == '/' || identity[root.size()] == '/'))
        return true;
    return false;
  }

  void error(const SourceFile& file, std::string field, std::string message) {
    errors_.push_back({file.name, "", std::move(field), std::move(message)});
  }

  void checkFormat(const SourceFile& file) {
    auto it = file.doc->find("format");
    if (it == file.doc->end())
      error(file, "format", "missing; a scene file starts with \"format\": 1");
    else if (!it->is_number_integer() || it->get<long long>() != 1)
      error(file, "format", "unsupported format " + describeJson(*it) + "; this build reads format 1");
  }

  void takeIncludes(const SourceFile& file, const json& list) {
    if (!list.is_array()) {
      error(file, "include", "expected a list of file paths, got " + describeJson(list));
      return;
    }
    for (const json& entry : list) {
      if (!entry.is_string() || entry.get<std::string>().empty()) {
        error(file, "include", "expected a file path, got " + describeJson(entry));
        continue;
      }
      const std::string& relative = entry.get_ref<const std::string&>();
      if (fs::path(relative).is_absolute()) {
        error(file, "include", quotedName(relative) + " must be a path relative to this file");
        continue;
      }
      std::string path = joinPath(file.dir, relative);
      std::string identity = identityOf(path);
      // The test uses the resolved identity, so neither ".." nor a link can lead out of the
      // allowed folders. It comes before any attempt to read the file.
      if (!insideRoots(identity)) {
        error(file, "include",
              quotedName(relative) + " is outside the folders an include may read: the top-level file's folder and "
              "its subfolders, and the shared templates folder");
        failed_ = true;
        continue;
      }
      // This has to come before the finished_ test. A file enters finished_ before it is read, so
      // in the other order a cycle would be skipped silently instead of reported.
      if (std::find(open_.begin(), open_.end(), identity) != open_.end()) {
        error(file, "include", "include cycle: " + quotedName(relative) + " is already being read");
        failed_ = true;
        continue;
      }
      // If A and B both include C, the second request is passed over without an error. Reading C
      // again would report all its names as already defined.
      if (!finished_.insert(identity).second) continue;  // reached twice through different files
      auto source = std::make_unique<SourceFile>();
      source->name = path;
      source->dir = dirOf(path);
      std::string text, reason;
      bool notFound = false;
      // The resolved path is read, the one just found inside the allowed folders.
      if (!readTextFile(identity, kMaxFileBytes, text, reason, &notFound)) {
        error(file, "include",
              notFound ? "included file " + quotedName(relative) + " not found (looked for " + printable(path) + ")"
                       : "included file " + quotedName(relative) + " (" + printable(path) + "): " + reason);
        failed_ = true;
        continue;
      }
      LoadError parseError;
      if (!parseJsonText(text, path, source->storage, parseError)) {
        errors_.push_back(parseError);
        failed_ = true;
        continue;
      }
      // `doc` points into the same heap object. Moving the unique_ptr into the list does not move
      // that object, so this pointer and the `included` reference stay valid while nested includes
      // make the list grow.
      source->doc = &source->storage;
      out_.files.push_back(std::move(source));
      const SourceFile& included = *out_.files.back();
      open_.push_back(identity);
      take(included, false);
      open_.pop_back();
    }
  }

  // Reads a table of named colours; A needs a `name` and a `color`. `seenIn` maps each name to the
  // file that first gave it and is shared by all files, so duplicates are found across includes.
  template <class A>
  void takeAssets(const SourceFile& file, const json& table, const std::string& key,
                  std::map<std::string, std::shared_ptr<const A>>& into, std::map<std::string, std::string>& seenIn) {
    if (!table.is_object()) {
      error(file, key, "expected an object of names, got " + describeJson(table));
      return;
    }
    for (auto it = table.begin(); it != table.end(); ++it) {
      std::string field = key + "." + it.key();
      if (!it->is_object()) {
        error(file, field, "expected an object with a \"color\", got " + describeJson(*it));
        continue;
      }
      auto asset = std::make_shared<A>();
      asset->name = it.key();
      // The flag lets all problems of an entry be reported before the entry is dropped.
      bool ok = true;
      for (auto k = it->begin(); k != it->end(); ++k) {
        if (k.key() != "color") {
          error(file, field + "." + k.key(), "unknown key" + didYouMean(k.key(), {"color"}));
          ok = false;
        }
      }
      auto color = it->find("color");
      if (color == it->end()) {
        error(file, field + ".color", "missing; give a colour \"#RRGGBB\"");
        ok = false;
      } else if (!color->is_string() || !Color::parse(color->get<std::string>(), asset->color)) {
        error(file, field + ".color", "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + describeJson(*color));
        ok = false;
      }
      // The name is noted even when the entry is faulty, so a second definition elsewhere is still
      // reported as a duplicate.
      if (auto [at, fresh] = seenIn.emplace(it.key(), file.name); !fresh) {
        error(file, field, quotedName(it.key()) + " is already defined in " + at->second);
        ok = false;
      }
      if (ok) into[it.key()] = std::move(asset);
    }
  }

  void takeTemplates(const SourceFile& file, const json& table) {
    if (!table.is_object()) {
      error(file, "templates", "expected an object of template descriptions, got " + describeJson(table));
      return;
    }
    for (auto it = table.begin(); it != table.end(); ++it) {
      std::string field = "templates." + it.key();
      if (!isValidObjectName(it.key())) {
        error(file, field, "a template name must be non-empty, without '/', and not \".\" or \"..\"");
        continue;
      }
      if (!it->is_object()) {
        error(file, field, "expected an object description, got " + describeJson(*it));
        continue;
      }
      // The search covers the templates of every file taken so far. The first definition stays and
      // the later one is left out.
      if (const TemplateSource* earlier = out_.findTemplate(it.key())) {
        error(file, field, quotedName(it.key()) + " is already defined in " + earlier->file->name);
        continue;
      }
      // The position in this list is the template index the loader passes on as `unit`. Templates
      // of included files get lower indices than those of the file including them.
      out_.templates.push_back({it.key(), &*it, &file});
    }
  }

  SceneSources& out_;
  std::vector<LoadError>& errors_;
  std::vector<std::string> roots_;  // folders includes may read, as identities
  std::vector<std::string> open_;   // files being read, outermost first
  std::set<std::string> finished_;
  std::map<std::string, std::string> materialFiles_, spriteFiles_;
  // Set when a file's content could not be taken in: not an object, outside the roots, part of a
  // cycle, unreadable or not valid JSON. Errors in single entries leave it alone.
  bool failed_ = false;
};

}  // namespace

// The result points into the `templates` vector, so it must not be kept while more templates are
// being added.
const TemplateSource* SceneSources::findTemplate(const std::string& name) const {
  for (const TemplateSource& t : templates)
    if (t.name == name) return &t;
  return nullptr;
}

bool parseJsonText(const std::string& text, const std::string& name, json& out, LoadError& error) {
  JsonProblem problem;
  if (parseJson(text, out, problem)) return true;
  error = {name, "", "", problem.message};
  return false;
}

bool readJsonFile(const std::string& path, json& out, LoadError& error, bool* notFound) {
  std::string text, reason;
  if (!readTextFile(path, kMaxFileBytes, text, reason, notFound)) {
    error = {path, "", "", reason};
    return false;
  }
  return parseJsonText(text, path, out, error);
}

bool gatherSources(const json& scene, const std::string& name, const std::string& baseDir, SceneSources& out,
                   std::vector<LoadError>& errors) {
  auto source = std::make_unique<SourceFile>();
  source->name = name;
  source->dir = baseDir;
  source->doc = &scene;
  // The scene has to be the first file in the list, ahead of any include that take() appends.
  out.files.push_back(std::move(source));
  Gatherer gatherer(out, errors, includeRoots(baseDir));
  gatherer.enter(identityOf(name));
  gatherer.take(out.scene(), true);
  // True does not mean free of errors, only that every file could be taken in. The caller has to
  // look at the error list as well.
  return !gatherer.failed();
}

// Names become parts of object paths, where '/' separates the parts and "." and ".." are steps. An
// object with such a name could not be reached by a path.
bool isValidObjectName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

std::string didYouMean(const std::string& given, const std::vector<std::string>& candidates) {
  // No name anyone means is this long, and the comparison's work grows with the length.
  if (given.size() > kMaxSuggestedLength) return "";
  // A third of the length, held between 1 and 2: "name" allows one edit (4 / 3 = 1), "obejct" two
  // (6 / 3 = 2). The latter is just close enough to "objects", with one swap and one added letter.
  size_t allowed = std::max<size_t>(1, std::min<size_t>(2, given.size() / 3));
  const std::string* best = nullptr;
  // Starting one above the limit lets the strict comparison below accept only distances within it.
  // On a tie the earlier candidate wins.
  size_t bestDistance = allowed + 1;
  for (const std::string& c : candidates) {
    size_t d = editDistance(given, c);
    if (d < bestDistance) {
      best = &c;
      bestDistance = d;
    }
  }
  return best ? " (did you mean \"" + *best + "\"?)" : "";
}

}  // namespace platform::scene
