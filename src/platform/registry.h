// One table per component type of its fields and its operations by name. The scene loader fills
// fields from it, delayed calls and interface buttons call operations from it, the scenario
// runner reads, writes and calls through it. Types are registered by explicit registration
// functions (registerPlatformTypes() and one per game module), never by static initialisers.
//
//   registry().add<CrowdPositioner>("CrowdPositioner")
//       .field("gapSize", &CrowdPositioner::gapSize)
//       .op("AddArmy", &CrowdPositioner::AddArmy)
//       .check([](const CrowdPositioner& c, Problems& p) {
//         if (c.maxPositions > 127) p.add("maxPositions", "must be at most 127");
//       });
#pragma once

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/assets.h"
#include "platform/field_types.h"
#include "platform/json_input.h"
#include "platform/object.h"
#include "platform/value.h"

namespace platform {

class Engine;

// A value that does not fit its field; the loader adds the file, object and field to it.
class ValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How text values that name things are resolved while a field is written.
struct ValueContext {
  Engine* engine = nullptr;
  const GameObject* holder = nullptr;  // object holding the field, for "./" and "../" paths
  // Object named by a path; nullptr when none. Defaults to Engine::find semantics.
  std::function<GameObject*(const std::string& path, const GameObject* holder)> resolvePath;
  // Template by name; nullptr when none.
  std::function<GameObject*(const std::string& name)> resolveTemplate;

  GameObject* objectAt(const std::string& path) const;
  GameObject* templateNamed(const std::string& name) const;
};

// Source object -> its copy, for remapping references inside a copied template. Filled while the
// copy is made and sorted once before the first look-up: a copy holds a few dozen entries (a
// soldier's objects, transforms and components), which a sorted list finds faster than a hashed
// one is built.
class RemapTable {
 public:
  void add(const Object* source, Object* copy) { entries_.emplace_back(source, copy); }
  // Call after the last add, before the first find.
  void seal();
  // The copy of `source`, or nullptr when it was not copied.
  Object* find(const Object* source) const;

 private:
  std::vector<std::pair<const Object*, Object*>> entries_;
};

std::string describeJson(const nlohmann::json& j);

template <class T, class Enable = void>
struct ValueTraits;

template <>
struct ValueTraits<bool> {
  static Value toValue(bool b) { return Value::boolean(b); }
  static void fromJson(const nlohmann::json& j, bool& out, ValueContext&) {
    if (!j.is_boolean()) throw ValueError("expected true or false, got " + describeJson(j));
    out = j.get<bool>();
  }
};

template <class I>
struct ValueTraits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static Value toValue(I i) { return Value::integer(static_cast<long long>(i)); }
  static void fromJson(const nlohmann::json& j, I& out, ValueContext&) {
    // Range-checked: a level value that does not fit must not wrap into a different number.
    long long v = 0;
    if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX)) {
      throw ValueError("number out of range: " + describeJson(j));
    } else if (j.is_number_integer()) {
      v = j.get<long long>();
    } else if (j.is_number_float()) {
      double d = j.get<double>();
      if (!(d >= -9.2e18 && d <= 9.2e18) || d != std::trunc(d))
        throw ValueError("expected a whole number, got " + describeJson(j));
      v = static_cast<long long>(d);
    } else {
      throw ValueError("expected a whole number, got " + describeJson(j));
    }
    bool fits;
    if constexpr (std::is_signed_v<I>)
      fits = v >= static_cast<long long>(std::numeric_limits<I>::min()) &&
             v <= static_cast<long long>(std::numeric_limits<I>::max());
    else
      fits = v >= 0 && static_cast<unsigned long long>(v) <= std::numeric_limits<I>::max();
    if (!fits) throw ValueError("number out of range: " + describeJson(j));
    out = static_cast<I>(v);
  }
};

// A JSON number as a 32-bit float; refuses values beyond float range rather than turning them
// into infinity.
float floatFromJson(const nlohmann::json& j);

template <>
struct ValueTraits<float> {
  static Value toValue(float f) { return Value::real(f); }
  static void fromJson(const nlohmann::json& j, float& out, ValueContext&) { out = floatFromJson(j); }
};

