/*
 * Runs the growth and spread drivers on a four by four grid and checks what they take from the
 * queues, what they put back and how they set the timers. The fixture queues two ore cells for
 * type 0; a tick then pops a batch of random size and hands its cells to a recording set of
 * operations. Those operations thicken the ore in the same grid the driver reads, so a cell popped
 * twice in a batch is denser the second time. The fixed seed makes the draws repeatable, and a
 * test that predicts a draw has to do so before it ticks.
 */
#include "sim/terrain/ore_growth_drivers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "path_grid_support.h"
#include "rules/native_processing/processed_layers.h"
#include "sim/terrain/ore_growth_queues.h"

namespace {

using namespace sim::ore_growth;

constexpr std::uint8_t kOre = 102;
constexpr std::uint8_t kRock = 50;

rules::tiberium_type_registry::TiberiumTypeRegistry two_types() {
  rules::native_processing::processed_layers::ProcessedRulesLayers layers;
  // The second type neither grows nor spreads fast enough to be driven.
  layers.ini_ = rules::ini_parser::IniFile::from_str(
                    "[Riparius]\nGrowth=10\nGrowthPercentage=0.5\nSpread=7\nSpreadPercentage=0.5\n"
                    "[Vinifera]\nGrowth=4\nGrowthPercentage=0.00001\nSpread=3\nSpreadPercentage=0\n")
                    .value();
  for (const std::string_view name : {"Riparius", "Vinifera"}) {
    auto& type = layers.registry().tiberiums.emplace_back();
    type.native_stored_id = std::string(name);
    // Both types get the same image state, so it cannot tell them apart; the fixture's tiberium_of
    // lookup decides which type an overlay belongs to.
    type.tiberium_image = rules::tiberium_type::TiberiumImageState{102, 12, 12, 8};
  }
  return rules::tiberium_type_registry::TiberiumTypeRegistry::from_processed_rules(layers);
}

// Placing ore thickens the cell by one step; spreading is counted.
struct Operations final : OreOperations {
  // Not owned. It must point at the fixture's grid before the first placement, and copying a
  // Fixture would leave the copy writing to the old grid.
  sim::overlay_grid::OverlayGrid* grid = nullptr;
  std::set<std::pair<std::int32_t, std::int32_t>> admitted;
  std::vector<Cell> placed;
  std::vector<Cell> offered;
  std::vector<Cell> spread;
  bool fail_place = false;

  util::Result<void> place_tiberium(std::uint16_t x, std::uint16_t y, std::uint8_t) override {
    // Fails before anything is recorded, so a refused cell is missing from placed and its density
    // stays as it was.
    if (fail_place) return util::fail("no ore fits at ({}, {})", x, y);
    placed.emplace_back(x, y);
    grid->cells.write(std::size_t{y} * grid->width + x).overlay_data += 1;
    return {};
  }
  util::Result<void> offer_spread_cell(std::uint8_t, std::uint16_t x, std::uint16_t y, std::int32_t) override {
    offered.emplace_back(x, y);
    return {};
  }
  util::Result<void> rebuild_spread_queue(std::uint8_t) override { return {}; }
  // Coordinates are signed, so a neighbour such as (-1, 0) can be asked about and is simply not in
  // the set.
  bool admit_new_tiberium_target(std::int32_t x, std::int32_t y) const override { return admitted.contains({x, y}); }
  util::Result<void> spread_tiberium(std::uint16_t x, std::uint16_t y) override {
    spread.emplace_back(x, y);
    return {};
  }
};

struct Fixture {
  sim::overlay_grid::OverlayGrid grid;
  rules::tiberium_type_registry::TiberiumTypeRegistry types = two_types();
  // Overlay 102 belongs to type 0 and everything else to no type, so the second type never gets a
  // cell from the grid.
  TiberiumOfOverlay tiberium_of = [](std::uint8_t overlay) -> GrowthResult<std::optional<std::uint8_t>> {
    if (overlay == kOre) return std::uint8_t{0};
    return std::nullopt;
  };
  OreGrowthState state;
  OreGrowthConfig config{.grows = true, .spreads = true, .tiberium_grows_flag = true};
  sim::rng::SimRng rng{11};
  Operations operations;
  std::vector<Cell> candidates = {{0, 0}, {0, 1}};

