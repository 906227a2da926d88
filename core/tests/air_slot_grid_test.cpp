/*
 * Checks the saved bytes of the air slot grid and that reading them restores the holders. The
 * layout is an 8-byte count, then 12 bytes per slot: x and y in two bytes each and the holder in
 * eight, low byte first.
 */
#include "sim/occupancy/air_slot_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "util/save_codec/entry_points.h"

namespace {

using sim::occupancy::AirSlotGrid;
namespace save_codec = util::save_codec;

TEST(AirSlotGrid, SavesEachHolderInKeyByteOrderAndReadsBack) {
  AirSlotGrid empty;
  auto none = save_codec::serialize(empty);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, std::vector<std::uint8_t>(8, 0));

  AirSlotGrid one;
  one.set_holder(3, 4, 0x0102);
  auto single = save_codec::serialize(one);
  ASSERT_TRUE(single);
  EXPECT_EQ(*single, (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 4, 0, 2, 1, 0, 0, 0, 0, 0, 0}));

  AirSlotGrid grid;
  grid.set_holder(1, 0, 7);
  grid.set_holder(256, 0, 8);
  grid.set_holder(0, 1, 9);
  auto bytes = save_codec::serialize(grid);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 8u + 3 * 12);
  const std::vector<std::uint8_t> keys = {(*bytes)[8],  (*bytes)[9],  (*bytes)[10], (*bytes)[11],
                                          (*bytes)[20], (*bytes)[21], (*bytes)[22], (*bytes)[23],
                                          (*bytes)[32], (*bytes)[33], (*bytes)[34], (*bytes)[35]};
  // Entries are sorted by the bytes of the key, not by its numbers: (0, 1), (256, 0), (1, 0),
  // because 256 is stored as 0, 1 and so sorts before 1, stored as 1, 0.
  EXPECT_EQ(keys, (std::vector<std::uint8_t>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}));

  auto back = save_codec::deserialize<AirSlotGrid>(*bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->value.holder(1, 0), 7u);
  EXPECT_EQ(back->value.holder(256, 0), 8u);
  EXPECT_EQ(back->value.holder(0, 1), 9u);
  EXPECT_FALSE(back->value.holder(2, 2));
  // Input one byte short is rejected as a whole.
  EXPECT_FALSE(save_codec::deserialize<AirSlotGrid>(std::span(bytes->data(), bytes->size() - 1)));
}

}  // namespace
