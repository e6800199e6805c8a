/*
 * Turns the growing emission counts of effects into short-lived particles and a view shake.
 * watch() spawns the difference since its last call, step() moves, ages and drops what was
 * spawned, and pose() derives a cube's transform from a particle's age without changing it.
 */
#include "platform/gl/particles.h"

#include <algorithm>
#include <cmath>

namespace platform::gl {

namespace {
constexpr float kShakeDecay = 9.0f;  // a shake halves in under a tenth of a second
}  // namespace

void ParticleField::watch(const ParticleEffect& effect) {
  // Watched every frame from the level's start, so an effect met for the first time is new and
  // all it counts was emitted this frame.
  const ObjectId id = effect.objectId();
  if (id.index >= seen_.size()) seen_.resize(id.index + 1);
  Seen& s = seen_[id.index];
  if (s.generation != id.generation) s = Seen{id.generation, 0};
  const long long due = effect.emittedCount() - s.emitted;
  // Stored before the early return and the caps: a count going from 30 to 42 owes 12 once, and
  // particles the caps refuse are not made up later. A count that fell becomes the new base.
  s.emitted = effect.emittedCount();
  if (due <= 0) return;
  // The maximum, not a sum, so simultaneous bursts do not pile up.
  shake_ = std::max(shake_, effect.params.shake);
  const Vector3 at = effect.transform().position();
  const int count = static_cast<int>(std::min<long long>(due, kMaxSpawnPerFrame));
  for (int i = 0; i < count && particles_.size() < kMaxParticles; ++i) spawn(effect, at);
  // One flash for each watch that finds new sparks, however many there are.
  if (effect.preset() == "spark" && particles_.size() < kMaxParticles) {
    Particle flash;
    flash.position = at;
    flash.life = 0.09f;
    flash.size = std::max(0.2f, effect.params.size * 7.0f);
    flash.color = {1, 0.96f, 0.8f, 1};
    particles_.push_back(flash);
  }
}

void ParticleField::spawn(const ParticleEffect& effect, const Vector3& at) {
  const ParticleParams& e = effect.params;
  Particle p;
  p.position = at;
  // Never below 0.05 * 0.6 = 0.03, so pose() can divide by it.
  p.life = std::max(0.05f, e.lifetime) * uniform(0.6f, 1.0f);
  p.size = std::max(0.01f, e.size) * uniform(0.7f, 1.3f);
  p.color = e.color;
  p.gravity = e.gravity * 9.81f;
  p.spin = uniform(-400, 400);
  Vector3 dir{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
  dir = dir.normalized();
  const float speed = e.speed * uniform(0.5f, 1.0f);
  // The preset decides the motion's shape; speed, size, colour and gravity are the effect's.
  const std::string& preset = effect.preset();
  if (preset == "puff") {
    p.velocity = Vector3{dir.x, std::fabs(dir.y) + 0.5f, dir.z} * (speed * 0.5f);
    p.drag = 2.5f;
    p.grow = 1.2f;
  } else if (preset == "splash") {
    p.velocity = Vector3{dir.x, std::fabs(dir.y) * 1.5f + 0.5f, dir.z} * speed;
    p.drag = 0.5f;
  } else if (preset == "sparkles") {
    p.position += Vector3{dir.x, 0, dir.z} * 0.4f;
    p.velocity = Vector3{0, speed * 0.4f, 0};
    p.drag = 1.0f;
    p.grow = -0.8f;
  } else if (preset == "celebration") {
    p.velocity = Vector3{dir.x * 0.6f, std::fabs(dir.y) + 1.0f, dir.z * 0.6f} * speed;
    p.drag = 0.6f;
    const Color palette[] = {{1, 0.3f, 0.3f, 1}, e.color, {0.3f, 0.8f, 1, 1}, {0.5f, 1, 0.4f, 1}};
    // Stopping short of 4 keeps the truncated index within 0 to 3.
    p.color = palette[static_cast<int>(uniform(0, 3.99f))];
  } else {  // "burst", "spark": out in every direction
    p.velocity = dir * speed;
    p.drag = 0.8f;
  }
  particles_.push_back(p);
}

void ParticleField::step(float dt) {
  shake_ = shake_ * std::exp(-kShakeDecay * dt);
  if (shake_ < 0.01f) shake_ = 0;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y -= p.gravity * dt;
    // The floor at 0 keeps a long frame from reversing the motion: drag 2.5 over 0.5 s would give
    // a factor of -0.25.
    p.velocity *= std::max(0.0f, 1.0f - p.drag * dt);
    p.position += p.velocity * dt;
    p.size = std::max(0.0f, p.size + p.grow * p.size * dt);
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.life || p.size <= 0.001f; }),
                   particles_.end());
}

Mat4 ParticleField::pose(const Particle& p) {
  // Shrinks to 0.4 of the size by the end of life; halfway it is 1 - 0.5 * 0.6 = 0.7.
  const float fade = 1.0f - std::clamp(p.age / p.life, 0.0f, 1.0f) * 0.6f;
  const float s = p.size * fade;
  return Mat4::trs(p.position, Quaternion::euler(p.age * p.spin, p.age * p.spin * 0.7f, 0), {s, s, s});
}

}  // namespace platform::gl