template <>
struct ValueTraits<std::string> {
  static Value toValue(const std::string& s) { return Value::string(s); }
  static void fromJson(const nlohmann::json& j, std::string& out, ValueContext&) {
    if (!j.is_string()) throw ValueError("expected a string, got " + describeJson(j));
    out = j.get<std::string>();
  }
};

// Positions, sizes and angles of a level lie within +/- this; beyond it a level cannot be played
// (and float precision is long gone).
constexpr float kMaxCoordinate = 100000.0f;

template <>
struct ValueTraits<Vector3> {
  static Value toValue(const Vector3& v) { return Value::vec3(v); }
  static void fromJson(const nlohmann::json& j, Vector3& out, ValueContext&);
};

// Rotations are written and read as Euler degrees.
template <>
struct ValueTraits<Quaternion> {
  static Value toValue(const Quaternion& q) { return Value::vec3(q.eulerAngles()); }
  static void fromJson(const nlohmann::json& j, Quaternion& out, ValueContext& ctx) {
    Vector3 e;
    ValueTraits<Vector3>::fromJson(j, e, ctx);
    out = Quaternion::euler(e);
  }
};

template <>
struct ValueTraits<Color> {
  static Value toValue(const Color& c) { return Value::string(c.toHex()); }
  static void fromJson(const nlohmann::json& j, Color& out, ValueContext&);
};

template <class E>
struct ValueTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static Value toValue(E e) {
    long long i = static_cast<long long>(e);
    const char* n = (i >= 0 && i < EnumNames<E>::count) ? EnumNames<E>::names[i] : "";
    return Value::enumeration(i, n);
  }
  static void fromJson(const nlohmann::json& j, E& out, ValueContext&) {
    if (j.is_string()) {
      for (int i = 0; i < EnumNames<E>::count; ++i)
        if (j.get<std::string>() == EnumNames<E>::names[i]) { out = static_cast<E>(i); return; }
      throw ValueError("unknown value " + describeJson(j) + "; expected one of " + choices());
    }
    if (j.is_number_integer()) {
      long long i = j.get<long long>();
      if (i >= 0 && i < EnumNames<E>::count) { out = static_cast<E>(i); return; }
    }
    throw ValueError("expected one of " + choices() + ", got " + describeJson(j));
  }
  static std::string choices() {
    std::string s;
    for (int i = 0; i < EnumNames<E>::count; ++i) s += (i ? ", " : "") + std::string(EnumNames<E>::names[i]);
    return s;
  }
};

namespace detail {
Object* remapped(const Object* source, const RemapTable& table);
GameObject* refTarget(const nlohmann::json& j, ValueContext& ctx);
std::string pathOfObject(const Object* o);
template <class T>
Object* asObject(T* p) {
  if (!p) return nullptr;
  if constexpr (std::is_base_of_v<Object, T>) return const_cast<std::remove_const_t<T>*>(p);
  else return dynamic_cast<Object*>(p);
}
}  // namespace detail

template <class T>
struct ValueTraits<Ref<T>> {
  static Value toValue(const Ref<T>& r) { return Value::object(detail::asObject(r.get())); }
  static void fromJson(const nlohmann::json& j, Ref<T>& out, ValueContext& ctx) {
    GameObject* go = detail::refTarget(j, ctx);
    if (!go) { out = nullptr; return; }
    if constexpr (std::is_same_v<T, GameObject>) {
      out = go;
    } else if constexpr (std::is_same_v<T, Transform>) {
      out = &go->transform();
    } else {
      T* c = go->getComponent<T>();
      if (!c) throw ValueError("object '" + go->path() + "' has no component of the type this field needs");
      out = c;
    }
  }
  static void remap(Ref<T>& r, const RemapTable& table) {
    if (Object* o = detail::remapped(detail::asObject(r.get()), table)) {
      if constexpr (std::is_base_of_v<Object, T>) r = static_cast<T*>(o);
      else r = dynamic_cast<T*>(o);
    }
  }
};

template <>
struct ValueTraits<TemplateRef> {
  static Value toValue(const TemplateRef& r) { return Value::object(r.get()); }
  static void fromJson(const nlohmann::json& j, TemplateRef& out, ValueContext& ctx);
  static void remap(TemplateRef& r, const RemapTable& table) { ValueTraits<Ref<GameObject>>::remap(r, table); }
};

