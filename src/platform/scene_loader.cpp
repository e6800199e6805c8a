// Loading runs in four steps, and only the last one touches the running scene:
//   1. read the files and their includes (scene_sources.cpp);
//   2. expand templates and overrides into checked descriptions (scene_description.cpp);
//   3. build every template and object detached, then write the component fields, now that every
//      object a reference may name exists;
//   4. if nothing was wrong, make the templates and add the objects to the scene in file order;
//      otherwise destroy what was built.
#include "platform/scene_loader.h"

#include <cstdio>
#include <filesystem>
#include <unordered_map>

#include "platform/assets.h"
#include "platform/json_input.h"
#include "platform/registry.h"
#include "platform/scene_description.h"
#include "platform/scene_sources.h"

namespace platform {

using nlohmann::json;
namespace fs = std::filesystem;

std::string LoadError::text() const {
  // Every part may hold text from the file: printable, and cut where a file made it huge.
  std::string t = file.empty() ? "" : printable(file) + ": ";
  if (!objectPath.empty()) t += "object '" + printable(objectPath) + "'";
  // The comma is added only when an object precedes the field. An error with just a field reads
  // "a.json: field 'format': ...", and one with neither goes straight from the file name to the
  // message.
  if (!field.empty()) t += (objectPath.empty() ? "" : ", ") + std::string("field '") + printable(field) + "'";
  if (!objectPath.empty() || !field.empty()) t += ": ";
  return t + printable(message, 2000);
}

namespace {

using scene::ComponentDesc;
using scene::ObjectDesc;
using scene::Origin;

// Step 3: the detached objects of one load and the writing of their fields.
class Builder {
 public:
  Builder(Engine& engine, std::vector<LoadError>& errors) : engine_(engine), errors_(errors) {}

  // Builds a detached tree; `unit` is the template index it is built for, or kSceneUnit.
  GameObject& build(const ObjectDesc& d, Transform* parent, int unit) {
    GameObject& go = engine_.createDetached(d.name);
    go.setTag(d.tag);
    go.setLayer(d.layer);
    if (!d.active) go.setActive(false);
    Transform& t = go.transform();
    t.setLocalPosition(d.position);
    t.setLocalEulerAngles(d.rotation);
    t.setLocalScale(d.scale);
    if (parent) t.setParent(parent, false);
    for (const ComponentDesc& c : d.components) {
      std::unique_ptr<Component> component = c.info->create();
      component->setEnabled(c.enabled);
      // The entry keeps the address of the description as well as of the component. The
      // descriptions must therefore neither move nor be destroyed before writeFields() has run.
      built_.push_back({&go.attach(std::move(component)), &c, &go, unit});
    }
    for (const ObjectDesc& child : d.children) build(child, &t, unit);
    return go;
  }

  // Only the scene's own roots are indexed, so a path that starts with a name never lands inside a
  // template. This has to run before writeFields(), as resolve() finds named objects through this
  // index alone.
  void setScene(const std::vector<GameObject*>& roots) {
    for (GameObject* r : roots) indexNames(*r);
  }
  // Has to be called for each template before writeFields(), or a field naming that template gets
  // nullptr from resolveTemplate.
  void addTemplate(const std::string& name, GameObject& root) { templates_.emplace(name, &root); }

  // Writes every component's fields, then checks what is required and what its type demands.
  void writeFields() {
    // A problem in one field or component does not end the loop, so a single load reports the
    // problems of all of them.
    for (const Built& b : built_) {
      const TypeInfo& info = *b.desc->info;
      ValueContext ctx;
      ctx.engine = &engine_;
      ctx.holder = b.holder;
      ctx.resolvePath = [this](const std::string& path, const GameObject* holder) { return resolve(path, holder); };
      ctx.resolveTemplate = [this](const std::string& name) -> GameObject* {
        auto it = templates_.find(name);
        return it == templates_.end() ? nullptr : it->second;
      };
      for (const scene::FieldDesc& f : b.desc->fields) {
        try {
          f.info->set(*b.component, *f.value, ctx);
        } catch (const ValueError& e) {
          // The text of a ValueError is used as it stands, while other exceptions get "cannot be
          // set: " in front. In both cases the next field is still tried.
          report(f.origin, b.unit, info.name + "." + f.info->name, e.what());
        } catch (const std::exception& e) {
          report(f.origin, b.unit, info.name + "." + f.info->name, std::string("cannot be set: ") + e.what());
        }
      }
      // A field counts as given when a description points to this very FieldInfo and its value is
      // not null. Writing null for a required field is thus reported like leaving it out.
      for (const FieldInfo& field : info.fields) {
        if (!field.required) continue;
        bool given = false;
        for (const scene::FieldDesc& f : b.desc->fields)
          if (f.info == &field && !f.value->is_null()) given = true;
        if (!given) report(b.desc->origin, b.unit, info.name + "." + field.name, "required, but not set");
      }
      // The checks see this component with its own fields written. Components later in built_ do
      // not have theirs yet, so a check must not depend on them.
      runChecks(b);
    }
  }

