/*
 * Checks that the store's parallel queries give the same answers, in the same order, as one plain
 * walk. mixed_store supplies the data, ask runs four queries and plain works out the expected
 * lists; both return an Answers, so one comparison covers the four. The tests run with 1, 2 and 7
 * threads, asking once from the top level and once from inside a running query.
 */
#include <gtest/gtest.h>

#include <optional>

#include "entity_store_test_support.h"
#include "sim/parallel/worker_pool.h"

namespace {

using namespace store_test;
namespace parallel = sim::parallel;
using Ids = std::vector<std::uint64_t>;

// A store with vacant slots and mixed owners and categories, large enough
// for the filtered queries to take the pool (and the owner query above its
// threshold).
EntityStore mixed_store(std::uint64_t count) {
  EntityStore store;
  const EntityCategory kinds[] = {EntityCategory::Unit, EntityCategory::Infantry, EntityCategory::Structure,
                                  EntityCategory::Aircraft};
  // The loop number is tripled to make the id, which leaves gaps between ids. Number 7 becomes id
  // 21 with owner 2 and the category kinds[3], Aircraft.
  for (std::uint64_t id = 1; id <= count; ++id)
    insert(store, id * 3, static_cast<std::uint32_t>(id % 5), kinds[id % 4]);
  // Fewer than a quarter vacant: the slots stay.
  for (std::uint64_t id = 3; id <= count * 3; id += 33) store.remove(id);
  return store;
}

// Equality compares the vectors element by element, so a right set of results in the wrong order
// fails too.
struct Answers {
  std::vector<std::uint64_t> mapped;
  std::vector<std::uint64_t> filtered;
  Ids selected;
  std::vector<std::uint64_t> owned;
  friend bool operator==(const Answers&, const Answers&) = default;
};

Answers ask(const EntityStore& store) {
  Answers a;
  a.mapped = store.par_map([](std::uint64_t id, const GameEntity& e) { return id * 10 + e.owner.value; });
  // Returning nullopt drops the entity from the result, here the structures.
  a.filtered = store.par_filter_map([](std::uint64_t id, const GameEntity& e) -> std::optional<std::uint64_t> {
    if (e.category == EntityCategory::Structure) return std::nullopt;
    return id + 1;
  });
  a.selected = store.par_select([](std::uint64_t id, const GameEntity&) { return id % 7 == 0; });
  a.owned = store.par_filter_map_of_owners([](InternedId owner) { return owner.value == 1 || owner.value == 3; },
                                           [](std::uint64_t id, const GameEntity&) -> std::optional<std::uint64_t> {
                                             if (id % 2 == 0) return std::nullopt;
                                             return id;
                                           });
  return a;
}

// What one plain pass in slot order answers.
Answers plain(const EntityStore& store) {
  // Repeats the conditions of ask by hand, so a change to a query there needs the same change
  // here.
  Answers a;
  for (const auto item : store.stored()) {
    const GameEntity& e = item.entity;
    a.mapped.push_back(item.id * 10 + e.owner.value);
    if (e.category != EntityCategory::Structure) a.filtered.push_back(item.id + 1);
    if (item.id % 7 == 0) a.selected.push_back(item.id);
    if ((e.owner.value == 1 || e.owner.value == 3) && item.id % 2 == 1) a.owned.push_back(item.id);
  }
  return a;
}

class EntityStoreParallel : public testing::TestWithParam<std::size_t> {};

TEST_P(EntityStoreParallel, QueriesEqualAPlainPass) {
  auto pool = parallel::WorkerPool::build({GetParam(), 0, true});
  ASSERT_TRUE(pool);
  // Declared after the pool, so it is destroyed first and does not outlive the pool it refers to.
  parallel::PoolOverride use(**pool, GetParam(), parallel::Dispatch::Always);
  // Count 0 covers the empty store. The largest count must also reach the owner query's threshold,
  // which is measured in slots, vacant ones included.
  for (const std::uint64_t count : {0, 100, 255, 256, 5000}) {
    const EntityStore store = mixed_store(count);
    const Answers expected = plain(store);
    EXPECT_EQ(ask(store), expected) << count;
    if (count == 5000) {
      EXPECT_GT(expected.owned.size(), 0u);
      EXPECT_GE(store.columns().slot_count(), sim::entity_store::kOwnerQueryPoolThreshold);
    }
  }
}

TEST_P(EntityStoreParallel, NestedQueriesAnswerAsTopLevelOnes) {
  auto pool = parallel::WorkerPool::build({GetParam(), 0, true});
  ASSERT_TRUE(pool);
  parallel::PoolOverride use(**pool, GetParam(), parallel::Dispatch::Always);
  const EntityStore store = mixed_store(600);
  const Answers top = ask(store);
  // Asks the full set of queries again from within a query, for ids divisible by 97. Those are
  // 291, 582, 873, 1164 and 1746; 1455 would be one too, but mixed_store removed it.
  const auto nested = store.par_map(
      [&store, &top](std::uint64_t id, const GameEntity&) { return id % 97 == 0 ? ask(store) == top : true; });
  for (const bool same : nested) EXPECT_TRUE(same);
}

INSTANTIATE_TEST_SUITE_P(Workers, EntityStoreParallel, testing::Values(1, 2, 7),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return "Threads" + std::to_string(info.param);
                         });

}  // namespace