template <>
struct ValueTraits<MaterialRef> {
  static Value toValue(const MaterialRef& m) { return m ? Value::string(m->name) : Value(); }
  static void fromJson(const nlohmann::json& j, MaterialRef& out, ValueContext& ctx);
};

template <>
struct ValueTraits<SpriteRef> {
  static Value toValue(const SpriteRef& s) { return s ? Value::string(s->name) : Value(); }
  static void fromJson(const nlohmann::json& j, SpriteRef& out, ValueContext& ctx);
};

// A value built by the component itself (read-only fields that gather state, such as an
// animator's parameters).
template <>
struct ValueTraits<Value> {
  static Value toValue(const Value& v) { return v; }
};

// Raw pointers appear only as results of operations.
template <class T>
struct ValueTraits<T*> {
  static Value toValue(T* p) { return Value::object(detail::asObject(p)); }
};

template <class T>
struct ValueTraits<std::vector<T>> {
  static Value toValue(const std::vector<T>& v) {
    std::vector<Value> items;
    items.reserve(v.size());
    for (const auto& e : v) items.push_back(ValueTraits<T>::toValue(e));
    return Value::list(std::move(items));
  }
  static void fromJson(const nlohmann::json& j, std::vector<T>& out, ValueContext& ctx) {
    if (!j.is_array()) throw ValueError("expected a list, got " + describeJson(j));
    std::vector<T> result(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        if constexpr (std::is_same_v<T, bool>) {
          bool b;
          ValueTraits<bool>::fromJson(j[i], b, ctx);
          result[i] = b;
        } else {
          ValueTraits<T>::fromJson(j[i], result[i], ctx);
        }
      } catch (const ValueError& e) {
        throw ValueError("entry " + std::to_string(i) + ": " + e.what());
      }
    }
    out = std::move(result);
  }
  static void remap(std::vector<T>& v, const RemapTable& table) {
    if constexpr (requires(T& t) { ValueTraits<T>::remap(t, table); })
      for (auto& e : v) ValueTraits<T>::remap(e, table);
  }
};

template <class T, size_t N>
struct ValueTraits<std::array<T, N>> {
  static Value toValue(const std::array<T, N>& a) {
    std::vector<Value> items;
    for (const auto& e : a) items.push_back(ValueTraits<T>::toValue(e));
    return Value::list(std::move(items));
  }
  static void fromJson(const nlohmann::json& j, std::array<T, N>& out, ValueContext& ctx) {
    if (!j.is_array() || j.size() != N)
      throw ValueError("expected a list of " + std::to_string(N) + ", got " + describeJson(j));
    std::array<T, N> result{};
    for (size_t i = 0; i < N; ++i) ValueTraits<T>::fromJson(j[i], result[i], ctx);
    out = result;
  }
  static void remap(std::array<T, N>& a, const RemapTable& table) {
    if constexpr (requires(T& t) { ValueTraits<T>::remap(t, table); })
      for (auto& e : a) ValueTraits<T>::remap(e, table);
  }
};

// A small callable kept by value inside a registry entry: a member pointer, a plain function or a
// lambda that captures a few plain values. An entry calls it through a plain function made for its
// type, so an entry costs no class of its own, no virtual table and no type name in the program.
class StoredCallable {
 public:
  StoredCallable() = default;
  template <class F>
  explicit StoredCallable(const F& f) {
    static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                  "a registered accessor may capture plain values only");
    static_assert(sizeof(F) <= sizeof(bytes_) && alignof(F) <= alignof(StoredCallable),
                  "a registered accessor captures too much");
    ::new (static_cast<void*>(bytes_)) F(f);
  }
  StoredCallable(const StoredCallable& o) { std::memcpy(bytes_, o.bytes_, sizeof bytes_); }
  StoredCallable& operator=(const StoredCallable& o) {
    std::memcpy(bytes_, o.bytes_, sizeof bytes_);
    return *this;
  }
  template <class F>
  const F& as() const {
    return *std::launder(reinterpret_cast<const F*>(bytes_));
  }

 private:
  alignas(8) unsigned char bytes_[16] = {};
};

// How one field of a holder (a component, or a record inside one) is read, written and, when it
// holds references, pointed at the copies of a copied tree.
template <class H>
class FieldAccess {
 public:
  std::string name;

