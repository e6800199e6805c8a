#include "platform/handle.h"

namespace platform {

namespace {
// Generations are unique across all tables, so a reference kept from an earlier engine (a test,
// a previous run) can never match an object of a later one.
uint32_t g_nextGeneration = 1;
}

ObjectTable::ObjectTable() { slots_.emplace_back(); }

ObjectId ObjectTable::add(Object* object) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
    // The slots may have moved (or, the first time, never been published).
    if (this == &current()) publish(*this);
  }
  slots_[index].object = object;
  slots_[index].generation = g_nextGeneration++;
  return {index, slots_[index].generation};
}

void ObjectTable::remove(ObjectId id) {
  if (id.index == 0 || id.index >= slots_.size()) return;
  Slot& s = slots_[id.index];
  if (s.generation != id.generation) return;
  s.object = nullptr;
  s.generation = 0;
  free_.push_back(id.index);
  ++removals_;
}

ObjectTable& ObjectTable::fallback() {
  // Objects made outside any engine (plain unit tests of a value type) still get ids.
  // Its slots are published at its first growth, before it holds any object.
  static ObjectTable table;
  return table;
}

}  // namespace platform
