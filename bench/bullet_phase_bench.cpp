// The bullets phase of one frame on the world: 1,000 shells in flight over
// open ground toward one far target, straight shots with proximity fuses,
// ballistic shells and homing missiles in equal shares. The serial road
// visits each shell in turn (its visit head, its world view and the flight
// step on the stored record); the planned road computes every shell's plan
// on the worker pool (with 0 and 3 helpers on a pool of 3 workers) and
// writes them in list order.

#include <bit>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "rules/ruleset/rule_set.h"
#include "sim/parallel/worker_pool.h"
#include "sim/projectile/bullet_plans.h"
#include "sim/projectile/flight.h"
#include "sim/projectile/world_flight.h"
#include "sim/world/simulation.h"

namespace {

using namespace sim::projectile;
using sim::world::Simulation;
using util::native_x87::NativeF64Bits;

// Both benchmarks fly the same volley: volley_world fills a world before the loop, and a copy of
// its projectile store is put back before each iteration while the clock is paused. The serial
// loop takes one shell at a time from its visit head to its flight result, while the planned loop
// plans the whole list, applies it by index and then clears the phase. Both find the shells by the
// ids from shell_ids, which must match those used at spawning.
constexpr std::uint64_t kTarget = 1;
constexpr std::uint64_t kShells = 1000;

NativeF64Bits f64(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }

// Shells stand 40 to a row, one per cell of 256 units, in cells 10 to 49 across and 10 to 34 down.
// Shell 85 gets x = (10 + 5) * 256 = 3840 and y = (10 + 2) * 256 = 3072.
Simulation volley_world() {
  Simulation world = Simulation::construct({.seed = 1, .map_width = 200, .map_height = 200});
  sim::entity_store::GameEntity target;
  target.stable_id = kTarget;
  target.category = sim::entity_store::EntityCategory::Unit;
  target.health.current = 300;
  target.lifecycle.object_alive = true;
  target.lifecycle.in_limbo = false;
  target.position.rx = 190;
  target.position.ry = 190;
  world.substrate.store.insert_with_hot(std::move(target), sim::entity_store::HotRow{});
  for (std::uint64_t i = 0; i < kShells; ++i) {
    ProjectileSpawn spawn;
    spawn.target = EntityTarget{kTarget};
    const auto x = static_cast<std::int32_t>(10 + i % 40) * 256;
    const auto y = static_cast<std::int32_t>(10 + i / 40) * 256;
    spawn.launch_origin = {x, y, 200};
    spawn.launch_target = {190 * 256 + 128, 190 * 256 + 128, 0};
    spawn.speed_leptons_per_frame = 60;
    spawn.ranged_fuse = true;
    spawn.tracks_target = true;
    // Shells with i % 3 == 0 enter neither branch and keep the spawn's default trajectory,
    // velocity and guidance, which gives 334 straight, 333 ballistic and 333 homing shells.
    if (i % 3 == 1) {
      spawn.trajectory = BallisticTrajectory{};
      spawn.velocity = ProjectileVelocity{f64(20.0), f64(20.0), f64(40.0)};
    } else if (i % 3 == 2) {
      spawn.velocity = ProjectileVelocity{f64(10.0), f64(10.0), f64(0.0)};
      spawn.guidance = ProjectileGuidance{8, f64(0.25), 0, 0, false, false, 50, 3, 0, f64(0.0)};
    }
    world.substrate.projectiles.spawn_at(100 + i, 0, spawn, spawn.launch_origin);
  }
  world.session.binary_frame = 10;
  return world;
}

std::vector<std::uint64_t> shell_ids() {
  std::vector<std::uint64_t> ids;
  for (std::uint64_t i = 0; i < kShells; ++i) ids.push_back(100 + i);
  return ids;
}

void BM_BulletPhaseSerial(benchmark::State& state) {
  const rules::ruleset::RuleSet rules;
  Simulation world = volley_world();
  const ProjectileStore start = world.substrate.projectiles;
  const std::vector<std::uint64_t> ids = shell_ids();
  for (auto _ : state) {
    state.PauseTiming();
    // Without this, later iterations would start from shells already advanced or ended. Only the
    // projectile store is put back; the rest of the world carries over.
    world.substrate.projectiles = start;
    state.ResumeTiming();
    std::size_t ended = 0;
    for (const std::uint64_t id : ids) {
      ProjectileStore& store = world.substrate.projectiles;
      const auto head = store.begin_ai_visit(id);
      const FlightWorld flight(world, rules, *store.get(id), nullptr);
      const auto result = advance_after_head(store, *head, flight.inputs());
      ended += result->detonations.size() + result->removals.size();
    }
    benchmark::DoNotOptimize(ended);
  }
  state.SetItemsProcessed(state.iterations() * kShells);
}
BENCHMARK(BM_BulletPhaseSerial)->Unit(benchmark::kMicrosecond);

void BM_BulletPhasePlanned(benchmark::State& state) {
  const rules::ruleset::RuleSet rules;
  // Built on the first call and reused by later ones; release gives up ownership, so the pool
  // lives until the process ends.
  static auto* pool = sim::parallel::WorkerPool::build({.threads = 3}).value().release();
  sim::parallel::PoolOverride use(*pool, static_cast<std::size_t>(state.range(0)));
  Simulation world = volley_world();
  const ProjectileStore start = world.substrate.projectiles;
  const std::vector<std::uint64_t> ids = shell_ids();
  bullet_plans::BulletPhase phase;
  for (auto _ : state) {
    state.PauseTiming();
    world.substrate.projectiles = start;
    state.ResumeTiming();
    phase.plan(world, rules, ids, false);
    std::size_t refused = 0;
    // i is a position in the list given to plan, so ids must keep its order between the two calls.
    for (std::size_t i = 0; i < ids.size(); ++i) refused += phase.apply(world, i) ? 0 : 1;
    phase.clear();
    benchmark::DoNotOptimize(refused);
  }
  state.SetItemsProcessed(state.iterations() * kShells);
}
// Wall time is used because the calling thread's CPU time would leave out the work done by the
// helpers.
BENCHMARK(BM_BulletPhasePlanned)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
