// The fire part of one frame: the fire visits of 500 armed tanks, two houses
// of 250 facing each other in pairs a few cells apart, each aimed at its
// opposite. Each visit chooses the weapon, runs the fire checks and, when
// the tank is ready, emits a shot (into a sink that admits every shot) and
// rearms; the others are rearming. Target: below 1 ms per frame on one core.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "armed_tanks.h"

#include "sim/combat/shot_sink.h"
#include "sim/combat/world_fire.h"
#include "sim/world/simulation.h"

namespace {

using sim::world::Simulation;

constexpr int kPairs = 250;

struct CountingSink final : sim::combat::shot_sink::ShotSink {
  std::uint64_t shots = 0;
  std::optional<std::uint64_t> admit(Simulation&, const sim::combat::shot_sink::FiredShot&) override { return ++shots; }
};

using armed_tanks::armed_rules;

void add_tank(Simulation& world, std::uint64_t id, std::uint16_t x, std::uint16_t y, std::uint64_t target,
              std::string_view owner) {
  sim::entity_store::GameEntity e;
  e.stable_id = id;
  e.category = sim::entity_store::EntityCategory::Unit;
  e.owner = world.interner.intern(owner);
  e.type_ref = world.interner.intern("TANK");
  e.health.current = 300;
  e.lifecycle.object_alive = true;
  e.lifecycle.in_limbo = false;
  e.position.rx = x;
  e.position.ry = y;
  e.attack_target.target = sim::combat::attack_target::EntityTarget{target};
  world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
}

void BM_FireVisits500(benchmark::State& state) {
  const auto rules = armed_rules();
  Simulation world = Simulation::construct({.seed = 1, .map_width = 200, .map_height = 200});
  // Pair i: Alpha at (x, y + 4) facing north at Beta at (x, y), facing south.
  for (int i = 0; i < kPairs; ++i) {
    const auto x = static_cast<std::uint16_t>(10 + (i % 50) * 3);
    const auto y = static_cast<std::uint16_t>(10 + (i / 50) * 12);
    const auto alpha = static_cast<std::uint64_t>(1 + 2 * i);
    add_tank(world, alpha, x, static_cast<std::uint16_t>(y + 4), alpha + 1, "Alpha");
    add_tank(world, alpha + 1, x, y, alpha, "Beta");
    world.substrate.store.get_mut(alpha + 1)->body_facing.current = 0x8000;
  }
  CountingSink sink;
  for (auto _ : state) {
    for (std::uint64_t id = 1; id <= 2 * kPairs; ++id) {
      sim::combat::world_fire::commit_fire_visit(world, *rules, id, {sink});
    }
    ++world.session.binary_frame;
  }
  state.counters["shots_per_frame"] =
      benchmark::Counter(static_cast<double>(sink.shots) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FireVisits500)->Unit(benchmark::kMicrosecond);

}  // namespace