  Value get(const H& h) const { return get_(h, getter_); }
  // Throws ValueError when the value does not fit (or the field is read-only).
  void set(H& h, const nlohmann::json& j, ValueContext& ctx) const { set_(h, j, ctx, setter_); }
  bool holdsReferences() const { return remap_ != nullptr; }
  void remap(H& h, const RemapTable& table) const {
    if (remap_) remap_(h, table, getter_);
  }

  // The member `member` of the holder's concrete type C.
  template <class C, class M>
  static FieldAccess ofMember(const char* name, M C::*member) {
    FieldAccess f(name, StoredCallable(member), StoredCallable(member));
    f.get_ = [](const H& h, const StoredCallable& s) {
      return ValueTraits<M>::toValue(static_cast<const C&>(h).*s.as<M C::*>());
    };
    f.set_ = [](H& h, const nlohmann::json& j, ValueContext& ctx, const StoredCallable& s) {
      ValueTraits<M>::fromJson(j, static_cast<C&>(h).*s.as<M C::*>(), ctx);
    };
    if constexpr (requires(M& m, const RemapTable& t) { ValueTraits<M>::remap(m, t); }) {
      f.remap_ = [](H& h, const RemapTable& t, const StoredCallable& s) {
        ValueTraits<M>::remap(static_cast<C&>(h).*s.as<M C::*>(), t);
      };
    }
    return f;
  }

  // A value of type M read by `get(const C&)` and written by `set(C&, const M&)`.
  template <class C, class M, class G, class S>
  static FieldAccess ofAccessors(const char* name, G get, S set) {
    FieldAccess f(name, StoredCallable(get), StoredCallable(set));
    f.get_ = &readThrough<C, M, G>;
    f.set_ = [](H& h, const nlohmann::json& j, ValueContext& ctx, const StoredCallable& s) {
      M m{};
      ValueTraits<M>::fromJson(j, m, ctx);
      std::invoke(s.as<S>(), static_cast<C&>(h), m);
    };
    return f;
  }

  // A value of type M read by `get(const C&)` that nothing can write.
  template <class C, class M, class G>
  static FieldAccess ofReader(const char* name, G get) {
    FieldAccess f(name, StoredCallable(get), StoredCallable());
    f.get_ = &readThrough<C, M, G>;
    f.set_ = [](H&, const nlohmann::json&, ValueContext&, const StoredCallable&) { throw ValueError("is read-only"); };
    return f;
  }

 private:
  FieldAccess(const char* n, StoredCallable getter, StoredCallable setter)
      : name(n), getter_(getter), setter_(setter) {}

  template <class C, class M, class G>
  static Value readThrough(const H& h, const StoredCallable& s) {
    return ValueTraits<M>::toValue(static_cast<M>(std::invoke(s.as<G>(), static_cast<const C&>(h))));
  }

  Value (*get_)(const H&, const StoredCallable&) = nullptr;
  void (*set_)(H&, const nlohmann::json&, ValueContext&, const StoredCallable&) = nullptr;
  void (*remap_)(H&, const RemapTable&, const StoredCallable&) = nullptr;  // none: holds no references
  StoredCallable getter_, setter_;
};

// Plain records held by value inside components (a gate's icon record, a soldier's animation
// override sets). A record type declares its fields once, in its module's registration file:
//   void IconImagesAndSprites::describe(platform::RecordBuilder<IconImagesAndSprites>& b) {
//     b.field("iconImage", &IconImagesAndSprites::iconImage).field("axeIcon", ...);
//   }
// and is then written as a JSON object of those fields and read back as a record of them.
template <class R>
class RecordBuilder {
 public:
  using Entry = FieldAccess<R>;
  template <class M>
  RecordBuilder& field(const char* name, M R::*member) {
    entries.push_back(Entry::template ofMember<R>(name, member));
    return *this;
  }
  std::vector<Entry> entries;
};

template <class R>
concept RecordType = requires(RecordBuilder<R>& b) { R::describe(b); };

