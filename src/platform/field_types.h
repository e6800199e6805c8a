// What a header needs to declare a component's registered fields without the registry (and the
// JSON library behind it): enum names, template references and the record builder's name.
#pragma once

#include "platform/object.h"

namespace platform {

// Enum names, by value from 0. Specialise with PHALANX_ENUM_NAMES at global scope.
template <class E>
struct EnumNames;

#define PHALANX_ENUM_NAMES(E, ...)                                     \
  namespace platform {                                                 \
  template <>                                                          \
  struct EnumNames<E> {                                                \
    static constexpr const char* names[] = {__VA_ARGS__};              \
    static constexpr int count = sizeof(names) / sizeof(names[0]);     \
  };                                                                   \
  }

// A field that names a template object (`{"template": "Name"}`), or any object to copy.
struct TemplateRef : Ref<GameObject> {
  using Ref<GameObject>::Ref;
  TemplateRef(const Ref<GameObject>& r) : Ref<GameObject>(r) {}
};

// Lists a record's fields (registry.h); a record type declares
// `static void describe(RecordBuilder<Record>&)` and defines it where its module registers types.
template <class R>
class RecordBuilder;

}  // namespace platform
