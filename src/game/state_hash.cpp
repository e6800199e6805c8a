#include "game/state_hash.h"

#include <cstdio>
#include <cstring>

namespace game {

namespace {

struct Fnv {
  uint64_t h = 0xcbf29ce484222325ULL;
  void byte(unsigned char b) { h = (h ^ b) * 0x100000001b3ULL; }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) byte(static_cast<unsigned char>(v >> (8 * i)));
  }
  void f(float x) {
    uint32_t bits = 0;
    std::memcpy(&bits, &x, 4);
    u32(bits);
  }
};

void walk(Fnv& h, const platform::GameObject& go) {
  for (char c : go.name()) h.byte(static_cast<unsigned char>(c));
  h.u32((go.activeSelf() ? 1u : 0u) | (go.activeInHierarchy() ? 2u : 0u));
  const platform::Vector3 p = go.transform().position();
  const platform::Quaternion q = go.transform().rotation();
  for (float x : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) h.f(x);
  h.u32(static_cast<uint32_t>(go.transform().children().size()));
  for (const platform::Transform* c : go.transform().children()) walk(h, c->gameObject());
}

}  // namespace

uint64_t stateHash(const platform::Engine& engine) {
  Fnv h;
  for (const platform::GameObject* root : engine.roots()) walk(h, *root);
  return h.h;
}

std::string hashText(uint64_t hash) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
  return buf;
}

}  // namespace game