template <RecordType R>
struct ValueTraits<R> {
  static const RecordBuilder<R>& fields() {
    static const RecordBuilder<R> b = [] {
      RecordBuilder<R> built;
      R::describe(built);
      return built;
    }();
    return b;
  }
  static Value toValue(const R& r) {
    std::vector<std::string> names;
    std::vector<Value> items;
    for (const auto& e : fields().entries) {
      names.push_back(e.name);
      items.push_back(e.get(r));
    }
    return Value::record(std::move(names), std::move(items));
  }
  static void fromJson(const nlohmann::json& j, R& out, ValueContext& ctx) {
    if (!j.is_object()) throw ValueError("expected an object of fields, got " + describeJson(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
      const typename RecordBuilder<R>::Entry* entry = nullptr;
      for (const auto& e : fields().entries)
        if (e.name == it.key()) entry = &e;
      if (!entry) throw ValueError("unknown field " + quotedName(it.key()));
      try {
        entry->set(out, it.value(), ctx);
      } catch (const ValueError& e) {
        throw ValueError(quotedName(it.key()) + ": " + e.what());
      }
    }
  }
  static void remap(R& r, const RemapTable& table) {
    for (const auto& e : fields().entries) e.remap(r, table);
  }
};

// Problems found by a type's checks after a component's fields are set.
class Problems {
 public:
  void add(std::string field, std::string message) { list_.push_back({std::move(field), std::move(message)}); }
  // A count that must lie within lo ... hi; `why` says where the bounds come from.
  void inRange(const std::string& field, long long value, long long lo, long long hi, const std::string& why) {
    if (value < lo || value > hi)
      add(field, "must lie within " + std::to_string(lo) + " ... " + std::to_string(hi) + " (" + why + "), got " +
                     std::to_string(value));
  }
  struct Problem {
    std::string field, message;
  };
  const std::vector<Problem>& list() const { return list_; }

 private:
  std::vector<Problem> list_;
};

struct FieldInfo : FieldAccess<Component> {
  explicit FieldInfo(FieldAccess<Component> access) : FieldAccess<Component>(std::move(access)) {}
  bool required = false;  // the loader refuses a component that does not set it
  bool readOnly = false;  // set always refuses (counts, state)
  std::vector<std::string> enumNames;  // an enum field's names by value, for the inspector's choices
};

struct OpInfo {
  std::string name;
  size_t arity = 0;
  // Runs the operation with JSON arguments (an array); throws ValueError for bad arguments.
  Value call(Component& c, const nlohmann::json& args, ValueContext& ctx) const;

  Value (*call_)(Component&, const nlohmann::json&, ValueContext&, const StoredCallable&) = nullptr;
  StoredCallable fn_;
};

struct StaticFieldInfo {
  std::string name;
  Value get() const { return get_(where_); }

  Value (*get_)(const StoredCallable&) = nullptr;
  StoredCallable where_;
};

// One of a type's checks after a component's fields are set.
struct TypeCheck {
  void operator()(const Component& c, Problems& p) const { run_(c, p, fn_); }

  void (*run_)(const Component&, Problems&, const StoredCallable&) = nullptr;
  StoredCallable fn_;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  size_t serial = 0;  // position in registration order
  std::unique_ptr<Component> (*create)() = nullptr;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  std::vector<StaticFieldInfo> statics;
  std::vector<TypeCheck> checks;

  const FieldInfo* field(const std::string& n) const;
  const OpInfo* op(const std::string& n) const;
  const StaticFieldInfo* staticField(const std::string& n) const;
  // Points references into a copied tree at the copies.
  void remapRefs(Component& c, const RemapTable& table) const;
};

// An enum's names by value, or none for any other type.
template <class M>
std::vector<std::string> enumNamesOf() {
  if constexpr (std::is_enum_v<M> && requires { EnumNames<M>::count; }) {
    return std::vector<std::string>(EnumNames<M>::names, EnumNames<M>::names + EnumNames<M>::count);
  } else {
    return {};
  }
}

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M, class B>
  TypeBuilder& field(const char* name, M B::*member) {
    static_assert(std::is_base_of_v<B, C>, "field of another class");
    FieldInfo& f = info_.fields.emplace_back(FieldAccess<Component>::ofMember<C, M>(name, member));
    f.enumNames = enumNamesOf<M>();
    return *this;
  }

  // A field through accessors, for values a component keeps in another form:
  // `get(const C&)` gives an M, `set(C&, const M&)` takes one.
  template <class M, class G, class S>
  TypeBuilder& property(const char* name, G get, S set) {
    FieldInfo& f = info_.fields.emplace_back(FieldAccess<Component>::ofAccessors<C, M>(name, get, set));
    f.enumNames = enumNamesOf<M>();
    return *this;
  }

