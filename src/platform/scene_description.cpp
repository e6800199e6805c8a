/*
 * Turns the parsed JSON of a scene and its templates into trees of object descriptions, with
 * templates already expanded and overrides applied. Scene objects and templates both go through
 * describe(), which calls itself for children and templateDesc() for a named template, then hands
 * the remaining keys to applyKey() and mergeComponents(). Problems are collected in one error
 * list, and work goes on wherever the rest still makes sense. Expanded templates and the object
 * count are kept across calls, so one Describer has to serve the whole scene. Field values stay in
 * the JSON and are only pointed to, so it must outlive the descriptions.
 */
#include "platform/scene_description.h"

#include <algorithm>
#include <map>

#include "platform/json_input.h"

namespace platform::scene {

using nlohmann::json;

namespace {

// Far beyond any level, low enough that walking a tree can never exhaust the stack.
constexpr int kMaxDepth = 100;
// A template copied inside templates multiplies; stop a file that would build this many objects.
constexpr size_t kMaxObjects = 200000;

// Used only for spelling suggestions. Which keys are accepted is decided in describe() and
// applyKey(), so a new key has to be added there as well as here.
const std::vector<std::string> kObjectKeys = {"name",     "tag",   "active",     "layer",    "position",
                                              "rotation", "scale", "components", "children", "template"};

// "enabled" is added by hand because mergeComponents() handles it apart from the registered
// fields, yet it should be suggested too.
std::vector<std::string> fieldNames(const TypeInfo& info) {
  std::vector<std::string> names;
  for (const FieldInfo& f : info.fields) names.push_back(f.name);
  names.push_back("enabled");
  return names;
}

std::vector<std::string> typeNames() {
  std::vector<std::string> names;
  for (const TypeInfo* t : registry().all()) names.push_back(t->name);
  return names;
}

}  // namespace

// states_ and templates_ run parallel to sources.templates: the same index means the same template
// in all three.
Describer::Describer(const SceneSources& sources, std::vector<LoadError>& errors)
    : sources_(sources),
      errors_(errors),
      states_(sources.templates.size(), State::NotStarted),
      templates_(sources.templates.size()) {}

// Only records the problem; the caller decides whether to skip a value or give up the object.
void Describer::error(const Origin& origin, std::string field, std::string message) {
  errors_.push_back({*origin.file, origin.path, std::move(field), std::move(message)});
}

// Keeps one running total for this Describer: 200000 passes, 200001 fails. The total never goes
// down, so every later call fails too, while tooMany_ keeps the message to one.
bool Describer::count(size_t objects, const Origin& origin) {
  objectCount_ += objects;
  if (objectCount_ <= kMaxObjects) return true;
  if (!tooMany_) error(origin, "", "the scene would have more than " + std::to_string(kMaxObjects) + " objects");
  tooMany_ = true;
  return false;
}

// Expands a template on first use and returns the stored result after that, so its problems are
// reported once however often it is used. A failed template gives nullptr, as does one still being
// expanded; describe() tests for the latter beforehand to report the cycle.
const ObjectDesc* Describer::templateDesc(size_t i) {
  if (states_[i] == State::Done) return templates_[i].get();
  if (states_[i] != State::NotStarted) return nullptr;
  const TemplateSource& source = sources_.templates[i];
  // Must be set before describe(), which may come back to this same template through others; the
  // mark is what ends that recursion.
  states_[i] = State::InProgress;
  expanding_.push_back(source.name);
  auto desc = std::make_unique<ObjectDesc>();
  Place place{source.file, "", "template " + source.name, static_cast<int>(i), 0};
  // False means the template as a whole is unusable. A bad field or a dropped child is reported
  // but still leaves it true, so a template with reported errors can end up Done.
  bool ok = describe(*source.description, place, &source.name, *desc);
  expanding_.pop_back();
  states_[i] = ok ? State::Done : State::Failed;
  if (ok) templates_[i] = std::move(desc);
  return templates_[i].get();
}

// Use `out` only when this returns true; on failure it may be partly filled.
bool Describer::sceneObject(const json& j, size_t index, ObjectDesc& out) {
  Place place{&sources_.scene(), "", "objects[" + std::to_string(index) + "]", kSceneUnit, 0};
  return describe(j, place, nullptr, out);
}

bool Describer::describe(const json& j, const Place& place, const std::string* templateName, ObjectDesc& out) {
  Origin origin{&place.file->name, place.parentLabel.empty() ? place.fallback : place.parentLabel + "/" + place.fallback,
                place.unit};
  if (!j.is_object()) {
    error(origin, "", "expected an object description, got " + describeJson(j));
    return false;
  }
  // Depth starts at 0, so 0 ... 99 are allowed, which makes 100 levels. The test comes before any
  // child is visited and so bounds the recursion.
  if (place.depth >= kMaxDepth) {
    error(origin, "children", "objects nest more than " + std::to_string(kMaxDepth) + " levels deep");
    return false;
  }
  if (!count(1, origin)) return false;

  // The label messages use: the object's own name, else its template's, else its place.
  auto nameIt = j.find("name");
  auto templateIt = j.find("template");
  bool ownName = !templateName && nameIt != j.end() && nameIt->is_string() &&
                 isValidObjectName(nameIt->get_ref<const std::string&>());
  // Under a parent labelled "yard", a child named "door" becomes "yard/door", an unnamed one made
  // from template "gate" becomes "yard/gate", and one with neither keeps "yard/children[0]".
  // Children build their own labels on this one.
  if (templateName)
    origin.path = "template " + *templateName;
  else if (ownName || (templateIt != j.end() && templateIt->is_string() &&
                       sources_.findTemplate(templateIt->get_ref<const std::string&>())))
    origin.path = (place.parentLabel.empty() ? "" : place.parentLabel + "/") +
                  (ownName ? nameIt->get<std::string>() : templateIt->get<std::string>());

  // The template's copy comes first; everything this object says then overrides it.
  size_t inherited = 0;
  if (templateIt != j.end()) {
    if (!templateIt->is_string()) {
      error(origin, "template", "expected a template name, got " + describeJson(*templateIt));
      return false;
    }
    const std::string& name = templateIt->get_ref<const std::string&>();
    const TemplateSource* at = sources_.findTemplate(name);
    if (!at) {
      std::vector<std::string> names;
      for (const TemplateSource& s : sources_.templates) names.push_back(s.name);
      error(origin, "template", "unknown template " + quotedName(name) + didYouMean(name, names));
      return false;
    }
    // findTemplate() gives a pointer into sources_.templates, so its distance from the start is
    // the index that states_ and templates_ use.
    size_t index = static_cast<size_t>(at - sources_.templates.data());
    // Has to come before templateDesc(), which would return nullptr here without a message. If a
    // uses b and b uses a, expanding_ holds a and b, and the chain reads a -> b -> a.
    if (states_[index] == State::InProgress) {
      std::string chain;
      for (const std::string& n : expanding_) chain += quotedName(n) + " -> ";
      error(origin, "template", "template cycle: " + chain + quotedName(name));
      return false;
    }
    const ObjectDesc* base = templateDesc(index);
    if (!base) return false;  // its own problems are reported where it is defined
    // The template was described from depth 0, so its height is checked again where it is placed.
    // At depth 98 a height of 2 fills levels 98 and 99 and fits; a height of 3 does not.
    if (place.depth + static_cast<int>(base->height) > kMaxDepth) {
      error(origin, "template", "objects nest more than " + std::to_string(kMaxDepth) + " levels deep");
      return false;
    }
    // This object itself was counted above, so a template of 4 objects adds 3. Counting before the
    // copy keeps an oversized one from being built.
    if (!count(base->treeSize - 1, origin)) return false;
    // A copy, so the overrides below leave the stored template unchanged for its next use.
    out = *base;
    inherited = out.components.size();
  }

  // An object without a usable name of its own keeps the name copied from its template, which is
  // the template's key.
  if (templateName) {
    out.name = *templateName;
    if (nameIt != j.end()) error(origin, "name", "a template is named by its key in \"templates\"");
  } else if (ownName) {
    out.name = nameIt->get<std::string>();
  } else if (nameIt != j.end()) {
    error(origin, "name",
          nameIt->is_string() ? "a name must be non-empty, without '/', and not \".\" or \"..\""
                              : "expected a string, got " + describeJson(*nameIt));
  }

  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "template" || it.key() == "name") continue;
    if (it.key() == "components") {
      mergeComponents(*it, origin, inherited, out);
    } else if (it.key() == "children") {
      if (!it->is_array()) {
        error(origin, "children", "expected a list of objects, got " + describeJson(*it));
        continue;
      }
      for (size_t i = 0; i < it->size(); ++i) {
        Place child{place.file, origin.path, "children[" + std::to_string(i) + "]", place.unit, place.depth + 1};
        ObjectDesc desc;
        // Children are added after those copied from the template, never matched with them: two
        // inherited and one listed make three. A child that fails is left out and its siblings are
        // still read.
        if (describe((*it)[i], child, nullptr, desc)) out.children.push_back(std::move(desc));
      }
    } else {
      applyKey(it.key(), *it, origin, out);
    }
  }

  // Counted afresh because the copied sizes don't include children added here. A leaf has size 1
  // and height 1; a root with a leaf and a child that holds one leaf has size 4 and height 3.
  out.treeSize = 1;
  out.height = 1;
  for (const ObjectDesc& c : out.children) {
    out.treeSize += c.treeSize;
    out.height = std::max(out.height, c.height + 1);
  }
  return true;
}

