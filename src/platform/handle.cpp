#include "platform/handle.h"

namespace platform {

namespace {
// Generations are unique across all tables, so a reference kept from an earlier engine (a test,
// a previous run) can never match an object of a later one.
uint32_t g_nextGeneration = 1;
}

ObjectTable::ObjectTable() : generations_(1, 0), objects_(1, nullptr) {}

ObjectId ObjectTable::add(Object* object) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(generations_.size());
    generations_.push_back(0);
    objects_.push_back(nullptr);
    // The slots may have moved (or, the first time, never been published).
    if (this == &current()) publish(*this);
  }
  objects_[index] = object;
  generations_[index] = g_nextGeneration++;
  return {index, generations_[index]};
}

void ObjectTable::remove(ObjectId id) {
  if (id.index == 0 || id.index >= generations_.size()) return;
  if (generations_[id.index] != id.generation) return;
  objects_[id.index] = nullptr;
  generations_[id.index] = 0;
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