  // A value scenarios and the inspector can read but no file or step can write (counts, state).
  template <class M, class G>
  TypeBuilder& readOnly(const char* name, G get) {
    FieldInfo& f = info_.fields.emplace_back(FieldAccess<Component>::ofReader<C, M>(name, get));
    f.readOnly = true;
    return *this;
  }

  // Marks the last added field as one the loader requires.
  TypeBuilder& required() {
    info_.fields.back().required = true;
    return *this;
  }

  template <class R, class B, class... A>
  TypeBuilder& op(const char* name, R (B::*fn)(A...)) {
    return addOp<R, A...>(name, fn);
  }
  template <class R, class B, class... A>
  TypeBuilder& op(const char* name, R (B::*fn)(A...) const) {
    return addOp<R, A...>(name, fn);
  }

  // A class field, readable by scenarios as "Type::name".
  template <class M>
  TypeBuilder& staticField(const char* name, M* ptr, bool resetOnLevelLoad = true);

  // `fn(const C&, Problems&)` adds what is wrong with a loaded component.
  template <class F>
  TypeBuilder& check(F fn) {
    TypeCheck& check = info_.checks.emplace_back();
    check.fn_ = StoredCallable(fn);
    check.run_ = [](const Component& c, Problems& p, const StoredCallable& s) { s.as<F>()(static_cast<const C&>(c), p); };
    return *this;
  }

 private:
  template <class R, class... A, class F>
  TypeBuilder& addOp(const char* name, F fn) {
    OpInfo& op = info_.ops.emplace_back();
    op.name = name;
    op.arity = sizeof...(A);
    op.fn_ = StoredCallable(fn);
    // OpInfo::call has checked that `args` is a list of sizeof...(A).
    op.call_ = [](Component& c, const nlohmann::json& args, ValueContext& ctx, const StoredCallable& s) -> Value {
      return invoke<R, A...>(s.as<F>(), static_cast<C&>(c), args, ctx, std::index_sequence_for<A...>{});
    };
    return *this;
  }

  template <class R, class... A, class F, size_t... I>
  static Value invoke(const F& fn, C& c, const nlohmann::json& args, ValueContext& ctx, std::index_sequence<I...>) {
    std::tuple<std::decay_t<A>...> values;
    (readArg<std::decay_t<A>>(args[I], std::get<I>(values), I, ctx), ...);
    if constexpr (std::is_void_v<R>) {
      std::invoke(fn, c, std::get<I>(values)...);
      return Value();
    } else {
      return ValueTraits<std::decay_t<R>>::toValue(std::invoke(fn, c, std::get<I>(values)...));
    }
  }
  template <class T>
  static void readArg(const nlohmann::json& j, T& out, size_t i, ValueContext& ctx) {
    try {
      ValueTraits<T>::fromJson(j, out, ctx);
    } catch (const ValueError& e) {
      throw ValueError("argument " + std::to_string(i + 1) + ": " + e.what());
    }
  }

  TypeInfo& info_;
};

class TypeRegistry {
 public:
  // Adds a component type (or returns the existing one's builder to extend it).
  template <class C>
  TypeBuilder<C> add(const std::string& name) {
    TypeInfo& info = entry(name, typeid(C));
    info.create = [] { return std::unique_ptr<Component>(std::make_unique<C>()); };
    return TypeBuilder<C>(info);
  }
  const TypeInfo* find(const std::string& name) const;
  const TypeInfo* find(std::type_index type) const;
  std::vector<const TypeInfo*> all() const;

 private:
  TypeInfo& entry(const std::string& name, std::type_index type);
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::unordered_map<std::string, TypeInfo*> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
};

TypeRegistry& registry();

template <class C>
template <class M>
TypeBuilder<C>& TypeBuilder<C>::staticField(const char* name, M* ptr, bool resetOnLevelLoad) {
  StaticFieldInfo& s = info_.statics.emplace_back();
  s.name = name;
  s.where_ = StoredCallable(ptr);
  s.get_ = [](const StoredCallable& where) { return ValueTraits<M>::toValue(*where.as<M*>()); };
  registerStaticField(ptr, resetOnLevelLoad);
  return *this;
}

}  // namespace platform
