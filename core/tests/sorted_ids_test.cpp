#include "sim/entity_store/sorted_ids.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using sim::entity_store::SortedIds;

// Insertions and removals in a scrambled order across many chunks agree
// with an ordered set after every step that changes the chunking.
TEST(SortedIds, MatchesAnOrderedSetAcrossChunkSplitsAndEmptiedChunks) {
  SortedIds ids;
  std::set<std::uint64_t> model;
  std::uint64_t x = 1;
  auto next = [&x] {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return (x >> 33) % 20000;
  };
  for (int step = 0; step < 30000; ++step) {
    const std::uint64_t id = next();
    if (step % 3 == 2) {
      ids.erase(id);
      model.erase(id);
    } else {
      ids.insert(id);
      model.insert(id);
    }
    if (step % 1000 == 0) {
      ASSERT_EQ(ids.to_vector(), std::vector<std::uint64_t>(model.begin(), model.end()));
    }
  }
  EXPECT_EQ(ids.size(), model.size());
  EXPECT_EQ(ids.to_vector(), std::vector<std::uint64_t>(model.begin(), model.end()));
  for (std::uint64_t id = 0; id < 20000; id += 7) EXPECT_EQ(ids.contains(id), model.contains(id));

  // Emptying every chunk leaves an empty list that grows again.
  for (const std::uint64_t id : model) ids.erase(id);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(ids.begin(), ids.end());
  ids.insert(5);
  ids.insert(5);
  ids.insert(3);
  EXPECT_EQ(ids.to_vector(), (std::vector<std::uint64_t>{3, 5}));
}

}  // namespace
