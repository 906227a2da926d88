// One pointer-expiry broadcast in a world of 2,000 entities of which three
// hold the expiring one: through the listener index (the broadcast), and the
// live read of every entity that the index replaces.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "sim/lifecycle/expiry_listeners.h"
#include "sim/lifecycle/pointer_expiry.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/world/simulation.h"

namespace {

using sim::world::Simulation;
namespace lifecycle = sim::world::lifecycle;

constexpr std::uint64_t kObjects = 2'000;
constexpr std::uint64_t kTarget = 1'000;

void fill(Simulation& world) {
  for (std::uint64_t id = 1; id <= kObjects; ++id) {
    sim::game_entity::GameEntity e;
    e.stable_id = id;
    // Everyone targets its neighbour; three hold the target.
    e.attack_target.target = sim::combat::attack_target::EntityTarget{id % kObjects + 1};
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  }
  for (const std::uint64_t holder : {7u, 450u, 1'900u}) {
    world.substrate.store.get_mut(holder)->pending_entry.id = kTarget;
  }
}

// The target stays in the world (removing false); each broadcast after the
// first finds the holders already cleared, so it measures the search.
void BroadcastThroughIndex(benchmark::State& state) {
  Simulation world;
  fill(world);
  lifecycle::UninitContext context;
  for (auto _ : state) {
    lifecycle::broadcast_pointer_expired(world, kTarget, false, context);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BroadcastThroughIndex)->Unit(benchmark::kMicrosecond);

void LiveReadOfEveryEntity(benchmark::State& state) {
  Simulation world;
  fill(world);
  for (auto _ : state) benchmark::DoNotOptimize(lifecycle::ExpiryListeners::asked_of_every(world, kTarget));
}
BENCHMARK(LiveReadOfEveryEntity)->Unit(benchmark::kMicrosecond);

}  // namespace
