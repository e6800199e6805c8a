// Safe references between objects. Anything held across frames is a Ref: it names its target by
// slot and generation, and reads as none once the target is destroyed (or its level unloaded).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/object_memory.h"

namespace platform {

class Object;

struct ObjectId {
  uint32_t index = 0;  // slot in the object table; 0 is never used
  uint32_t generation = 0;
  bool operator==(const ObjectId&) const = default;
};

// Owner-agnostic table of live objects. Slots are reused with a new generation.
class ObjectTable {
 public:
  ObjectTable();
  ObjectId add(Object* object);
  void remove(ObjectId id);
  // The live object with this id, or nullptr when it is gone.
  Object* get(ObjectId id) const { return holds(id) ? objects_[id.index] : nullptr; }
  // Whether the object with this id is alive. Every Ref read asks, so it is one compare: a live
  // object's generation is never 0 and never repeats, a free slot's (slot 0's too) is 0.
  bool holds(ObjectId id) const {
    return id.index < generations_.size() && generations_[id.index] == id.generation && id.generation != 0;
  }

  // Grows with every object removed from any table: pointers taken from Refs since it last
  // read the same are still valid.
  static uint64_t removals() { return removals_; }

  // The table Refs resolve against: the current engine's.
  static ObjectTable& current() { return current_ ? *current_ : fallback(); }
  static void setCurrent(ObjectTable* table) {
    current_ = table;
    publish(current());
  }
  // current().holds(id), read through the current table's generations as publish() keeps them:
  // every Ref read asks, and this spares it the look-up of the table and of its vector.
  static bool liveInCurrent(ObjectId id) {
    return id.index < currentSlotCount_ && currentGenerations_[id.index] == id.generation && id.generation != 0;
  }

 private:
  static ObjectTable& fallback();
  static void publish(const ObjectTable& table) {
    currentGenerations_ = table.generations_.data();
    currentSlotCount_ = table.generations_.size();
  }
  inline static ObjectTable* current_ = nullptr;
  inline static const uint32_t* currentGenerations_ = nullptr;  // current()'s, kept by publish()
  inline static size_t currentSlotCount_ = 0;
  inline static uint64_t removals_ = 0;
  // By slot. The generations, which every Ref read tests, sit apart from the objects, so that the
  // slots of a soldier's many objects and components share a cache line or two, not eight.
  std::vector<uint32_t> generations_;
  std::vector<Object*> objects_;
  std::vector<uint32_t> free_;
};

class Object {
 public:
  Object() { id_ = ObjectTable::current().add(this); }
  // A copy is a new object with an identity of its own.
  Object(const Object&) : Object() {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() { ObjectTable::current().remove(id_); }
  ObjectId objectId() const { return id_; }

  // Objects and components are made with new and live in object memory (object_memory.h).
  static void* operator new(std::size_t size) {
    if constexpr (object_memory::kObjectsPooled) return object_memory::allocate(size);
    else return ::operator new(size);
  }
  static void operator delete(void* p, std::size_t size) noexcept {
    if constexpr (object_memory::kObjectsPooled) object_memory::release(p, size);
    else ::operator delete(p, size);
  }
  // A type aligned beyond the pool's granule takes the general heap's aligned form.
  static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
  static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept {
    ::operator delete(p, size, align);
  }

 private:
  ObjectId id_;
};

// A reference that reads as none once its target is gone. T may be any class derived from
// Object or an interface implemented by a component.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(U* p) {
    if (p) {
      ptr_ = p;
      id_ = asObject(p)->objectId();
    }
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(o.get()) {}

  // The target, or nullptr once it has been destroyed. Valid for the current call only.
  T* get() const { return ptr_ && ObjectTable::liveInCurrent(id_) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  ObjectId id() const { return id_; }

 private:
  template <class U>
  static const Object* asObject(U* p) {
    if constexpr (std::is_base_of_v<Object, U>) return p;
    else return dynamic_cast<const Object*>(p);
  }
  T* ptr_ = nullptr;
  ObjectId id_;
};

}  // namespace platform
