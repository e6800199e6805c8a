// A dynamic value: what a registered field reads as, for the scenario runner, the inspector and
// tests. Floats keep their 32-bit identity and print as the shortest text that reads back as the
// same float; references keep the object they point at, so a path can walk on through them.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/math.h"

namespace platform {

class Object;

class Value {
 public:
  enum class Kind { Null, Bool, Int, Float, Double, String, Vec3, Enum, Object, List };

  Value() = default;
  static Value boolean(bool b) { Value v; v.kind_ = Kind::Bool; v.i_ = b; return v; }
  static Value integer(long long i) { Value v; v.kind_ = Kind::Int; v.i_ = i; return v; }
  static Value real(float f) { Value v; v.kind_ = Kind::Float; v.f_ = f; return v; }
  static Value real64(double d) { Value v; v.kind_ = Kind::Double; v.d_ = d; return v; }
  static Value string(std::string s) { Value v; v.kind_ = Kind::String; v.s_ = std::move(s); return v; }
  static Value vec3(const Vector3& p) { Value v; v.kind_ = Kind::Vec3; v.v_ = p; return v; }
  static Value enumeration(long long i, std::string name) {
    Value v; v.kind_ = Kind::Enum; v.i_ = i; v.s_ = std::move(name); return v;
  }
  // A reference; `target` nullptr reads as null.
  static Value object(Object* target);
  static Value list(std::vector<Value> items) { Value v; v.kind_ = Kind::List; v.items_ = std::move(items); return v; }
  // A record: a list whose entries also have names (`names` as long as `items`). Prints and
  // compares as a JSON object of its fields; a path reads an entry by name.
  static Value record(std::vector<std::string> names, std::vector<Value> items);

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool asBool() const { return i_ != 0; }
  long long asInt() const { return i_; }
  float asFloat() const { return f_; }
  double asNumber() const;
  const std::string& asString() const { return s_; }
  const Vector3& asVec3() const { return v_; }
  Object* asObject() const { return object_; }
  const std::vector<Value>& items() const { return items_; }
  // The entry names of a record; empty for a plain list.
  const std::vector<std::string>& names() const { return names_; }
  bool isRecord() const { return kind_ == Kind::List && !names_.empty(); }
  // A record's entry by name; nullptr when it has none of that name.
  const Value* entry(const std::string& name) const;

  // JSON text: floats shortest, vectors as arrays, enums by name, objects by path (or null).
  std::string toText() const;
  // Whether the value equals a JSON value as a level file or scenario writes it.
  bool equals(const nlohmann::json& expected) const;
  // Numeric (or vector, elementwise) closeness.
  bool near(const nlohmann::json& expected, double tol) const;

 private:
  Kind kind_ = Kind::Null;
  long long i_ = 0;
  float f_ = 0;
  double d_ = 0;
  std::string s_;
  Vector3 v_;
  Object* object_ = nullptr;
  std::vector<Value> items_;
  std::vector<std::string> names_;
};

// Shortest decimal text that reads back as the same 32-bit float.
std::string formatFloat(float f);
// JSON text of a string, quoted and escaped.
std::string quoteJson(const std::string& s);

}  // namespace platform