 private:
  // One attached component with what is needed to fill it in later. `unit` says for which
  // template, or for the scene, this copy was built, and report() compares it with the unit that
  // wrote the value.
  struct Built {
    Component* component;
    const ComponentDesc* desc;
    GameObject* holder;
    int unit;
  };

  // Turns the findings of a type's checks into load errors placed at the last declaration that
  // touched the component. A check that throws becomes a problem without a field, shown under the
  // type name alone, and the remaining checks still run.
  void runChecks(const Built& b) {
    const TypeInfo& info = *b.desc->info;
    Problems problems;
    for (const auto& check : info.checks) {
      try {
        check(*b.component, problems);
      } catch (const std::exception& e) {
        problems.add("", std::string("check failed: ") + e.what());
      }
    }
    for (const Problems::Problem& p : problems.list())
      report(b.desc->origin, b.unit, p.field.empty() ? info.name : info.name + "." + p.field, p.message);
  }

  // Values copied from a template are reported once, when that template itself is built.
  void report(const Origin& origin, int unit, std::string field, std::string message) {
    // A value written in template 2 and copied into a scene object has origin.unit 2 but unit -1,
    // so it is dropped here. The same value passes when template 2 itself is built with unit 2. An
    // override written in the scene has -1 on both sides and is reported there.
    if (origin.unit != unit) return;
    errors_.push_back({*origin.file, origin.path, std::move(field), std::move(message)});
  }

  // Goes depth first, each object before its children. With roots A (holding a child B) and then
  // another root B, the name "B" means A's child.
  void indexNames(GameObject& go) {
    names_.emplace(go.name(), &go);  // keeps the first in scene order
    for (Transform* c : go.transform().children()) indexNames(c->gameObject());
  }

  // "A/B": the first object named A in scene order, then its child B. "./B", "../B": from the
  // object holding the field, which inside a template stays within the template's tree.
  GameObject* resolve(const std::string& path, const GameObject* holder) const {
    // Splitting keeps empty parts: "A//B" becomes "A", "", "B", and an empty path becomes one
    // empty part. The loop after it refuses them all, so a stray slash never matches an object.
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
      size_t slash = path.find('/', start);
      parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    for (const std::string& p : parts)
      if (p.empty()) return nullptr;
    GameObject* at = nullptr;
    size_t i = 0;
    // A relative path starts at the holder with i still 0, so that the walk below handles the
    // leading "." or ".." itself. A named start has already used up its first part and goes on
    // from i = 1.
    if (parts[0] == "." || parts[0] == "..") {
      if (!holder) return nullptr;
      at = const_cast<GameObject*>(holder);  // built by this loader, never const itself
    } else {
      auto it = names_.find(parts[0]);
      if (it == names_.end()) return nullptr;
      at = it->second;
      i = 1;
    }
    // For "../B" held by H under P, ".." moves to P and "B" then finds P's child. Going above a
    // root, or naming a child that is not there, sets `at` to nullptr, which ends the loop and is
    // the result.
    for (; i < parts.size() && at; ++i) {
      if (parts[i] == ".") continue;
      Transform* next = parts[i] == ".." ? at->transform().parent() : at->transform().findChild(parts[i]);
      at = next ? &next->gameObject() : nullptr;
    }
    return at;
  }

