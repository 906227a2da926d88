#include "sim/combat/combat_aoe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace {

using sim::combat::combat_aoe::AreaDamageReceiver;
using sim::combat::combat_aoe::CellOffset;
using sim::combat::combat_aoe::limit_records_per_object;
using sim::combat::combat_aoe::ObjectReceiver;
using sim::combat::combat_aoe::onyx_cell_spread;
using sim::combat::combat_aoe::retail_cell_spread;
using sim::combat::combat_aoe::TerrainAoeReceiver;
using util::native_x87::NativeF64Bits;

NativeF64Bits real(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }

TEST(CellSpread, TheRetailTableGrowsRingByRing) {
  const std::pair<double, std::size_t> cases[] = {{-1.0, 1},    {0.0, 1},    {0.005, 1}, {0.5, 9},
                                                  {1.0, 9},     {1.02, 21},  {2.0, 21},  {10.01, 309},
                                                  {10.02, 369}, {10.5, 369}, {50.0, 369}};
  for (const auto& [spread, cells] : cases) EXPECT_EQ(retail_cell_spread(real(spread)).size(), cells) << spread;

  const auto all = retail_cell_spread(real(11.0));
  const std::vector<CellOffset> head(all.begin(), all.begin() + 12);
  EXPECT_EQ(
      head,
      (std::vector<CellOffset>{
          {0, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}, {-1, -2}, {0, -2}, {1, -2}}));
  const std::vector<CellOffset> tail(all.end() - 9, all.end());
  EXPECT_EQ(tail, (std::vector<CellOffset>{
                      {10, 2}, {-10, -2}, {10, -2}, {-11, 1}, {11, 1}, {-11, -1}, {11, -1}, {11, 0}, {-11, 0}}));
  // Every cell once.
  std::set<std::pair<int, int>> seen;
  for (const CellOffset c : all) EXPECT_TRUE(seen.insert({c.dx, c.dy}).second) << c.dx << "," << c.dy;
}

TEST(CellSpread, TheExtensionGeneratesRingsUpToItsRadius) {
  // R = trunc(spread + 0.99): -1 truncates -0.01 to 0 and keeps the
  // centre; a radius below 0 takes a spread of -1.99 or less.
  EXPECT_TRUE(onyx_cell_spread(real(-2.0)).empty());
  EXPECT_EQ(onyx_cell_spread(real(-1.0)), (std::vector<CellOffset>{{0, 0}}));
  EXPECT_EQ(onyx_cell_spread(real(-0.5)), (std::vector<CellOffset>{{0, 0}}));
  const std::pair<double, std::size_t> cases[] = {{0.0, 1}, {1.0, 9}, {2.0, 21}, {4.0, 61}, {5.0, 89}};
  for (const auto& [spread, cells] : cases) EXPECT_EQ(onyx_cell_spread(real(spread)).size(), cells) << spread;
  // Rings 2 to 10 are the retail table's.
  const auto generated = onyx_cell_spread(real(10.0));
  const auto retail = retail_cell_spread(real(10.0));
  ASSERT_EQ(generated.size(), retail.size());
  for (std::size_t i = 9; i < generated.size(); ++i) {
    ASSERT_EQ(generated[i], retail[i]) << i << ": " << generated[i].dx << "," << generated[i].dy;
  }
  // Ring 20 ends on its last row, dy = 20, where |dx| is at most 1.
  const auto twenty = onyx_cell_spread(real(20.0));
  EXPECT_EQ(twenty.size(), 1149u);
  EXPECT_EQ(twenty.back(), (CellOffset{1, 20}));
}

TEST(CellSpread, TheRecordLimitKeepsTheNearestOfEachObjectInOrder) {
  const auto object = [](std::uint64_t id, std::int32_t distance) {
    return AreaDamageReceiver{ObjectReceiver{.target = id, .distance = distance}};
  };
  const auto terrain = [](std::uint64_t id, std::int32_t distance) {
    return AreaDamageReceiver{TerrainAoeReceiver{.terrain_object = id, .distance = distance}};
  };
  const std::vector<AreaDamageReceiver> list = {object(1, 300), object(2, 10), terrain(1, 5), object(1, 100),
                                                object(1, 100)};
  auto one = list;
  limit_records_per_object(one, 1);
  EXPECT_EQ(one, (std::vector<AreaDamageReceiver>{object(2, 10), terrain(1, 5), object(1, 100)}));
  auto none = list;
  limit_records_per_object(none, 0);
  EXPECT_TRUE(none.empty());
  auto all = list;
  limit_records_per_object(all, -1);
  EXPECT_EQ(all, list);
}

}  // namespace
