#include "platform/registry.h"

#include <cstdio>
#include <cstdlib>

#include "platform/engine.h"

namespace platform {

std::string describeJson(const nlohmann::json& j) {
  std::string text = j.dump();
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return text;
}

GameObject* ValueContext::objectAt(const std::string& path) const {
  if (resolvePath) return resolvePath(path, holder);
  return engine ? engine->findIncludingInactive(path) : nullptr;
}

GameObject* ValueContext::templateNamed(const std::string& name) const {
  if (resolveTemplate) return resolveTemplate(name);
  return engine ? engine->findTemplate(name) : nullptr;
}

void ValueTraits<Vector3>::fromJson(const nlohmann::json& j, Vector3& out, ValueContext&) {
  if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
    throw ValueError("expected a vector [x, y, z], got " + describeJson(j));
  out = {static_cast<float>(j[0].get<double>()), static_cast<float>(j[1].get<double>()),
         static_cast<float>(j[2].get<double>())};
}

void ValueTraits<Color>::fromJson(const nlohmann::json& j, Color& out, ValueContext&) {
  if (j.is_string() && Color::parse(j.get<std::string>(), out)) return;
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) throw ValueError("expected a colour, got " + describeJson(j));
      c[i] = static_cast<float>(j[i].get<double>());
    }
    out = {c[0], c[1], c[2], c[3]};
    return;
  }
  throw ValueError("expected a colour \"#RRGGBB\" or [r, g, b(, a)], got " + describeJson(j));
}

namespace detail {

Object* remapped(const Object* source, const RemapTable& table) {
  if (!source) return nullptr;
  auto it = table.find(source);
  return it == table.end() ? nullptr : it->second;
}

GameObject* refTarget(const nlohmann::json& j, ValueContext& ctx) {
  if (j.is_null()) return nullptr;
  if (j.is_object() && j.size() == 1 && j.contains("ref") && j["ref"].is_string()) {
    std::string path = j["ref"].get<std::string>();
    GameObject* go = ctx.objectAt(path);
    if (!go) throw ValueError("reference \"" + path + "\" names no object");
    return go;
  }
  throw ValueError("expected a reference {\"ref\": \"path\"} or null, got " + describeJson(j));
}

}  // namespace detail

void ValueTraits<TemplateRef>::fromJson(const nlohmann::json& j, TemplateRef& out, ValueContext& ctx) {
  if (j.is_object() && j.size() == 1 && j.contains("template") && j["template"].is_string()) {
    std::string name = j["template"].get<std::string>();
    GameObject* t = ctx.templateNamed(name);
    if (!t) throw ValueError("no template named \"" + name + "\"");
    out = t;
    return;
  }
  if (j.is_object() && j.contains("ref")) {
    out = detail::refTarget(j, ctx);
    return;
  }
  if (j.is_null()) {
    out = nullptr;
    return;
  }
  throw ValueError("expected a template {\"template\": \"Name\"}, got " + describeJson(j));
}

namespace {
AssetStore* assetsOf(ValueContext& ctx) {
  return ctx.engine ? &ctx.engine->service<AssetStore>() : nullptr;
}
}  // namespace

void ValueTraits<MaterialRef>::fromJson(const nlohmann::json& j, MaterialRef& out, ValueContext& ctx) {
  if (j.is_null()) { out = nullptr; return; }
  if (!j.is_string()) throw ValueError("expected a material name, got " + describeJson(j));
  AssetStore* a = assetsOf(ctx);
  MaterialRef m = a ? a->material(j.get<std::string>()) : nullptr;
  if (!m) throw ValueError("unknown material " + describeJson(j));
  out = m;
}

void ValueTraits<SpriteRef>::fromJson(const nlohmann::json& j, SpriteRef& out, ValueContext& ctx) {
  if (j.is_null()) { out = nullptr; return; }
  if (!j.is_string()) throw ValueError("expected a sprite name, got " + describeJson(j));
  AssetStore* a = assetsOf(ctx);
  SpriteRef s = a ? a->sprite(j.get<std::string>()) : nullptr;
  if (!s) throw ValueError("unknown sprite " + describeJson(j));
  out = s;
}

const FieldInfo* TypeInfo::field(const std::string& n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::op(const std::string& n) const {
  for (const auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

const StaticFieldInfo* TypeInfo::staticField(const std::string& n) const {
  for (const auto& s : statics)
    if (s.name == n) return &s;
  return nullptr;
}

void TypeInfo::remapRefs(Component& c, const RemapTable& table) const {
  for (const auto& f : fields)
    if (f.remap) f.remap(c, table);
}

TypeInfo& TypeRegistry::entry(const std::string& name, std::type_index type) {
  if (auto it = byType_.find(type); it != byType_.end()) return *it->second;
  types_.push_back(std::make_unique<TypeInfo>());
  TypeInfo& info = *types_.back();
  info.name = name;
  info.type = type;
  byName_[name] = &info;
  byType_.emplace(type, &info);
  return info;
}

const TypeInfo* TypeRegistry::find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& t : types_) out.push_back(t.get());
  return out;
}

TypeRegistry& registry() {
  static TypeRegistry r;
  return r;
}

const TypeInfo& typeInfoOf(std::type_index type) {
  if (const TypeInfo* t = registry().find(type)) return *t;
  std::fprintf(stderr, "phalanx: component class %s was never registered (missing call to a registration function)\n",
               type.name());
  std::abort();
}

}  // namespace platform
