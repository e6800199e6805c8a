// Animation override sets as field values: written by name ("bow"), read back as that name.
#pragma once

#include "platform/animation.h"
#include "platform/registry.h"

namespace platform {

template <>
struct ValueTraits<AnimatorOverrideRef> {
  static Value toValue(const AnimatorOverrideRef& o) { return o ? Value::string(o->name) : Value(); }
  static void fromJson(const nlohmann::json& j, AnimatorOverrideRef& out, ValueContext&) {
    if (j.is_null()) { out = nullptr; return; }
    if (!j.is_string()) throw ValueError("expected the name of an animation override set, got " + describeJson(j));
    AnimatorOverrideRef found = findAnimatorOverride(j.get<std::string>());
    if (!found) throw ValueError("unknown animation override set " + describeJson(j));
    out = std::move(found);
  }
};

}  // namespace platform