  Engine& engine_;
  std::vector<LoadError>& errors_;
  std::vector<Built> built_;
  std::unordered_map<std::string, GameObject*> names_;
  std::unordered_map<std::string, GameObject*> templates_;
};

// A bare file name such as "level.json" has no parent part and gives an empty string.
std::string dirOf(const std::string& path) { return fs::path(path).parent_path().generic_string(); }

}  // namespace

// A file that cannot be read or parsed adds one error and never reaches load(). Otherwise its
// includes are resolved from the folder the file is in.
bool SceneLoader::loadFile(const std::string& path, std::vector<LoadError>& errors) {
  json doc;
  LoadError error;
  if (!scene::readJsonFile(path, doc, error)) {
    errors.push_back(error);
    return false;
  }
  return load(doc, path, dirOf(path), true, errors);
}

bool SceneLoader::loadJson(const json& scene, const std::string& sourceName, const std::string& baseDir,
                           std::vector<LoadError>& errors) {
  return load(scene, sourceName, baseDir, true, errors);
}

bool SceneLoader::loadText(const std::string& text, const std::string& sourceName, const std::string& baseDir,
                           std::vector<LoadError>& errors) {
  json doc;
  LoadError error;
  if (!scene::parseJsonText(text, sourceName, doc, error)) {
    errors.push_back(error);
    return false;
  }
  return load(doc, sourceName, baseDir, true, errors);
}

// Goes the same way as loadFile() but with commit off, so load() takes the built objects down
// again even when nothing is wrong.
bool SceneLoader::checkFile(const std::string& path, std::vector<LoadError>& errors) {
  json doc;
  LoadError error;
  if (!scene::readJsonFile(path, doc, error)) {
    errors.push_back(error);
    return false;
  }
  return load(doc, path, dirOf(path), false, errors);
}

// The shared path of all the public entry points. With `commit` false the result still tells
// whether the scene is good, but nothing of it stays.
bool SceneLoader::load(const json& doc, const std::string& sourceName, const std::string& baseDir, bool commit,
                       std::vector<LoadError>& errors) {
  if (!Engine::hasCurrent() || &Engine::current() != &engine_) {
    errors.push_back({sourceName, "", "", "the engine to load into is not the current engine"});
    return false;
  }
  // The caller's list may already hold errors from elsewhere, so success is judged by whether it
  // grew, not by whether it is empty.
  const size_t errorsBefore = errors.size();
  scene::SceneSources sources;
  // A false result means that a needed file could not be taken in, and the load ends before
  // anything is built. Lesser problems, such as an unknown key, only add errors: the work goes on
  // to find more, and the count below then refuses the scene.
  if (!scene::gatherSources(doc, sourceName, baseDir, sources, errors)) return false;
  if (commit)
    if (const LoadedSceneWatch& watch = engine_.service<LoadedSceneWatch>(); watch.heard) watch.heard(sourceName, sources);

  // The builder works with pointers into the descriptions, whose values point into the documents
  // in `sources`. That is why `sources`, `describer` and `objects` all live until the end of this
  // function.
  scene::Describer describer(sources, errors);
  std::vector<const ObjectDesc*> templateDescs;
  // Every template is expanded, used or not, so its problems are always reported. A nullptr is
  // kept in the list too, because the position must stay equal to the template index that serves
  // as `unit`.
  for (size_t i = 0; i < sources.templates.size(); ++i) templateDescs.push_back(describer.templateDesc(i));
  std::vector<ObjectDesc> objects;
  if (sources.objects) {
    objects.reserve(sources.objects->size());
    for (size_t i = 0; i < sources.objects->size(); ++i) {
      ObjectDesc d;
      if (describer.sceneObject((*sources.objects)[i], i, d)) objects.push_back(std::move(d));
    }
  }

  // Material and sprite fields look names up in the store, so the file's assets go in first;
  // the store is put back as it was if the file is refused.
  AssetStore& store = engine_.service<AssetStore>();
  // Full copies are taken because an entry of the same name is replaced below, so removing the
  // added names would not bring back the old ones.
  auto savedMaterials = store.materials;
  auto savedSprites = store.sprites;
  for (const auto& [name, m] : sources.materials) store.materials[name] = m;
  for (const auto& [name, s] : sources.sprites) store.sprites[name] = s;

  Builder builder(engine_, errors);
  std::vector<GameObject*> templateRoots, sceneRoots;
  for (size_t i = 0; i < templateDescs.size(); ++i) {
    if (!templateDescs[i]) continue;
    GameObject& root = builder.build(*templateDescs[i], nullptr, static_cast<int>(i));
    builder.addTemplate(sources.templates[i].name, root);
    templateRoots.push_back(&root);
  }
  for (const ObjectDesc& d : objects) sceneRoots.push_back(&builder.build(d, nullptr, scene::kSceneUnit));
  // The last preparation for writing fields: by now all templates and objects are built and can be
  // found by name.
  builder.setScene(sceneRoots);
  builder.writeFields();

  bool ok = errors.size() == errorsBefore;
  // A successful check without commit leaves through here as well and returns true.
  if (!ok || !commit) {
    engine_.destroyImmediate(sceneRoots);
    engine_.destroyImmediate(templateRoots);
    store.materials = std::move(savedMaterials);
    store.sprites = std::move(savedSprites);
    return ok;
  }
  // Templates first: a creation step may already copy one.
  for (GameObject* r : templateRoots) engine_.makeTemplate(*r);
  engine_.addToScene(sceneRoots);
  return true;
}

bool validateSceneFile(const std::string& path, std::vector<LoadError>& errors) {
  Engine scratch;
  return SceneLoader(scratch).checkFile(path, errors);
}

// `levels` is replaced only once the whole list has passed, so on failure it keeps its old content
// and `error` holds the reason.
bool readBuildList(const std::string& path, std::vector<std::string>& levels, std::string& error) {
  json doc;
  LoadError readError;
  if (!scene::readJsonFile(path, doc, readError)) {
    error = readError.text();
    return false;
  }
  auto fail = [&](const std::string& message) {
    error = path + ": " + message;
    return false;
  };
  if (!doc.is_object()) return fail("expected {\"levels\": [\"level1.json\", ...]}, got " + describeJson(doc));
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "levels") return fail("unknown key " + quotedName(it.key()) + scene::didYouMean(it.key(), {"levels"}));
  auto list = doc.find("levels");
  if (list == doc.end() || !list->is_array()) return fail("\"levels\" must be a list of level files");
  if (list->empty()) return fail("\"levels\" lists no level");
  std::vector<std::string> found;
  for (size_t i = 0; i < list->size(); ++i) {
    const json& entry = (*list)[i];
    std::string at = "levels[" + std::to_string(i) + "]: ";
    if (!entry.is_string() || entry.get_ref<const std::string&>().empty())
      return fail(at + "expected a file path, got " + describeJson(entry));
    const std::string& relative = entry.get_ref<const std::string&>();
    if (fs::path(relative).is_absolute()) return fail(at + quotedName(relative) + " must be relative to the build file");
    // With "game/build.json", the entry "levels/../a.json" becomes "game/a.json". This works on
    // the text of the path only; whether the file exists is not looked at.
    found.push_back((fs::path(dirOf(path)) / relative).lexically_normal().generic_string());
  }
  levels = std::move(found);
  return true;
}

