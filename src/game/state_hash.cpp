#include "game/state_hash.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "platform/registry.h"
#include "units/flock_base.h"

namespace game {

using platform::GameObject;
using platform::Transform;

namespace {

// FNV-1a, 64 bits: byte order and length fixed, so the value is the same on every platform.
class Fnv64 {
 public:
  void bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
      hash_ ^= p[i];
      hash_ *= 0x100000001b3ULL;
    }
  }
  void u32(uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    bytes(b, 4);
  }
  void f32(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    u32(bits);
  }
  void vec(const platform::Vector3& v) {
    f32(v.x);
    f32(v.y);
    f32(v.z);
  }
  void quat(const platform::Quaternion& q) {
    f32(q.x);
    f32(q.y);
    f32(q.z);
    f32(q.w);
  }
  // Length first, so that "ab","c" and "a","bc" differ.
  void text(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    bytes(s.data(), s.size());
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ULL;
};

std::string floatsText(std::initializer_list<float> values) {
  std::string out = "[";
  for (const float* f = values.begin(); f != values.end(); ++f) {
    if (f != values.begin()) out += ',';
    out += platform::formatFloat(*f);
  }
  return out + ']';
}

// Calls entry(owner, field, text) for each entry of the soldier's state, in order. The entry's
// name is "owner.field" for a component's fields ("FlockBase.life") and the owner alone where
// the field is empty ("pos"), so no name string is made for the hash.
template <class Entry>
void visitSoldierState(const GameObject& soldier, Entry&& entry) {
  const Transform& t = soldier.transform();
  const platform::Vector3 p = t.position();
  const platform::Quaternion q = t.rotation();
  entry("path", "", soldier.path());
  entry("active", "", std::string(soldier.activeSelf() ? "1" : "0") + (soldier.activeInHierarchy() ? "1" : "0"));
  entry("pos", "", floatsText({p.x, p.y, p.z}));
  entry("rot", "", floatsText({q.x, q.y, q.z, q.w}));
  for (const auto& c : soldier.components()) {
    const platform::TypeInfo& type = c->typeInfo();
    entry(type.name, "enabled", c->enabled() ? "1" : "0");
    for (const platform::FieldInfo& f : type.fields) entry(type.name, f.name, f.get(*c).toText());
  }
}

void hashTree(Fnv64& h, const GameObject& go, uint32_t depth) {
  const Transform& t = go.transform();
  h.u32(depth);
  h.text(go.name());
  h.u32((go.activeSelf() ? 1u : 0u) | (go.activeInHierarchy() ? 2u : 0u));
  h.vec(t.localPosition());
  h.quat(t.localRotation());
  h.vec(t.localScale());
  h.vec(t.position());
  h.quat(t.rotation());
  // Hashed as each entry is read, the same bytes as soldierState's entries would give.
  if (isSoldier(go))
    visitSoldierState(go, [&](std::string_view owner, std::string_view field, const std::string& text) {
      h.u32(static_cast<uint32_t>(owner.size() + (field.empty() ? 0 : 1 + field.size())));
      h.bytes(owner.data(), owner.size());
      if (!field.empty()) {
        h.bytes(".", 1);
        h.bytes(field.data(), field.size());
      }
      h.text(text);
    });
  for (const Transform* child : t.children()) hashTree(h, child->gameObject(), depth + 1);
}

}  // namespace

bool isSoldier(const GameObject& object) { return object.getComponent<units::FlockBase>() != nullptr; }

std::vector<StateEntry> soldierState(const GameObject& soldier) {
  std::vector<StateEntry> state;
  visitSoldierState(soldier, [&](std::string_view owner, std::string_view field, const std::string& text) {
    std::string name(owner);
    if (!field.empty()) name.append(".").append(field);
    state.push_back({std::move(name), text});
  });
  return state;
}

uint64_t stateHash(const platform::Engine& engine) {
  Fnv64 h;
  for (const GameObject* root : engine.roots()) hashTree(h, *root, 0);
  return h.value();
}

std::string hashText(uint64_t hash) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
  return buf;
}

}  // namespace game