// A value of the wrong type is reported and leaves the earlier one, from the template or the
// default, in place.
void Describer::applyKey(const std::string& key, const json& v, const Origin& origin, ObjectDesc& out) {
  if (key == "tag") {
    if (v.is_string()) out.tag = v.get<std::string>();
    else error(origin, key, "expected a string, got " + describeJson(v));
  } else if (key == "active") {
    if (v.is_boolean()) out.active = v.get<bool>();
    else error(origin, key, "expected true or false, got " + describeJson(v));
  } else if (key == "layer") {
    // The range is tested on the wide integer before narrowing, so 4294967297 is refused instead
    // of being cut down to 1.
    if (v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() <= 31)
      out.layer = v.get<int>();
    else
      error(origin, key, "expected a layer number from 0 to 31, got " + describeJson(v));
  } else if (key == "position" || key == "rotation" || key == "scale") {
    Vector3& target = key == "position" ? out.position : key == "rotation" ? out.rotation : out.scale;
    ValueContext none;
    // A bad vector is caught here, so the object's other keys are still read.
    try {
      ValueTraits<Vector3>::fromJson(v, target, none);
    } catch (const ValueError& e) {
      error(origin, key, e.what());
    }
  } else {
    error(origin, key, "unknown key" + didYouMean(key, kObjectKeys));
  }
}

