// What the renderer shows of particle effects: each effect's emitted count is watched, and every
// newly emitted particle gets a short flight here, shaped by the effect's preset. The particles
// are the renderer's own (their randomness never touches the game's generator).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/assets.h"
#include "platform/effects.h"
#include "platform/gl/mat4.h"

namespace platform::gl {

struct Particle {
  Vector3 position, velocity;
  float age = 0, life = 1, size = 0.2f, gravity = 0, drag = 0, grow = 0, spin = 0;
  Color color;
};

class ParticleField {
 public:
  static constexpr size_t kMaxParticles = 6000;
  static constexpr int kMaxSpawnPerFrame = 400;

  // Spawns what `effect` emitted since it was last seen, all it counts when seen for the first
  // time; call it for every effect of the scene, inactive ones included (a dying soldier's burst
  // starts as it leaves play), at least in every frame in which one emitted or joined.
  void watch(const ParticleEffect& effect);
  // Moves and ages everything by dt seconds, dropping the dead.
  void step(float dt);
  const std::vector<Particle>& particles() const { return particles_; }
  // How far the view shakes now (units): the strongest shake an effect asked for, dying away.
  float shake() const { return shake_; }
  // Instance pose of a particle (a small tumbling cube).
  static Mat4 pose(const Particle& p);

 private:
  void spawn(const ParticleEffect& effect, const Vector3& at);
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  // What an effect had emitted when last watched, kept in its object slot (a hash map looked up
  // per effect per frame cost more than the rest of the watch); a slot's entry stands for the
  // effect of its generation, so one that takes the slot of a destroyed one starts afresh.
  struct Seen {
    uint32_t generation = 0;  // no live object has generation 0
    long long emitted = 0;
  };
  std::vector<Particle> particles_;
  std::vector<Seen> seen_;
  std::minstd_rand rng_{12345};
  float shake_ = 0;
};

}  // namespace platform::gl
