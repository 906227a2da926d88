/*
 * Checks the size and order of the cell list that a blast's spread selects, the cut of its damage
 * records to a number per object, and what a wall suffers when its cell is prepared. The lists are
 * compared in sequence because their order is part of the result. The wall test runs from a
 * collector begun at the impact point to prepare_cell, which changes the overlay grid and reports
 * to a recording prelude. Grid, terrain and prelude are built anew for every case, since a blast
 * leaves them changed.
 */
#include "sim/combat/combat_aoe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "fence_overlay_support.h"
#include "path_grid_support.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/intern/intern.h"
#include "sim/rng/sim_rng.h"
#include "sim/terrain/overlay_walls.h"

namespace {

using sim::combat::combat_aoe::AreaDamageReceiver;
using sim::combat::combat_aoe::CellOffset;
using sim::combat::combat_aoe::limit_records_per_object;
using sim::combat::combat_aoe::ObjectReceiver;
using sim::combat::combat_aoe::onyx_cell_spread;
using sim::combat::combat_aoe::retail_cell_spread;
using sim::combat::combat_aoe::TerrainAoeReceiver;
using util::native_x87::NativeF64Bits;

// The spread functions take the raw bits of a double, so the value is passed on bit for bit, with
// no conversion that could round it.
NativeF64Bits real(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }

TEST(CellSpread, TheRetailTableGrowsRingByRing) {
  // The pairs sit on both sides of a step: 1.0 still gives 9 cells and 1.02 already 21, 10.01
  // gives 309 and 10.02 gives 369. Past that the table is exhausted, so 50.0 adds nothing, and a
  // negative spread still keeps the centre.
  const std::pair<double, std::size_t> cases[] = {{-1.0, 1},    {0.0, 1},    {0.005, 1}, {0.5, 9},
                                                  {1.0, 9},     {1.02, 21},  {2.0, 21},  {10.01, 309},
                                                  {10.02, 369}, {10.5, 369}, {50.0, 369}};
  for (const auto& [spread, cells] : cases) EXPECT_EQ(retail_cell_spread(real(spread)).size(), cells) << spread;

  const auto all = retail_cell_spread(real(11.0));
  // Twelve entries take in the centre, the eight cells of ring 1 and the start of ring 2. Ring 1
  // does not run row by row from left to right, so a sorted list would fail here.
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
  // The set's insert reports false for a pair it already holds, so a repeated offset fails and is
  // printed.
  for (const CellOffset c : all) EXPECT_TRUE(seen.insert({c.dx, c.dy}).second) << c.dx << "," << c.dy;
}

TEST(CellSpread, TheExtensionGeneratesRingsUpToItsRadius) {
  // R = trunc(spread + 0.99): -1 truncates -0.01 to 0 and keeps the
  // centre; a radius below 0 takes a spread of -1.99 or less.
  EXPECT_TRUE(onyx_cell_spread(real(-2.0)).empty());
  EXPECT_EQ(onyx_cell_spread(real(-1.0)), (std::vector<CellOffset>{{0, 0}}));
  EXPECT_EQ(onyx_cell_spread(real(-0.5)), (std::vector<CellOffset>{{0, 0}}));
  // Worked through the formula, 1.0 gives trunc(1.99) = 1, the centre and ring 1, hence 9 cells;
  // 0.0 gives trunc(0.99) = 0, the centre alone.
  const std::pair<double, std::size_t> cases[] = {{0.0, 1}, {1.0, 9}, {2.0, 21}, {4.0, 61}, {5.0, 89}};
  for (const auto& [spread, cells] : cases) EXPECT_EQ(onyx_cell_spread(real(spread)).size(), cells) << spread;
  // Rings 2 to 10 are the retail table's.
  const auto generated = onyx_cell_spread(real(10.0));
  const auto retail = retail_cell_spread(real(10.0));
  ASSERT_EQ(generated.size(), retail.size());
  // Comparison starts at index 9, past the centre and the eight cells of ring 1, because only the
  // rings from 2 on are held to the table's order. The size check before it must stop the test on
  // a mismatch, or the index could run past the shorter list.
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
  // Object 1 has three records, two of them tied at 100, and the terrain object shares its id 1.
  // That shows ties being cut to the limit and the two kinds of receiver being counted apart.
  const std::vector<AreaDamageReceiver> list = {object(1, 300), object(2, 10), terrain(1, 5), object(1, 100),
                                                object(1, 100)};
  auto one = list;
  // With a limit of 1 the record at 300 goes although it comes first in the list, and one of the
  // two at 100 stays. The survivors keep their places in the list and are not sorted by distance:
  // 10, 5, 100.
  limit_records_per_object(one, 1);
  EXPECT_EQ(one, (std::vector<AreaDamageReceiver>{object(2, 10), terrain(1, 5), object(1, 100)}));
  auto none = list;
  limit_records_per_object(none, 0);
  EXPECT_TRUE(none.empty());
  auto all = list;
  // A limit of -1 means no limit, unlike 0, which drops every record.
  limit_records_per_object(all, -1);
  EXPECT_EQ(all, list);
}

// The walls of a cell of the walk take the blast by the warhead's wall
// switches; the prelude hears of every step. A stone wall (0) and a wooden
// one (1), both of strength 1 and three damage levels, stand undamaged at
// (3, 3), where the blast goes off for 10.
TEST(AoECells, AWallTakesTheBlastByTheWarheadsWallSwitches) {
  namespace aoe = sim::combat::combat_aoe;
  class Prelude final : public aoe::AoECellPrelude {
   public:
    std::vector<std::pair<int, int>> before;
    std::vector<std::tuple<int, int, bool>> navigation;
    std::vector<std::tuple<bool, int, int>> dirty;
    void before_cell(std::uint16_t x, std::uint16_t y) override { before.emplace_back(x, y); }
    // The first of the two flags is not recorded; the test looks only at whether the wall was
    // kept.
    void wall_navigation_step(std::uint16_t x, std::uint16_t y, bool, bool kept) override {
      navigation.emplace_back(x, y, kept);
    }
    void wall_dirty_step(bool after, std::int32_t x, std::int32_t y) override { dirty.emplace_back(after, x, y); }
  };
  struct Case {
    const char* what;
    std::uint8_t overlay;
    bool wall = false;
    bool wood = false;
    bool destroyer = false;
    // The overlay data expected after the blast; none means that the overlay itself is gone from
    // the cell.
    std::optional<std::uint8_t> after;
  };
  const Case cases[] = {
      {"no wall switch", 0, false, false, false, 0x00},       {"Wall", 0, true, false, false, 0x10},
      {"Wood on stone", 0, false, true, false, 0x00},         {"Wood on wood", 1, false, true, false, 0x10},
      {"the destroyer", 0, false, false, true, std::nullopt},
  };
  const auto types = test_overlays::registry_of(
      {"STONE", "PLANKS"}, "[STONE]\nWall=yes\nLand=Wall\n[PLANKS]\nWall=yes\nArmor=wood\nLand=Wall\n", 3);
  for (const Case& c : cases) {
    auto terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(8, "........"));
    sim::overlay_grid::OverlayGrid grid;
    grid.width = 8;
    grid.height = 8;
    grid.cells = util::synced::ChunkedVec<sim::overlay_grid::OverlayCell>::filled({}, 64);
    grid.retained_neighbor_counts = util::synced::ChunkedVec<std::uint8_t>::filled(0, 64);
    // Cells are stored row by row, so (3, 3) on a grid 8 wide is index 3 * 8 + 3 = 27. The overlay
    // is written straight into the cell, hence the recalculation that follows, before the blast is
    // begun.
    grid.cells.write(3 * 8 + 3) = {c.overlay, 0, std::nullopt, std::nullopt};
    sim::overlay_grid::recalculate_deferred_cell(grid, terrain, *types, 3, 3);
    rules::warhead_type::WarheadType warhead;
    warhead.wall = c.wall;
    warhead.wood = c.wood;
    warhead.wall_absolute_destroyer = c.destroyer;
    const sim::entity_store::EntityStore store;
    const rules::ruleset::RuleSet rules;
    const sim::intern::StringInterner interner;
    // A cell is 256 units wide, so 3 * 256 + 128 = 896 puts the impact in the middle of cell 3 on
    // both axes. The store is empty, which leaves the wall as the one thing to hit.
    const auto collector = aoe::AoECollector::begin(store, rules, interner, 10, warhead, {},
                                                    {3 * 256 + 128, 3 * 256 + 128, 0}, false, {}, false);
    ASSERT_TRUE(collector);
    sim::rng::SimRng rng(3);
    Prelude prelude;
    const aoe::CellContext context{.terrain = &terrain, .overlays = &grid, .overlay_types = types.get(), .rng = &rng};
    const auto centre = collector->prepare_cell({0, 0}, warhead, nullptr, context, &prelude);
    // The prepared cell is the same in all the cases, even when the destroyer has just removed the
    // wall from the grid.
    EXPECT_EQ(centre, (aoe::PreparedCell{aoe::CellKind::Real, 3 * 8 + 3, 3, 3, true, true})) << c.what;
    const auto& cell = grid.cells[3 * 8 + 3];
    // Testing the id first keeps a removed wall apart from a standing one whose data is 0.
    EXPECT_EQ(cell.overlay_id ? std::optional(cell.overlay_data) : std::nullopt, c.after) << c.what;
    EXPECT_EQ(prelude.before, (std::vector<std::pair<int, int>>{{3, 3}})) << c.what;
    if (!c.after) {
      EXPECT_EQ(prelude.navigation.front(), std::make_tuple(3, 3, false)) << c.what;
      // Removing a wall reports far more dirty steps, 42, than damaging it, which reports one; a
      // wall left untouched reports none.
      EXPECT_EQ(prelude.dirty.size(), 42u) << c.what;
    } else {
      EXPECT_TRUE(prelude.navigation.empty()) << c.what;
      EXPECT_EQ(prelude.dirty.size(), *c.after == 0 ? 0u : 1u) << c.what;
    }
    // Off the map the walk reaches the shared out-of-map cell.
    const auto outside = collector->prepare_cell({-4, 0}, warhead, nullptr, context, &prelude);
    EXPECT_EQ(outside.kind, aoe::CellKind::OutOfMap) << c.what;
    EXPECT_FALSE(outside.overlay) << c.what;
  }
}

}  // namespace
