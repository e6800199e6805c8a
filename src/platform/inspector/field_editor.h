// The inspector's rows for one object and one component: each registered field as the registry
// reads it now, with a widget to change numbers, booleans, enums and vectors in place. A value
// the field refuses leaves it as it was and its message in `error`.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/object.h"

namespace platform::inspector {

// The object's active flag and its transform (local position, angles, scale).
void editObject(Engine& engine, GameObject& object, std::string& error);
// The component's enabled flag and every field of its type.
void editComponent(Engine& engine, Component& component, std::string& error);

}  // namespace platform::inspector
