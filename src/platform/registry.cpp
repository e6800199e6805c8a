/*
 * Reads JSON into typed field values and keeps the table of registered component types. The
 * readers check the JSON's form, look up any names through the ValueContext, and throw ValueError
 * when the value does not fit. Registration creates one TypeInfo per C++ type, which the registry
 * owns and hands out as plain pointers. For copied objects, a RemapTable is filled, sealed and
 * then passed by remapRefs to each field, which swaps its references for the copies.
 */
#include "platform/registry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/engine.h"

namespace platform {

namespace {
// Whether a value nests deeper than `limit`, found without recursion.
bool nestsDeeperThan(const nlohmann::json& j, size_t limit) {
  // A stack on the heap stands in for recursion, the root counting as depth 0. With limit 32, 32
  // lists inside one another pass and a 33rd is reported.
  std::vector<std::pair<const nlohmann::json*, size_t>> pending{{&j, 0}};
  while (!pending.empty()) {
    // Copied out, not bound by reference, because pop_back destroys the entry.
    auto [v, depth] = pending.back();
    pending.pop_back();
    if (!v->is_structured()) continue;
    if (depth >= limit) return true;
    for (const auto& item : *v) pending.push_back({&item, depth + 1});
  }
  return false;
}
}  // namespace

std::string describeJson(const nlohmann::json& j) {
  // Printing recurses once per level; a pathological value must not exhaust the stack.
  if (nestsDeeperThan(j, 32)) return j.is_array() ? "a deeply nested list" : "a deeply nested object";
  // Strings built in code need not be UTF-8; they are shown with a replacement character.
  std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // 57 bytes and three dots make 60. If a two-byte character fills bytes 56 and 57, the cut steps
  // back to 56 and the result is 59 bytes.
  if (text.size() > 60) {
    // Cut on a character boundary so the message stays valid UTF-8.
    size_t cut = 57;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text = text.substr(0, cut) + "...";
  }
  return text;
}

GameObject* ValueContext::objectAt(const std::string& path) const {
  // A resolver that is set replaces the engine search entirely: its null is final. Only the
  // resolver is given the holder.
  if (resolvePath) return resolvePath(path, holder);
  return engine ? engine->findIncludingInactive(path) : nullptr;
}

GameObject* ValueContext::templateNamed(const std::string& name) const {
  if (resolveTemplate) return resolveTemplate(name);
  return engine ? engine->findTemplate(name) : nullptr;
}

float floatFromJson(const nlohmann::json& j) {
  if (!j.is_number()) throw ValueError("expected a number, got " + describeJson(j));
  double d = j.get<double>();
  // Written as a negated <= so that NaN is refused too, and tested before the cast, which is
  // undefined for a double beyond float range.
  if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())))
    throw ValueError("number out of range: " + describeJson(j));
  return static_cast<float>(d);
}

void ValueTraits<Vector3>::fromJson(const nlohmann::json& j, Vector3& out, ValueContext&) {
  if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
    throw ValueError("expected a vector [x, y, z], got " + describeJson(j));
  // Compared as doubles: 100000.001 is refused here, though as a float it would round to 100000
  // and pass.
  for (size_t i = 0; i < 3; ++i)
    if (!(std::fabs(j[i].get<double>()) <= static_cast<double>(kMaxCoordinate)))
      throw ValueError("each number must lie within -100000 ... 100000 (the size of a level), got " + describeJson(j));
  out = {floatFromJson(j[0]), floatFromJson(j[1]), floatFromJson(j[2])};
}

void ValueTraits<Color>::fromJson(const nlohmann::json& j, Color& out, ValueContext&) {
  if (j.is_string() && Color::parse(j.get<std::string>(), out)) return;
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) throw ValueError("expected a colour, got " + describeJson(j));
      c[i] = floatFromJson(j[i]);
    }
    out = {c[0], c[1], c[2], c[3]};
    return;
  }
  throw ValueError("expected a colour \"#RRGGBB\" or [r, g, b(, a)], got " + describeJson(j));
}

namespace {
// std::less orders pointers to unrelated objects consistently, which a plain < does not promise.
// The copy plays no part, so find can search with a null one.
bool bySource(const std::pair<const Object*, Object*>& a, const std::pair<const Object*, Object*>& b) {
  return std::less<const Object*>{}(a.first, b.first);
}
}  // namespace

void RemapTable::seal() { std::sort(entries_.begin(), entries_.end(), bySource); }

Object* RemapTable::find(const Object* source) const {
  const std::pair<const Object*, Object*> key{source, nullptr};
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key, bySource);
  return it != entries_.end() && it->first == source ? it->second : nullptr;
}

namespace detail {

// Null also for a source outside the copied tree; Ref's remap then leaves the reference pointing
// where it was.
Object* remapped(const Object* source, const RemapTable& table) { return source ? table.find(source) : nullptr; }

// Returns null only for JSON null; a path that finds nothing throws. The object must hold "ref"
// and no other key.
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
  // Without an engine there is no store, so any name is then reported as unknown, while JSON null
  // still clears the field.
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

// The first match wins. The pointer leads into the fields vector, so adding another field can
// leave it dangling.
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

Value OpInfo::call(Component& c, const nlohmann::json& args, ValueContext& ctx) const {
  // Checked here because call_ indexes args by position without looking at its size. An operation
  // without parameters needs [], not null.
  if (!args.is_array() || args.size() != arity)
    throw ValueError("expected " + std::to_string(arity) + " argument(s), got " + describeJson(args));
  return call_(c, args, ctx, fn_);
}

const StaticFieldInfo* TypeInfo::staticField(const std::string& n) const {
  for (const auto& s : statics)
    if (s.name == n) return &s;
  return nullptr;
}

void TypeInfo::remapRefs(Component& c, const RemapTable& table) const {
  for (const auto& f : fields) f.remap(c, table);
}

TypeInfo& TypeRegistry::entry(const std::string& name, std::type_index type) {
  // A type registered again keeps its first name and serial; the new name is not added to byName_.
  if (auto it = byType_.find(type); it != byType_.end()) return *it->second;
  if (types_.size() >= kMaxComponentTypes) {
    std::fprintf(stderr, "phalanx: more than %zu component types registered (raise kMaxComponentTypes)\n",
                 kMaxComponentTypes);
    std::abort();
  }
  // Each TypeInfo has its own allocation, so the pointers in both maps and in builders stay valid
  // as types_ grows.
  types_.push_back(std::make_unique<TypeInfo>());
  TypeInfo& info = *types_.back();
  info.name = name;
  info.type = type;
  info.serial = types_.size() - 1;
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

size_t typeSerialOf(const TypeInfo& type) { return type.serial; }

// Returns a reference, so an unknown type ends the program; use registry().find where a missing
// type is acceptable.
const TypeInfo& typeInfoOf(std::type_index type) {
  if (const TypeInfo* t = registry().find(type)) return *t;
  std::fprintf(stderr, "phalanx: component class %s was never registered (missing call to a registration function)\n",
               type.name());
  std::abort();
}

}  // namespace platform