  // The order matters: the grid must have its 16 cells before put writes to them, and the reset
  // must create the two classes before the rebuild can queue cells for class 0. The rebuild
  // returns 2 because both candidates hold ore.
  Fixture() {
    grid.width = 4;
    grid.height = 4;
    grid.cells = util::synced::ChunkedVec<sim::overlay_grid::OverlayCell>::filled({}, 16);
    grid.retained_neighbor_counts = util::synced::ChunkedVec<std::uint8_t>::filled(0, 16);
    put(0, 0, kOre, 3);
    put(0, 1, kOre, 0);
    operations.grid = &grid;
    reset_native_tiberium_classes(state, 0, {4, 4}, 2);
    EXPECT_EQ(*rebuild_growth_queue_for_type(state, 0, true, candidates, world()), 2u);
  }
  void put(std::uint16_t x, std::uint16_t y, std::uint8_t overlay, std::uint8_t data) {
    // Replaces the whole cell, owner and rubble included. The row length is written as 4 here and
    // must match grid.width.
    grid.cells.write(std::size_t{y} * 4 + x) = {overlay, data, std::nullopt, std::nullopt};
  }
  GrowthWorld world(const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain = nullptr) const {
    return {grid, types, tiberium_of, terrain};
  }
  util::Result<void> grow(std::int32_t frame) {
    return tick_native_growth_driver(state, config, frame, candidates, world(), rng, operations);
  }
  // The count the driver will draw for a heap of `heap` cells at 0.5.
  std::int32_t next_count(std::size_t heap) const {
    sim::rng::SimRng copy = rng;
    return util::wrapping::abs(static_cast<std::int32_t>(copy.next_u32())) %
           native_processor_batch(heap, 0x3FE0000000000000ull, 50);
  }
};

TEST(OreGrowthDrivers, GrowthTakesABatchGrowsAndRequeuesAndRestartsTheTimers) {
  Fixture f;
  const std::int32_t count = f.next_count(2);
  ASSERT_TRUE(f.grow(0).has_value());
  // The driver handles one cell more than the remainder, so a draw of 0 still grows one. The heap
  // starts with two cells, and requeuing the grown ones is what lets a batch of up to five run in
  // full.
  EXPECT_EQ(f.operations.placed.size(), static_cast<std::size_t>(count) + 1);
  EXPECT_EQ(f.operations.offered, f.operations.placed);
  EXPECT_EQ(f.state.native_tiberium.classes[0].growth_bitmap, (std::set<Cell>{{0, 0}, {0, 1}}));
  // Growth 10 × 0.3 is 2 frames; the slow type's timer restarts as well.
  EXPECT_EQ(f.state.native_tiberium.classes[0].growth_timer, sim::timer::CdTimer::started(0, 2));
  // Growth 4 × 0.3 is 1.2, cut to 1 frame.
  EXPECT_EQ(f.state.native_tiberium.classes[1].growth_timer, sim::timer::CdTimer::started(0, 1));
  // Not due again before its interval.
  const auto draws = f.rng.state();
  // At frame 1 the first type still has a frame to wait. The second type's timer has run out, but
  // its percentage is too low to drive it, so the generator is not touched.
  ASSERT_TRUE(f.grow(1).has_value());
  EXPECT_EQ(f.rng.state(), draws);
}

TEST(OreGrowthDrivers, CellsWithoutTheirOreAreDroppedAndGrownOutCellsLeaveTheSet) {
  Fixture f;
  // The fixture has already queued both cells, so these writes change the ore behind the queue's
  // back and the driver has to look at the grid again when it pops them.
  f.put(0, 1, kRock, 0);
  f.put(0, 0, kOre, 10);
  ASSERT_TRUE(f.grow(0).has_value());
  // Both popped cells count: the grown-out one is placed once, the rock
  // dropped; neither is queued again.
  EXPECT_EQ(f.operations.placed, (std::vector<Cell>{{0, 0}}));
  EXPECT_TRUE(f.operations.offered.empty());
  // The rock cell is gone from the heap but stays in the set; the grown-out cell is the one
  // erased.
  EXPECT_EQ(f.state.native_tiberium.classes[0].growth_bitmap, (std::set<Cell>{{0, 1}}));
  EXPECT_EQ(f.state.native_tiberium.classes[0].growth.heap.slots.size(), 0u);
}

TEST(OreGrowthDrivers, NothingRunsWithoutGrowthAndAFailureStopsTheDriver) {
  Fixture f;
  f.config.grows = false;
  const OreGrowthState before = f.state;
  ASSERT_TRUE(f.grow(0).has_value());
  // Spreading is still switched on here, yet grows being false stops this driver too. The classes
  // are due at frame 0, so a driver that ran would have restarted timers and changed the state.
  ASSERT_TRUE(tick_native_spread_driver(f.state, f.config, 0, f.world(), f.rng, f.operations).has_value());
  EXPECT_EQ(f.state, before);

  f.config.grows = true;
  f.operations.fail_place = true;
  const auto failed = f.grow(0);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "no ore fits at (0, 0)");
  // The failing type keeps its timer; the later type is not visited.
  EXPECT_EQ(f.state.native_tiberium.classes[0].growth_timer, before.native_tiberium.classes[0].growth_timer);
  EXPECT_EQ(f.state.native_tiberium.classes[1].growth_timer, before.native_tiberium.classes[1].growth_timer);
}

