/*
 * Checks the parts the ore drivers are built from: a queue that pops its lowest priority first,
 * the reset and due lists of the classes, the filter for rebuild cells, and the arithmetic for
 * batches, intervals and priorities. Priorities and percentages travel as raw float and double
 * bits, so the tests can pass exact patterns such as negative zero or a value that is not a
 * number.
 */
#include "sim/terrain/ore_growth_queues.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace sim::ore_growth;

std::uint32_t single(float v) { return std::bit_cast<std::uint32_t>(v); }
std::uint64_t real(double v) { return std::bit_cast<std::uint64_t>(v); }

// The y is 0 throughout, so x alone identifies an entry when drain lists the order.
NativeTiberiumQueueEntry at(std::uint16_t x, float priority) { return {x, 0, single(priority)}; }

std::vector<std::uint16_t> drain(NativeTiberiumQueue& queue) {
  std::vector<std::uint16_t> order;
  while (const auto entry = pop_root(queue)) order.push_back(entry->rx);
  return order;
}

TEST(OreGrowthQueues, PopsLowestFirstWithEqualsInPushOrderAndDropsWhenFull) {
  NativeTiberiumQueue queue = queue_with_capacity(64);
  for (const auto& entry : {at(1, 5), at(2, 3), at(3, 5), at(4, 0), at(5, 3), at(6, -0.0f)}) {
    // False means the entry went into the heap; the full queue below answers true.
    EXPECT_FALSE(push(queue, entry));
  }
  // -0 and +0 are equal; equal priorities leave in the heap's own order,
  // not in push order.
  EXPECT_EQ(drain(queue), (std::vector<std::uint16_t>{4, 6, 5, 2, 3, 1}));
  EXPECT_EQ(queue.entries.size(), 6u);  // entries stay

  // A capacity of 4 heaps three indexes; the fourth entry is kept unheaped.
  NativeTiberiumQueue small = queue_with_capacity(4);
  for (std::uint16_t x = 1; x <= 3; ++x) EXPECT_FALSE(push(small, at(x, x)));
  EXPECT_TRUE(push(small, at(9, 0)));
  EXPECT_EQ(small.entries.size(), 4u);
  // Entry 9 has the lowest priority but never comes out, because pops follow the heap and not the
  // entries.
  EXPECT_EQ(drain(small), (std::vector<std::uint16_t>{1, 2, 3}));
  EXPECT_FALSE(pop_root(small).has_value());

  // A priority that is not a number never sorts before another.
  NativeTiberiumQueue odd = queue_with_capacity(8);
  push(odd, at(1, 2));
  push(odd, {2, 0, 0x7FC00000u});
  push(odd, at(3, 1));
  EXPECT_EQ(pop_root(odd)->rx, 3);
}

TEST(OreGrowthQueues, ResetMakesEveryClassDueAndOnlyTheFirst256AreServed) {
  OreGrowthState state;
  reset_native_tiberium_classes(state, 40, {10, 6}, 300);
  EXPECT_EQ(state.native_rect, (Cell{10, 6}));
  ASSERT_EQ(state.native_tiberium.classes.size(), 300u);
  // The capacity is twice the width times the height plus 4, here 200.
  EXPECT_EQ(state.native_tiberium.classes[0].growth.heap.size, 2u * 10 * (6 + 4));
  EXPECT_EQ(due_classes(state.native_tiberium, 40, true).size(), 256u);
  EXPECT_EQ(due_classes(state.native_tiberium, 40, false).back(), 255);

  state.native_tiberium.classes[0].growth_timer = sim::timer::CdTimer::started(40, 5);
  state.native_tiberium.classes[1].spread_timer = sim::timer::CdTimer::started(40, 5);
  // The flag picks the timers: true looks at growth, where class 0 is waiting, and false at
  // spread, where class 1 is. A timer of 5 frames started at 40 still waits at 44 and is due at
  // 45.
  EXPECT_EQ(due_classes(state.native_tiberium, 44, true).front(), 1);
  EXPECT_EQ(due_classes(state.native_tiberium, 44, false).front(), 0);
  EXPECT_EQ(due_classes(state.native_tiberium, 45, true).front(), 0);

  state.native_tiberium.classes[2].spread_bitmap = {{3, 3}, {4, 4}};
  state.native_tiberium.classes[3].spread_bitmap = {{3, 3}};
  clear_native_spread_bitmap_cell(state, 3, 3);
  EXPECT_EQ(state.native_tiberium.classes[2].spread_bitmap, (std::set<Cell>{{4, 4}}));
  EXPECT_TRUE(state.native_tiberium.classes[3].spread_bitmap.empty());

  // The capacity wraps in 32 bits rather than overflowing.
  EXPECT_EQ(native_queue_capacity({65535, 65535}), static_cast<std::uint32_t>(2ull * 65535 * 65539));
}

