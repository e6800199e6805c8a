#include "platform/value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/object.h"

namespace platform {

std::string formatFloat(float f) {
  if (std::isnan(f)) return "null";
  if (std::isinf(f)) return f > 0 ? "1e999" : "-1e999";
  // Whole numbers below 100000 (most of a state's floats: zeros, counts, sizes) print as their
  // digits, which are never longer than %g's exponent form.
  if (std::fabs(f) < 1e5f && std::trunc(f) == f) return std::signbit(f) && f == 0 ? "-0" : std::to_string(static_cast<int>(f));
  char buf[48];
  auto readsBack = [&](int precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(f));
    return std::strtof(buf, nullptr) == f;
  };
  // A text shorter than 6 digits that reads back as a normal float lies within 6e-8 of it
  // (relatively), inside half a unit of the 6th digit, so the 6-digit text is the same number
  // and reads back too: one try tells whether the shortest has 1 ... 6 digits or 7 ... 9 (a state
  // hash formats thousands of floats).
  int precision = std::isnormal(f) && !readsBack(6) ? 7 : 1;
  while (precision < 9 && !readsBack(precision)) ++precision;
  if (precision == 9) readsBack(9);
  std::string s = buf;
  // %g picks exponents for short mantissas ("1e+01" for 10); plain digits win when no longer.
  if (size_t e = s.find('e'); e != std::string::npos) {
    int exponent = std::atoi(s.c_str() + e + 1);
    if (exponent >= -5 && exponent <= 16) {
      std::snprintf(buf, sizeof buf, "%.*f", std::max(0, precision - 1 - exponent), static_cast<double>(f));
      if (std::strlen(buf) <= s.size() && std::strtof(buf, nullptr) == f) s = buf;
    }
  }
  return s;
}

std::string quoteJson(const std::string& s) {
  // Plain printable ASCII needs no escape; anything else goes through the JSON library.
  if (std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; }))
    return '"' + s + '"';
  return nlohmann::json(s).dump();
}

Value Value::object(Object* target) {
  Value v;
  if (!target) return v;
  v.kind_ = Kind::Object;
  v.object_ = target;
  return v;
}

Value Value::record(std::vector<std::string> names, std::vector<Value> items) {
  Value v = list(std::move(items));
  v.names_ = std::move(names);
  v.names_.resize(v.items_.size());
  return v;
}

const Value* Value::entry(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return &items_[i];
  return nullptr;
}

namespace {
const GameObject* owningObject(const Object* o) {
  if (auto* go = dynamic_cast<const GameObject*>(o)) return go;
  if (auto* t = dynamic_cast<const Transform*>(o)) return &t->gameObject();
  if (auto* c = dynamic_cast<const Component*>(o)) return &c->gameObject();
  return nullptr;
}
}  // namespace

double Value::asNumber() const {
  switch (kind_) {
    case Kind::Bool:
    case Kind::Int:
    case Kind::Enum: return static_cast<double>(i_);
    case Kind::Float: return static_cast<double>(f_);
    case Kind::Double: return d_;
    default: return 0;
  }
}

std::string Value::toText() const {
  switch (kind_) {
    case Kind::Null: return "null";
    case Kind::Bool: return i_ ? "true" : "false";
    case Kind::Int: return std::to_string(i_);
    case Kind::Float: return formatFloat(f_);
    case Kind::Double: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", d_);
      return buf;
    }
    case Kind::String: return quoteJson(s_);
    case Kind::Enum: return s_.empty() ? std::to_string(i_) : quoteJson(s_);
    case Kind::Vec3: {
      // Appended piece by piece: "[" + a temporary inserts at the front of it, which GCC's
      // -Wrestrict misreads as an overlapping copy in optimised builds.
      std::string out = "[";
      out += formatFloat(v_.x);
      out += ',';
      out += formatFloat(v_.y);
      out += ',';
      out += formatFloat(v_.z);
      out += ']';
      return out;
    }
    case Kind::Object: {
      const GameObject* go = owningObject(object_);
      return go ? quoteJson(go->path()) : "null";
    }
    case Kind::List: {
      if (isRecord()) {
        std::string out = "{";
        for (size_t i = 0; i < items_.size(); ++i) {
          if (i) out += ", ";
          out += quoteJson(names_[i]);
          out += ": ";
          out += items_[i].toText();
        }
        return out + "}";
      }
      std::string out = "[";
      for (size_t i = 0; i < items_.size(); ++i) {
        if (i) out += ',';
        out += items_[i].toText();
      }
      return out + "]";
    }
  }
  return "null";
}

bool Value::equals(const nlohmann::json& e) const {
  switch (kind_) {
    case Kind::Null: return e.is_null();
    case Kind::Bool: return e.is_boolean() && e.get<bool>() == (i_ != 0);
    case Kind::Int: return e.is_number() && e.get<double>() == static_cast<double>(i_);
    case Kind::Float: return e.is_number() && static_cast<float>(e.get<double>()) == f_;
    case Kind::Double: return e.is_number() && e.get<double>() == d_;
    case Kind::String: return e.is_string() && e.get<std::string>() == s_;
    case Kind::Enum:
      return (e.is_string() && e.get<std::string>() == s_) || (e.is_number_integer() && e.get<long long>() == i_);
    case Kind::Vec3:
      return e.is_array() && e.size() == 3 && e[0].is_number() && e[1].is_number() && e[2].is_number() &&
             static_cast<float>(e[0].get<double>()) == v_.x && static_cast<float>(e[1].get<double>()) == v_.y &&
             static_cast<float>(e[2].get<double>()) == v_.z;
    case Kind::Object: {
      const GameObject* go = owningObject(object_);
      return e.is_string() && go && (e.get<std::string>() == go->path() || e.get<std::string>() == go->name());
    }
    case Kind::List:
      if (isRecord() && e.is_object()) {
        if (e.size() != items_.size()) return false;
        for (auto it = e.begin(); it != e.end(); ++it) {
          const Value* mine = entry(it.key());
          if (!mine || !mine->equals(it.value())) return false;
        }
        return true;
      }
      if (!e.is_array() || e.size() != items_.size()) return false;
      for (size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].equals(e[i])) return false;
      return true;
  }
  return false;
}

bool Value::near(const nlohmann::json& e, double tol) const {
  switch (kind_) {
    case Kind::Int:
    case Kind::Float:
    case Kind::Double:
      return e.is_number() && std::fabs(asNumber() - e.get<double>()) <= tol;
    case Kind::Vec3:
      return e.is_array() && e.size() == 3 && e[0].is_number() && e[1].is_number() && e[2].is_number() &&
             std::fabs(v_.x - e[0].get<double>()) <= tol && std::fabs(v_.y - e[1].get<double>()) <= tol &&
             std::fabs(v_.z - e[2].get<double>()) <= tol;
    case Kind::List:
      if (!e.is_array() || e.size() != items_.size()) return false;
      for (size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].near(e[i], tol)) return false;
      return true;
    default: return equals(e);
  }
}

}  // namespace platform