TEST(OreGrowthDrivers, SpreadNeedsAnAdmittedNeighbourAndRequeuesOnlyWithTwo) {
  const auto terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(4, "...."));
  // Builds a fresh fixture for each call and queues the single cell (1, 1). Returns how often it
  // spread and whether it is still in the spread set.
  auto spread_once = [&](bool with_terrain, std::set<std::pair<std::int32_t, std::int32_t>> admitted) {
    Fixture f;
    auto& spread = f.state.native_tiberium.classes[0];
    // The heap and the set are separate records of the same cell, so both are filled by hand.
    push(spread.spread, {1, 1, 0});
    spread.spread_bitmap.insert({1, 1});
    f.operations.admitted = std::move(admitted);
    EXPECT_TRUE(
        tick_native_spread_driver(f.state, f.config, 0, f.world(with_terrain ? &terrain : nullptr), f.rng, f.operations)
            .has_value());
    // The spread interval is used whole: 7 frames, without the 0.3 that shortens growth.
    EXPECT_EQ(spread.spread_timer, sim::timer::CdTimer::started(0, 7));
    return std::make_pair(f.operations.spread.size(), spread.spread_bitmap.contains({1, 1}));
  };
  // Without terrain nothing is admitted: the cell leaves the set.
  EXPECT_EQ(spread_once(false, {{1, 0}, {2, 1}}), std::make_pair(std::size_t{0}, false));
  // One admitted neighbour spreads once and keeps the cell in the set.
  EXPECT_EQ(spread_once(true, {{1, 0}}), std::make_pair(std::size_t{1}, true));
  // Two put the cell back at priority 0, so it spreads for the whole batch.
  const auto [spreads, kept] = spread_once(true, {{1, 0}, {2, 1}});
  // The batch for one queued cell is 5, so the remainder plus one lies between 1 and 5.
  EXPECT_GE(spreads, 1u);
  EXPECT_LE(spreads, 5u);
  EXPECT_TRUE(kept);
}

}  // namespace