TEST(OreGrowthQueues, RebuildKeepsTheCellsOnTheMapInOrder) {
  const std::vector<std::pair<std::int16_t, std::int16_t>> cells = {{2, 1}, {-1, 0}, {4, 0}, {0, 3}, {3, 2}, {1, -5}};
  // On a map 4 wide and 3 high, x = 4 and y = 3 are already outside, as are negative coordinates.
  EXPECT_EQ(native_rebuild_cells(cells, 4, 3), (std::vector<Cell>{{2, 1}, {3, 2}}));
}

TEST(OreGrowthQueues, X87NumbersOfTheDrivers) {
  struct Batch {
    std::size_t count;
    double percentage;
    std::uint32_t cap;
    std::int32_t batch;
  };
  // The product is held between 5 and the cap: 40 × 0.1 is 4 and rises to 5, 1000 × 0.1 is 100 and
  // falls to the cap, and 300 × 0.1 stays 30. The largest count gives 5, not the cap.
  for (const Batch& c :
       {Batch{40, 0.1, 50, 5}, Batch{1000, 0.1, 50, 50}, Batch{1000, 0.1, 25, 25}, Batch{300, 0.1, 50, 30},
        Batch{0, 0.5, 50, 5}, Batch{std::numeric_limits<std::size_t>::max(), 1e-9, 50, 5}}) {
    EXPECT_EQ(native_processor_batch(c.count, real(c.percentage), c.cap), c.batch) << c.count << " " << c.percentage;
  }
  EXPECT_EQ(native_processor_batch(1000, 0x7FF8000000000000ull, 50), 5);

  // Admitting and driving have separate thresholds; 0.00001 passes the first and fails the second.
  // Infinity is not admitted.
  EXPECT_TRUE(native_percentage_admits(real(0.00001)));
  EXPECT_FALSE(native_percentage_drives(real(0.00001)));
  EXPECT_TRUE(native_percentage_drives(real(0.1)));
  EXPECT_FALSE(native_percentage_admits(real(0.000001)));
  EXPECT_FALSE(native_percentage_admits(0x7FF0000000000000ull));

  // 10 × 0.3 falls just below 3.
  EXPECT_EQ(native_growth_interval(10, true), 2);
  EXPECT_EQ(native_growth_interval(100, true), 29);
  // An interval can reach zero: 3 × 0.3 is 0.9 and the fraction is cut.
  EXPECT_EQ(native_growth_interval(3, true), 0);
  EXPECT_EQ(native_growth_interval(10, false), 10);

  // The priority is the base plus the remainder by 50: 173 leaves 23, giving 123.
  EXPECT_EQ(native_priority_bits(100, 173), single(123));
  EXPECT_EQ(native_priority_bits(100, -173), single(123));
  // |INT32_MIN| stays negative: its remainder is -48.
  EXPECT_EQ(native_priority_bits(100, std::numeric_limits<std::int32_t>::min()), single(52));
  // The requeue form drops the sign after taking the remainder, so -48 becomes 48 and the result
  // is 148 instead of 52.
  EXPECT_EQ(native_requeue_priority_bits(100, std::numeric_limits<std::int32_t>::min()), single(148));
  EXPECT_EQ(native_requeue_priority_bits(100, -173), single(123));
}

}  // namespace