void Describer::mergeComponents(const json& list, const Origin& origin, size_t inherited, ObjectDesc& out) {
  if (!list.is_array()) {
    error(origin, "components", "expected a list of components, got " + describeJson(list));
    return;
  }
  std::map<const TypeInfo*, size_t> seen;
  for (size_t i = 0; i < list.size(); ++i) {
    const json& cj = list[i];
    std::string at = "components[" + std::to_string(i) + "]";
    if (!cj.is_object()) {
      error(origin, at, "expected a component {\"type\": \"Name\", ...}, got " + describeJson(cj));
      continue;
    }
    auto type = cj.find("type");
    if (type == cj.end() || !type->is_string()) {
      error(origin, at + ".type", type == cj.end() ? "missing; name the component's type"
                                                   : "expected a type name, got " + describeJson(*type));
      continue;
    }
    const std::string& typeName = type->get_ref<const std::string&>();
    const TypeInfo* info = registry().find(typeName);
    if (!info) {
      error(origin, at + ".type", "unknown component type " + quotedName(typeName) + didYouMean(typeName, typeNames()));
      continue;
    }
    // The k-th component of a type here overrides the template's k-th of that type.
    size_t k = seen[info]++;
    ComponentDesc* target = nullptr;
    // Only the first `inherited` entries are searched, so components added by this list are never
    // taken for the template's. If the template has Light, Camera, Light, the list's second Light
    // has k = 1: the first match moves n to 1 and the third entry is chosen. A third Light finds
    // none and is appended.
    for (size_t c = 0, n = 0; c < inherited && !target; ++c)
      if (out.components[c].info == info && n++ == k) target = &out.components[c];
    if (!target) {
      out.components.emplace_back();
      target = &out.components.back();
      target->info = info;
    }
    // The component now points to this object, while inherited fields that aren't overridden keep
    // the origin where they were written.
    target->origin = origin;
    for (auto it = cj.begin(); it != cj.end(); ++it) {
      if (it.key() == "type") continue;
      std::string field = info->name + "." + it.key();
      if (it.key() == "enabled") {
        if (it->is_boolean()) target->enabled = it->get<bool>();
        else error(origin, field, "expected true or false, got " + describeJson(*it));
        continue;
      }
      const FieldInfo* f = info->field(it.key());
      if (!f) {
        error(origin, field, "unknown field" + didYouMean(it.key(), fieldNames(*info)));
        continue;
      }
      // An override replaces the inherited entry where it stands, so a field appears once per
      // component and keeps its place in the order. The value is not checked against the field's
      // type here.
      auto same = std::find_if(target->fields.begin(), target->fields.end(),
                               [&](const FieldDesc& d) { return d.info == f; });
      if (same != target->fields.end()) *same = {f, &*it, origin};
      else target->fields.push_back({f, &*it, origin});
    }
  }
}

}  // namespace platform::scene
