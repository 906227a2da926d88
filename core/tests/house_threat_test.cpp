/*
 * Checks how houses keep a coarse map of threat as objects appear, move, change owner and vanish.
 * Three houses share one set of maps: red and green are allied both ways, blue stands alone. The
 * step by step calls carry a cached threat value and change the maps of houses that don't count
 * the owner as an ally. A rebuild works from a list of objects instead, and failed lookups give
 * error texts.
 */
#include "sim/house/house_threat.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sim/house/alliances.h"
#include "sim/house/houses.h"

namespace {

using namespace sim::house::house_threat;
using sim::house::HouseState;
using sim::intern::InternedId;

// Members initialise in declaration order, so the interner must come before the ids, and the
// stores before maps.
class HouseThreatTest : public ::testing::Test {
 protected:
  sim::intern::StringInterner interner;
  sim::house::Houses houses;
  sim::house::HouseAlliances alliances;
  InternedId red = interner.intern("RED");
  InternedId blue = interner.intern("BLUE");
  InternedId green = interner.intern("GREEN");
  ThreatMaps maps{houses, alliances, interner, true};

  void SetUp() override {
    for (const InternedId id : {red, blue, green}) {
      ASSERT_TRUE(houses.register_house(HouseState::fresh(id, 0, std::nullopt, false, 0, 1)));
    }
    // Green counts red as an ally; red counts green likewise.
    alliances.set_ally_bit("GREEN", "RED", true);
    alliances.set_ally_bit("RED", "GREEN", true);
  }
  std::int32_t at(InternedId house, std::int16_t x, std::int16_t y) {
    return *house_threat_at_cell(houses, house, x, y);
  }
  std::uint64_t revision(InternedId house) { return houses.at(house).spatial_threat_revision; }
};

bool all_zero(const std::vector<std::int32_t>& v) {
  return std::all_of(v.begin(), v.end(), [](std::int32_t x) { return x == 0; });
}

TEST_F(HouseThreatTest, AdjustSpreadsAndRestores) {
  std::vector<std::int32_t> threat(130 * 130, 0);
  // The grid is 130 regions wide including an outer ring, and a region covers 4 x 4 cells. Cell
  // (40, 40) gives column and row 40 / 4 + 1 = 11, so index 11 * 130 + 11 = 1441. The side
  // neighbours get half of 10, the corners a quarter, cut to 2.
  adjust(threat, 40, 40, 10, true);
  const std::int64_t i = index_for_grid(false, 40, 40);
  EXPECT_EQ(threat[i], 10);
  for (const std::int64_t edge : {i - 1, i + 1, i - 130, i + 130}) EXPECT_EQ(threat[edge], 5);
  for (const std::int64_t corner : {i - 131, i - 129, i + 129, i + 131}) EXPECT_EQ(threat[corner], 2);
  adjust(threat, 40, 40, -10, true);
  EXPECT_TRUE(all_zero(threat));
  adjust(threat, 40, 40, -10, true);
  EXPECT_TRUE(all_zero(threat)) << "values never drop below 0";
  // Column 600 / 4 + 1 = 151 is past the 130 columns; without a range check it would land in a
  // later row.
  for (const auto& [x, y] : {std::pair{-4, 40}, {600, 40}, {40, 600}}) adjust(threat, x, y, 10, true);
  for (const auto& [x, y] : {std::pair{40, -4}, {40, 520}}) adjust(threat, x, y, 10, false);
  EXPECT_TRUE(all_zero(threat)) << "outer ring and beyond change nothing";
}

TEST_F(HouseThreatTest, EnterMoveOwnerChangeAndLeave) {
  std::optional<std::int32_t> cached;
  const ThreatCell first{40, 40};
  spatial_threat_after_unlimbo(maps, red, cached, 8, first);
  EXPECT_EQ(cached, 8);
  EXPECT_EQ(at(blue, 40, 40), 8);
  EXPECT_EQ(at(red, 40, 40), 0) << "not in its owner's map";
  EXPECT_EQ(at(green, 40, 40), 0) << "not in an ally's map";

  // Within the region nothing moves; into the next region the threat moves.
  spatial_threat_at_per_cell(maps, red, cached, 8, first, ThreatCell{43, 41});
  EXPECT_EQ(at(blue, 40, 40), 8);
  // Cell 40 is in region 10 and cell 52 in region 13, too far apart for the spread of one to touch
  // the other.
  spatial_threat_at_per_cell(maps, red, cached, 8, first, ThreatCell{52, 40});
  EXPECT_EQ(at(blue, 40, 40), 0);
  EXPECT_EQ(at(blue, 52, 40), 8);

  // Red's object goes over to blue: green now sees it, blue no longer.
  const ThreatCell here{52, 40};
  // This has to run while red is still the owner, since the owner decides whose maps held the
  // threat. It zeroes the cached value and hands back the cell for the add under blue.
  const auto cell = spatial_threat_before_owner_change(maps, red, cached, false, here);
  ASSERT_EQ(cell, here);
  EXPECT_EQ(cached, 0);
  add_spatial_threat_at(maps, blue, cached, 8, *cell);
  EXPECT_EQ(at(blue, 52, 40), 0);
  EXPECT_EQ(at(green, 52, 40), 8);
  EXPECT_EQ(at(red, 52, 40), 8);

  spatial_threat_before_limbo(maps, blue, cached, 8, false, here);
  EXPECT_EQ(at(green, 52, 40), 0);
  EXPECT_EQ(at(red, 52, 40), 0);
  const std::uint64_t before = revision(red);
  remove_spatial_threat_at(maps, blue, cached, here);
  EXPECT_EQ(at(red, 52, 40), 0) << "a second removal changes no value";
  EXPECT_GT(revision(red), before) << "but the revision still advances";
}

TEST_F(HouseThreatTest, RebuildCountsEveryBuildingButOnlyForeignUnits) {
  const std::vector<ThreatContribution> objects = {
      {.owner = blue, .building = true, .cell = {20, 20}, .threat = 4},
      {.owner = blue, .building = false, .cell = {60, 60}, .threat = 6},
      {.owner = red, .building = false, .cell = {80, 80}, .threat = 6},
      {.owner = green, .building = false, .cell = {100, 100}, .threat = 6},
      {.owner = green, .building = false, .cell = {0, 0}, .threat = 6},
  };
  // Index 5000 is row 38, column 60, far from the regions of the listed objects, so the 0 below
  // shows that a rebuild clears old values.
  houses.at_mut(blue).spatial_threat[5000] = 99;
  rebuild_house_spatial_threat(maps, blue, false, objects);
  EXPECT_EQ(houses.at(blue).spatial_threat[5000], 0);
  EXPECT_EQ(at(blue, 20, 20), 4) << "its own building counts";
  EXPECT_EQ(at(blue, 60, 60), 0);
  EXPECT_EQ(at(blue, 80, 80), 6);
  // A human house leaves out units of houses it counts as allies.
  rebuild_house_spatial_threat(maps, red, true, objects);
  EXPECT_EQ(at(red, 100, 100), 0);
  EXPECT_EQ(at(red, 60, 60), 6);
  rebuild_house_spatial_threat(maps, red, false, objects);
  EXPECT_EQ(at(red, 100, 100), 6);
}

TEST_F(HouseThreatTest, LookupErrors) {
  EXPECT_EQ(house_threat_at_cell(houses, interner.intern("NONE"), 1, 1).error().message(),
            "House threat lookup requires a live House");
  // 4000 / 4 + 1 = 1001 both ways gives 1001 * 130 + 1001 = 131131, past the 16900 entries.
  EXPECT_EQ(house_threat_at_cell(houses, red, 4000, 4000).error().message(),
            "native House threat lookup outside retained grid at padded index 131131");
}

}  // namespace
