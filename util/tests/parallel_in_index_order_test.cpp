/*
 * Checks that results gathered by several takers are put back into the order of their indices.
 * Each taker's record holds its items back to back, first in one array and then in further blocks,
 * with runs that say which index a stretch started at and how many items it gave. The merge walks
 * the runs of all records by start index and draws each record's items in sequence, so a record's
 * own runs must ascend. The later tests cover appending without moving items and the reuse of
 * spare arrays.
 */
#include "sim/parallel/in_index_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>

namespace {

using sim::parallel::in_index_order;
using sim::parallel::Run;
using sim::parallel::Taken;

// A taker record over one-result-per-index chunks: items are the indices.
Taken<int> chunks_of(std::initializer_list<std::pair<int, int>> runs) {
  Taken<int> taken;
  for (auto [start, count] : runs) {
    for (int i = 0; i < count; ++i) taken.items.push_back(start + i);
    taken.runs.push_back({static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(count)});
  }
  return taken;
}

TEST(InIndexOrder, EmptyInputsGiveAnEmptyResult) {
  EXPECT_TRUE(in_index_order(std::vector<Taken<int>>{}).empty());
  std::vector<Taken<int>> empties(3);
  // A run that produced nothing is legal and must not count as an item.
  empties[1].runs.push_back({5, 0});
  EXPECT_TRUE(in_index_order(std::move(empties)).empty());
}

// With one record holding items there is nothing to merge, so its array is handed over whole. The
// same address and capacity prove that nothing was copied, and the deliberately wrong run shows
// that runs are ignored on this path.
TEST(InIndexOrder, OneRecordWithItemsIsReturnedAsItIs) {
  std::vector<Taken<int>> records(3);
  records[1].items.reserve(100);
  records[1].items = {7, 8, 9};
  // The assignment promises nothing about capacity, so it is reserved again before the address is
  // taken.
  records[1].items.reserve(100);
  records[1].runs = {{900, 1}};  // never consulted
  const int* storage = records[1].items.data();
  const std::size_t capacity = records[1].items.capacity();
  std::vector<int> out = in_index_order(std::move(records));
  EXPECT_EQ(out, (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(out.data(), storage);
  EXPECT_EQ(out.capacity(), capacity);
}

TEST(InIndexOrder, InterleavedChunksComeBackInIndexOrder) {
  std::vector<Taken<int>> records;
  records.push_back(chunks_of({{0, 32}, {64, 32}}));
  records.push_back(chunks_of({{32, 32}, {96, 4}}));
  std::vector<int> expected(100);
  std::iota(expected.begin(), expected.end(), 0);
  // Passing the records by copy leaves them intact for the second merge, which shows that the
  // order of the records themselves does not matter.
  EXPECT_EQ(in_index_order(records), expected);
  std::reverse(records.begin(), records.end());
  EXPECT_EQ(in_index_order(std::move(records)), expected);
}

// A run's count is the number of results, not of indices, so it can be smaller than the chunk it
// came from. Here the starts 0, 32 and 64 alone set the order, which puts a3 behind all of b.
TEST(InIndexOrder, ResultsWithHolesKeepTheirRunOrder) {
  std::vector<Taken<std::string>> records(2);
  records[0].items = {"a0", "a1", "a2", "a3"};
  records[0].runs = {{0, 3}, {64, 1}};
  records[1].items = {"b0", "b1", "b2", "b3", "b4"};
  records[1].runs = {{32, 5}};
  EXPECT_EQ(in_index_order(std::move(records)),
            (std::vector<std::string>{"a0", "a1", "a2", "b0", "b1", "b2", "b3", "b4", "a3"}));

  // The shortest possible runs, switching record after each item.
  std::vector<Taken<std::string>> alternating(2);
  alternating[0].items = {"A0", "A1"};
  alternating[0].runs = {{0, 1}, {2, 1}};
  alternating[1].items = {"B0", "B1"};
  alternating[1].runs = {{1, 1}, {3, 1}};
  EXPECT_EQ(in_index_order(std::move(alternating)), (std::vector<std::string>{"A0", "B0", "A1", "B1"}));
}

TEST(InIndexOrder, AnyShuffleOfClaimsGivesTheSequentialResult) {
  // 1,000 indices in chunks of 32 dealt to four takers in a random order.
  std::mt19937 generator(12345);
  for (int round = 0; round < 20; ++round) {
    // 32 chunks of 32 would cover 1,024 indices, so the last one, starting at 992, is cut to 8
    // items. The fixed seed makes a failing round repeatable.
    std::vector<int> chunk_order(32);
    std::iota(chunk_order.begin(), chunk_order.end(), 0);
    std::shuffle(chunk_order.begin(), chunk_order.end(), generator);
    std::vector<std::vector<int>> per_taker(4);
    for (int chunk : chunk_order) per_taker[generator() % 4].push_back(chunk);
    std::vector<Taken<std::unique_ptr<int>>> records(4);  // move-only items
    for (int t = 0; t < 4; ++t) {
      std::sort(per_taker[t].begin(), per_taker[t].end());  // a taker claims in increasing order
      for (int chunk : per_taker[t]) {
        const int start = chunk * 32;
        const int end = std::min(start + 32, 1000);
        for (int i = start; i < end; ++i) records[t].items.push_back(std::make_unique<int>(i));
        records[t].runs.push_back({static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(end - start)});
      }
    }
    // The merge may not assume that the record holding index 0 comes first.
    std::shuffle(records.begin(), records.end(), generator);
    std::vector<std::unique_ptr<int>> out = in_index_order(std::move(records));
    ASSERT_EQ(out.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(*out[i], i);
  }
}

TEST(InIndexOrder, ItemsContinuedInFurtherBlocksMergeAsOneArray) {
  // Taker A holds 0..4 and 8..12 split over three blocks, one run crossing a
  // block boundary; taker B holds 4..8 in one array.
  std::vector<Taken<std::string>> records(2);
  // The run of 4 from index 0 takes all of items and then "3" from the first further block; the
  // run from 8 continues in the middle of that block.
  records[0].items = {"0", "1", "2"};
  records[0].more = {{"3", "8"}, {"9", "10", "11"}};
  records[0].runs = {{0, 4}, {8, 4}};
  records[1].items = {"4", "5", "6", "7"};
  records[1].runs = {{4, 4}};
  std::vector<std::string> expected;
  for (int i = 0; i < 12; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(in_index_order(records), expected);
  std::reverse(records.begin(), records.end());
  EXPECT_EQ(in_index_order(std::move(records)), expected);

  // One record with items in several blocks: the blocks back to back.
  std::vector<Taken<int>> alone(2);
  alone[1].items = {0, 1};
  // An empty block in the chain is passed over.
  alone[1].more = {{}, {2}, {3, 4}};
  alone[1].runs = {{0, 5}};
  EXPECT_EQ(in_index_order(std::move(alone)), (std::vector<int>{0, 1, 2, 3, 4}));
}

// Items already appended must stay where they are, so a full array is left alone and a new block
// is opened behind it.
TEST(InIndexOrder, AppendingPastTheCapacityOpensBlocksAndMovesNothing) {
  Taken<int> taken;
  taken.items.reserve(4);
  const int* first = taken.items.data();
  // The end iterator belongs to taken.items, so this is valid just because room_for returns that
  // very array while 3 more items fit its capacity of 4.
  sim::parallel::room_for(taken, 3).insert(taken.items.end(), {0, 1, 2});
  std::vector<int>& next = sim::parallel::room_for(taken, 3);  // 1 left: a new block
  next.insert(next.end(), {3, 4, 5});
  {
    sim::parallel::Appender<int> out(taken);
    for (int i = 6; i < 200; ++i) out.push_back(i);
    EXPECT_EQ(out.appended(), 194u);
  }
  // Same address and same capacity: the first array did not grow, although 200 items were
  // appended.
  EXPECT_EQ(taken.items.data(), first);
  EXPECT_EQ(taken.items.capacity(), 4u);
  ASSERT_GE(taken.more.size(), 2u);
  EXPECT_EQ(sim::parallel::held(taken), 200u);
  std::vector<int> joined = taken.items;
  for (const std::vector<int>& block : taken.more) {
    // No block may be opened and then left unused.
    EXPECT_FALSE(block.empty());
    joined.insert(joined.end(), block.begin(), block.end());
  }
  std::vector<int> expected(200);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(joined, expected);
}

// A spare with room for 100 is refused for 10 items, which would tie up far too much memory, but
// accepted for 60. It comes back empty with its old storage.
TEST(InIndexOrder, SpareArraysAreReusedOnlyForSimilarSizes) {
  struct Item {  // an item type of this test alone, so no other merge left spares of it
    std::string text;
  };
  using Spares = sim::parallel::SpareBlocks<Item>;
  std::vector<Item> block;
  block.reserve(100);
  block.push_back({"left over"});
  const Item* storage = block.data();
  Spares::give(std::move(block));
  std::vector<Item> small = Spares::take(10);  // too large a spare for 10 items
  EXPECT_NE(small.data(), storage);
  EXPECT_GE(small.capacity(), 10u);
  std::vector<Item> reused = Spares::take(60);
  EXPECT_EQ(reused.data(), storage);
  EXPECT_TRUE(reused.empty());
  EXPECT_EQ(Spares::take(60).capacity(), 60u);  // nothing spare left
}

TEST(InIndexOrder, SpareArraysKeepAtMostTheirByteBudget) {
  struct Item {  // an item type of this test alone
    std::uint64_t word;
  };
  using Spares = sim::parallel::SpareBlocks<Item>;
  // Two blocks of this many items together fill the budget, so a third cannot be kept beside them.
  const std::size_t half = Spares::kKeptBytes / sizeof(Item) / 2;
  std::vector<Item> too_large;
  too_large.reserve(2 * half + 1);
  Spares::give(std::move(too_large));  // over the budget alone: released
  EXPECT_EQ(Spares::take(2 * half + 1).capacity(), 2 * half + 1);

  std::vector<const Item*> storage;
  for (int k = 0; k < 3; ++k) {
    std::vector<Item> block;
    block.reserve(half);
    storage.push_back(block.data());
    Spares::give(std::move(block));  // the third pushes out the first
  }
  // Spares of equal size come back oldest first, and the addresses show which two were kept.
  std::vector<Item> second = Spares::take(half);
  std::vector<Item> third = Spares::take(half);
  EXPECT_EQ(second.data(), storage[1]);
  EXPECT_EQ(third.data(), storage[2]);
  EXPECT_EQ(Spares::take(half).capacity(), half);  // the first was released
}

// A run is cut to the items its record really holds, and items that no run claims are dropped: 1
// and 2 come from the run of 5, then 3, while 4 and 5 vanish.
TEST(InIndexOrder, InconsistentRecordsStayInBounds) {
  std::vector<Taken<int>> records(2);
  records[0].items = {1, 2};
  records[0].runs = {{0, 5}};  // claims more than it holds
  records[1].items = {3, 4, 5};
  records[1].runs = {{10, 1}};  // leaves two items unclaimed
  EXPECT_EQ(in_index_order(std::move(records)), (std::vector<int>{1, 2, 3}));
}

}  // namespace
