// The entity store's hot paths: inserting and removing 100,000 entities,
// 1,000,000 lookups by id, and walks over 10,000 entities (all, and one
// category). Items per second give the cost of one item.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "sim/entity_store/entity_store.h"

namespace {

using sim::entity_store::EntityCategory;
using sim::entity_store::EntityStore;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;

// The benchmarks fill their stores with ids from 1 to count, and the id alone fixes an entity's
// owner (id % 8) and its category (id % 4, an index into this table). The insert and remove runs
// build a new store in each iteration, so its construction and destruction are timed too. The
// lookup and the two walks fill one store before the loop and only read it there.
constexpr EntityCategory kKinds[] = {EntityCategory::Unit, EntityCategory::Infantry, EntityCategory::Structure,
                                     EntityCategory::Aircraft};

GameEntity make(std::uint64_t id) {
  GameEntity e;
  e.stable_id = id;
  e.owner.value = static_cast<std::uint32_t>(id % 8);
  e.category = kKinds[id % 4];
  return e;
}

EntityStore filled(std::uint64_t count) {
  EntityStore store;
  for (std::uint64_t id = 1; id <= count; ++id) store.insert_with_hot(make(id), HotRow{});
  return store;
}

// Growing ids append. Removing oldest first moves the tail of one chunk of
// each sorted id list each time; newest first moves nothing.
template <bool kOldestFirst>
void InsertThenRemove(benchmark::State& state) {
  const auto count = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    EntityStore store;
    for (std::uint64_t id = 1; id <= count; ++id) store.insert_with_hot(make(id), HotRow{});
    // With i = 0 this removes id 1 in the oldest-first run and id count in the newest-first run;
    // either way each id goes once and the store ends empty.
    for (std::uint64_t i = 0; i < count; ++i) benchmark::DoNotOptimize(store.remove(kOldestFirst ? i + 1 : count - i));
    benchmark::DoNotOptimize(store.len());
  }
  // Each entity counts twice, once for its insert and once for its removal.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count * 2));
}
BENCHMARK(InsertThenRemove<true>)->Name("InsertThenRemoveOldestFirst")->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(InsertThenRemove<false>)->Name("InsertThenRemoveNewestFirst")->Arg(100'000)->Unit(benchmark::kMillisecond);

void InsertOnly(benchmark::State& state) {
  const auto count = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    EntityStore store;
    for (std::uint64_t id = 1; id <= count; ++id) store.insert_with_hot(make(id), HotRow{});
    benchmark::DoNotOptimize(store.len());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(InsertOnly)->Arg(100'000)->Unit(benchmark::kMillisecond);

void LookupById(benchmark::State& state) {
  constexpr std::uint64_t kStored = 100'000;
  const auto lookups = static_cast<std::uint64_t>(state.range(0));
  const EntityStore store = filled(kStored);
  for (auto _ : state) {
    std::uint64_t found = 0;
    // A stride that visits the ids out of order, one in eight missing.
    std::uint64_t id = 1;
    for (std::uint64_t i = 0; i < lookups; ++i) {
      // Each id is computed from the one before and lies in 0 to 112,499, while the store holds 1
      // to 100,000; for the rest get returns null. The first step gives 2654435762 % 112500 =
      // 110762, a miss.
      id = (id * 2654435761u + 1) % (kStored + kStored / 8);
      found += store.get(id) != nullptr;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lookups));
}
BENCHMARK(LookupById)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void IterateAll(benchmark::State& state) {
  const auto count = static_cast<std::uint64_t>(state.range(0));
  EntityStore store = filled(count);
  // Ids 1, 11, 21 and so on are removed, 1,000 of the 10,000, so the walk runs over ids with gaps
  // and len() gives 9,000 items per iteration.
  for (std::uint64_t id = 1; id <= count; id += 10) store.remove(id);
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (const auto item : store.stored()) sum += item.id + item.entity.owner.value;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * store.len()));
}
BENCHMARK(IterateAll)->Arg(10'000);

void IterateOneCategory(benchmark::State& state) {
  const auto count = static_cast<std::uint64_t>(state.range(0));
  const EntityStore store = filled(count);
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (const GameEntity& e : store.values_of_category(EntityCategory::Infantry)) sum += e.stable_id;
    benchmark::DoNotOptimize(sum);
  }
  // Items count the 10,000 entities stored; the walk itself yields the 2,500 whose id % 4 is 1.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(IterateOneCategory)->Arg(10'000);

}  // namespace