// Resolving both sides lets different spellings of one path match. An entry that cannot be
// resolved is skipped, and when two entries name the same file the lower index is returned.
int buildIndexOfFile(const std::string& file, const std::vector<std::string>& levels) {
  std::error_code ec;
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(file, ec);
  if (ec) return -1;
  for (size_t i = 0; i < levels.size(); ++i) {
    std::error_code ec2;
    if (std::filesystem::weakly_canonical(levels[i], ec2) == wanted && !ec2) return static_cast<int>(i);
  }
  return -1;
}

std::string joinLoadErrors(const std::vector<LoadError>& errors) {
  std::string text;
  for (const auto& e : errors) text += "\n  " + e.text();
  return text;
}

void installLevelLoader(Engine& engine, LevelRefused refused) {
  engine.levelLoader = [refused = std::move(refused)](Engine& e, int buildIndex) {
    const std::vector<std::string>& list = e.buildList();
    // The negative case is tested first, because the cast to size_t would turn it into a huge
    // number. With no file to name, this case is printed even when `refused` is given.
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= list.size()) {
      std::fprintf(stderr, "phalanx: no level has build index %d (the build lists %zu)\n", buildIndex, list.size());
      return;
    }
    std::vector<LoadError> errors;
    if (SceneLoader(e).loadFile(list[static_cast<size_t>(buildIndex)], errors)) return;
    if (refused) {
      refused(list[static_cast<size_t>(buildIndex)], errors);
      return;
    }
    std::fprintf(stderr, "phalanx: level %d (%s) was refused:\n", buildIndex, list[static_cast<size_t>(buildIndex)].c_str());
    for (const LoadError& err : errors) std::fprintf(stderr, "  %s\n", err.text().c_str());
  };
}

}  // namespace platform
