// The state hash of a world holding 2,000 objects of the four categories.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"

namespace {

using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;
using sim::world::Simulation;

// Times repeated hashing of a world that is filled once. Ids 1 to 2000 go into the entity store
// before the timed loop, so the cost of insertion stays out of the result and each iteration
// hashes the same objects.
void BM_StateHash2000Objects(benchmark::State& state) {
  static constexpr EntityCategory kCategories[] = {EntityCategory::Unit, EntityCategory::Infantry,
                                                   EntityCategory::Structure, EntityCategory::Aircraft};
  Simulation world = Simulation::construct({.seed = 1, .map_width = 200, .map_height = 200});
  for (std::uint64_t id = 1; id <= 2000; ++id) {
    // The remainder id % 4 spreads the categories evenly, 500 objects each: id 1 becomes Infantry,
    // id 4 Unit. The pair id % 200, id / 200 differs for every id.
    world.substrate.store.insert_with_hot(
        GameEntity::new_at_frame_from_constructor_word(id, static_cast<std::int32_t>(id), id % 200, id / 200, 0, 0,
                                                       InternedId{1}, 100, InternedId{2}, kCategories[id % 4], 0, 5,
                                                       false, 0, 0),
        sim::entity_store::HotRow{});
  }
  for (auto _ : state) benchmark::DoNotOptimize(world.state_hash());
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_StateHash2000Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
