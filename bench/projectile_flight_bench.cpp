// 1,000 projectiles advancing one frame: straight shots with proximity
// fuses, ballistic shells and homing missiles in equal shares, each taking
// its visit head and the flight step. The serial store form beside the
// local form on the worker pool (plans only, applied in index order).

#include <bit>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "sim/parallel/operations.h"
#include "sim/projectile/flight.h"
#include "sim/projectile/terrain_view.h"

namespace {

using namespace sim::projectile;
using util::native_x87::NativeF64Bits;

// Advances the same volley of 1,000 projectiles by one frame in two ways. The serial form takes a
// projectile's visit head and moves it in the store before going on to the next. The pool form
// takes all the heads first, advances copies in parallel while the store is only read, then writes
// the copies back. Both start each iteration from a new copy of the volley and share one set of
// inputs, so they differ only in how the step is carried out.
NativeF64Bits f64(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }

// A world with nothing to hit: the optional probes answer nullopt and the target stays at one
// point, the same one the volley is launched at. It has no fields, so workers can call it at the
// same time without sharing state.
class OpenSky final : public ProjectileCollisionWorld {
 public:
  std::optional<ProjectileCoord> target_coordinate(const ProjectileTarget&, int) const override {
    return ProjectileCoord{60000, 60000, 0};
  }
  std::optional<MotionAdjustment> motion_probe(const Projectile&, const ProjectileCoord&,
                                               const ProjectileCollisionMotion&) const override {
    return std::nullopt;
  }
  CellProbeAnswer cell_probe(const Projectile&, const ProjectileCoord&) const override { return {}; }
  std::optional<ImpactProbeAnswer> impact_probe(const Projectile&, const ProjectileCoord&) const override {
    return std::nullopt;
  }
  bool settle_probe(const Projectile&, const ProjectileCoord&) const override { return false; }
};

// Lays the shots out 40 to a row, 256 apart, under ids 1 to 1000. Index 41 becomes id 42 at (256,
// 256) and, as 41 % 3 is 2, a homing missile.
ProjectileStore volley() {
  ProjectileStore store;
  for (std::uint64_t i = 0; i < 1000; ++i) {
    ProjectileSpawn spawn;
    spawn.target = EntityTarget{1};
    const auto x = static_cast<std::int32_t>(i % 40) * 256;
    const auto y = static_cast<std::int32_t>(i / 40) * 256;
    spawn.launch_origin = {x, y, 200};
    spawn.launch_target = {60000, 60000, 0};
    spawn.speed_leptons_per_frame = 60;
    spawn.ranged_fuse = true;
    spawn.tracks_target = true;
    // Remainder 0 sets nothing more and flies straight on the spawn's defaults; the fuse and
    // tracking flags above apply to all three kinds.
    if (i % 3 == 1) {
      spawn.trajectory = BallisticTrajectory{};
      spawn.velocity = ProjectileVelocity{f64(20.0), f64(20.0), f64(40.0)};
    } else if (i % 3 == 2) {
      spawn.velocity = ProjectileVelocity{f64(10.0), f64(10.0), f64(0.0)};
      spawn.guidance = ProjectileGuidance{8, f64(0.25), 0, 0, false, false, 50, 3, 0, f64(0.0)};
    }
    store.spawn_at(i + 1, 0, spawn, spawn.launch_origin);
  }
  return store;
}

// The result keeps the addresses of both arguments, so they must outlive it; the callers hold them
// as locals declared earlier.
FlightInputs inputs(const ProjectileCollisionWorld& world, const ProjectileTerrain& terrain) {
  FlightInputs in;
  in.frame = 10;
  in.world = &world;
  in.terrain = &terrain;
  in.gravity = 3;
  in.homing_height_limit = 500;
  return in;
}

void BM_ProjectileFlightSerial(benchmark::State& state) {
  const ProjectileStore start = volley();
  const OpenSky world;
  const TerrainView terrain(nullptr);
  const FlightInputs in = inputs(world, terrain);
  for (auto _ : state) {
    state.PauseTiming();
    // Flight changes the store, so each iteration needs the starting volley again; the copy is
    // made with the clock stopped.
    ProjectileStore store = start;
    state.ResumeTiming();
    std::size_t detonations = 0;
    for (std::uint64_t id = 1; id <= 1000; ++id) {
      const auto head = store.begin_ai_visit(id);
      detonations += advance_after_head(store, *head, in)->detonations.size();
    }
    benchmark::DoNotOptimize(detonations);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ProjectileFlightSerial)->Unit(benchmark::kMicrosecond);

void BM_ProjectileFlightLocalOnPool(benchmark::State& state) {
  const ProjectileStore start = volley();
  const OpenSky world;
  const TerrainView terrain(nullptr);
  const FlightInputs in = inputs(world, terrain);
  for (auto _ : state) {
    state.PauseTiming();
    ProjectileStore store = start;
    state.ResumeTiming();
    std::vector<ProjectileVisitHead> heads;
    heads.reserve(1000);
    // Taking a head needs the mutable store, so it is done here on one thread before any worker
    // reads. heads[i] belongs to id i + 1.
    for (std::uint64_t id = 1; id <= 1000; ++id) heads.push_back(*store.begin_ai_visit(id));
    const ProjectileStore& reading = store;
    auto plans = sim::parallel::map_indices(1000, [&](std::size_t i) {
      // Each worker changes only its own copy, so no projectile in the store moves while others
      // are being read.
      Projectile copy = *reading.get(i + 1);
      ProjectileAdvanceResult result = advance_after_head_local(copy, heads[i], in);
      return std::make_pair(std::move(copy), std::move(result));
    });
    // Results come back by index, so plans[i] goes to id i + 1. This write, on the calling thread
    // after the workers are done, is part of the time.
    for (std::size_t i = 0; i < plans.size(); ++i) *store.get_mut(i + 1) = std::move(plans[i].first);
    benchmark::DoNotOptimize(store);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ProjectileFlightLocalOnPool)->Unit(benchmark::kMicrosecond);

}  // namespace
