// The physics step on a running army: soldiers (dynamic capsules whose positions game code sets
// every frame, as the formation does) over a track of static boxes with trigger gates. The army
// keeps its density at every size, so the cost should grow with the body count, not its square.
//
//   build/release/bench/physics_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "platform/builtin_types.h"
#include "platform/physics.h"

using namespace platform;

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kTrackLength = 400.0f;
constexpr int kRowWidth = 20;  // soldiers per row of the formation

struct Level {
  Engine engine;
  PhysicsWorld& world = engine.service<PhysicsWorld>();
  std::vector<GameObject*> soldiers;
  float z = 0;  // the army's progress along the track

  Level(int soldierCount, int triggerCount) {
    detail::registerPhysicsTypes();
    // The track: long floor segments, with crates along the sides.
    for (int i = 0; i < 10; ++i) {
      Collider& floor = engine.createObject("Floor").addComponent<Collider>();
      floor.transform().setPosition({0, -0.5f, static_cast<float>(i) * 40.0f + 20.0f});
      floor.size = {16, 1, 40};
    }
    Random& random = engine.random();
    for (int i = 0; i < 200; ++i) {
      Collider& crate = engine.createObject("Crate").addComponent<Collider>();
      float side = i % 2 ? 7.0f : -7.0f;
      crate.transform().setPosition({side + random.range(-0.5f, 0.5f), 1, random.range(0.0f, kTrackLength)});
      crate.transform().setLocalEulerAngles({0, random.range(0.0f, 90.0f), 0});
      crate.size = {1.5f, 2, 1.5f};
    }
    for (int i = 0; i < triggerCount; ++i) {
      Collider& gate = engine.createObject("Gate").addComponent<Collider>();
      const float spacing = kTrackLength / static_cast<float>(triggerCount / 2 + 1);
      gate.transform().setPosition({i % 2 ? 3.0f : -3.0f, 1.5f, static_cast<float>(i / 2 + 1) * spacing});
      gate.size = {5, 3, 0.5f};
      gate.isTrigger = true;
    }
    for (int i = 0; i < soldierCount; ++i) {
      GameObject& s = engine.createObject("Soldier");
      Collider& c = s.addComponent<Collider>();
      c.shape = ColliderShape::capsule;
      c.radius = 0.25f;
      c.height = 1.8f;
      s.addComponent<RigidBody>().constraints = RigidBodyConstraints::freezeRotation;
      soldiers.push_back(&s);
    }
    march(0);
  }

  // What the formation code does each frame: every soldier to its slot, with a wiggle, its
  // velocity cleared.
  void march(long long frame) {
    z = std::fmod(z + 5.0f * kDt, kTrackLength - 100.0f);
    for (size_t i = 0; i < soldiers.size(); ++i) {
      float phase = static_cast<float>(frame) * kDt * 6.2831853f + static_cast<float>(i);
      float x = (static_cast<float>(i % kRowWidth) - kRowWidth / 2) * 0.6f + 0.25f * std::sin(phase);
      float row = static_cast<float>(i / kRowWidth);
      Vector3 p = soldiers[i]->transform().position();
      soldiers[i]->transform().setPosition({x, p.y, z + row * 0.8f + 0.2f * std::cos(phase)});
      soldiers[i]->getComponent<RigidBody>()->velocity = Vector3::zero();
    }
  }
};

void runSteps(benchmark::State& state, int soldiers, int triggers) {
  Level level(soldiers, triggers);
  level.engine.time().frameTime = kDt;
  long long frame = 0;
  for (int i = 0; i < 30; ++i) {  // settle on the floor
    level.march(++frame);
    level.world.physicsStep();
  }
  for (auto _ : state) {
    level.march(++frame);
    auto start = std::chrono::steady_clock::now();
    level.world.physicsStep();
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["bodies"] = soldiers;
  state.counters["colliders"] = level.world.colliderCount();
}

void BM_PhysicsStep_Army1000(benchmark::State& state) { runSteps(state, 1000, 100); }
BENCHMARK(BM_PhysicsStep_Army1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PhysicsStep_Bodies(benchmark::State& state) { runSteps(state, static_cast<int>(state.range(0)), 100); }
BENCHMARK(BM_PhysicsStep_Bodies)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Every soldier's falling test as FlockBase::Fall makes it: does any collider other than the
// soldier's own lie within (fall speed + 2) below it? One raycastAny per soldier per frame.
void BM_GroundRays_Army1000(benchmark::State& state) {
  Level level(1000, 100);
  level.engine.time().frameTime = kDt;
  level.world.physicsStep();
  size_t hits = 0;
  const float fallSpeed = 0;  // a soldier standing on the ground
  for (auto _ : state)
    for (GameObject* s : level.soldiers)
      hits += level.world.raycastAny(s->transform().position(), -s->transform().up(), fallSpeed + 2.0f, s) ? 1u : 0u;
  benchmark::DoNotOptimize(hits);
  state.counters["rays"] = 1000;
}
BENCHMARK(BM_GroundRays_Army1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
