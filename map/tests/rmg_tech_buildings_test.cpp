/*
 * Checks placing tech buildings on a map: the ground tests in try_place, the flips for start
 * regions, the trace and repeatability. The Map fixture owns grid, regions, generator and types,
 * and context() bundles them for a call. Placements mark cells occupied in that grid and draws
 * advance that generator, so steps within a test build on one another and a repeat starts from a
 * new Map.
 */
#include "map/rmg/tech_buildings.h"

#include <gtest/gtest.h>

#include "map/rmg/grid.h"
#include "map/rmg/regions.h"
#include "map/rmg/rng.h"
#include "map/rmg/tile_blocks.h"

namespace {

using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::tech_buildings::TechPlacement;
using map::rmg::tech_buildings::Trace;
using map::rmg::urban_catalog::TechType;

struct Map {
  RmgGrid grid{70, 70};
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tile_blocks::TheaterTileBlocks blocks;
  map::rmg::rng::RmgRng rng = map::rmg::rng::RmgRng::seeded(3);
  map::rmg::regions::Regions regions;
  // Type index 0 covers 2 by 2 cells and index 1 a single cell; try_place takes these indexes.
  std::vector<TechType> types = {{"CAOILD", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}}, {"CAMISC", {{0, 0}}}};
  map::rmg::tech_buildings::TechInputs inputs{1, 74, 2, 5, 70, 70, 157, 2};
  map::rmg::tech_buildings::TechContext context() { return {grid, scratch, blocks, rng, regions, types}; }
};

TEST(RmgTechBuildings, FoundationsNeedFreeFlatClearGround) {
  Map m;
  auto ctx = m.context();
  std::vector<TechPlacement> placed;
  using map::rmg::tech_buildings::try_place;
  EXPECT_TRUE(try_place(ctx, m.inputs, 0, 50, 45, placed));
  EXPECT_EQ(placed, (std::vector<TechPlacement>{{"CAOILD", 50, 45}}));
  EXPECT_EQ(m.grid.get(51, 46)->occupied, 1);
  EXPECT_FALSE(try_place(ctx, m.inputs, 0, 50, 45, placed));  // occupied now
  // A new spot keeps this check apart from the cells occupied above. (61, 45) is the second cell
  // of the foundation at (60, 45), and one level of difference is enough to refuse it.
  m.grid.get_mut(61, 45)->level = 5;
  EXPECT_FALSE(try_place(ctx, m.inputs, 0, 60, 45, placed));
  m.scratch.get(70, 46).in_start_area = 1;
  EXPECT_FALSE(try_place(ctx, m.inputs, 0, 70, 45, placed));
  m.grid.get_mut(80, 44)->level = 8;  // (80, 45) stands behind a cliff
  EXPECT_FALSE(try_place(ctx, m.inputs, 0, 80, 45, placed));
  EXPECT_FALSE(try_place(ctx, m.inputs, 1, 40, 40, placed));  // outside the playable area at level 4
  EXPECT_FALSE(try_place(ctx, m.inputs, 1, 37, 37, placed));  // off the map
  // Failed tries append nothing, so the first placement is still the sole entry.
  EXPECT_EQ(placed.size(), 1u);
}

TEST(RmgTechBuildings, ArchipelagoStartFlipsDrawOnlyForEmptyStartRegions) {
  Map m;
  m.inputs.map_type = 0;
  map::rmg::regions::RmgRegion full;
  full.start_quota = 2;
  full.cells = {{50, 45}};
  m.regions.regions = {full};
  Trace trace;
  auto ctx = m.context();
  const auto before = m.rng;
  EXPECT_TRUE(
      map::rmg::tech_buildings::run_start_flips_traced(ctx, m.inputs, std::vector<std::uint64_t>{0}, trace, 0).empty());
  // A start quota of 2 skips the flip, so the generator has not moved.
  EXPECT_EQ(m.rng, before);

  map::rmg::regions::RmgRegion empty = full;
  empty.start_quota = 0;
  m.regions.regions.push_back(empty);
  // With no types there is nothing to place, which leaves the flip itself as the sole change to
  // the generator. The context is taken again so that it is built from the emptied list.
  m.types.clear();
  auto no_types = m.context();
  map::rmg::tech_buildings::run_start_flips_traced(no_types, m.inputs, std::vector<std::uint64_t>{0, 1}, trace, 0);
  EXPECT_EQ(m.rng.current, before.current + 1);  // one unit draw, nothing placed
  EXPECT_TRUE(trace.entries.empty());
  EXPECT_TRUE(map::rmg::tech_buildings::run_traced(no_types, m.inputs, trace, 0).empty());
}

TEST(RmgTechBuildings, EveryAttemptIsTracedBeforeItIsTried) {
  Map m;
  map::rmg::regions::RmgRegion blocked;
  blocked.start_quota = 1;
  blocked.cells = {{40, 40}};  // outside the playable area: every try fails
  map::rmg::regions::RmgRegion open = blocked;
  open.cells = {{50, 45}};
  m.regions.regions = {blocked, open};
  Trace trace;
  std::vector<TechPlacement> placed;
  auto ctx = m.context();
  EXPECT_FALSE(map::rmg::tech_buildings::place_from_region(ctx, m.inputs, 0, placed, trace, 5));
  EXPECT_TRUE(map::rmg::tech_buildings::place_from_region(ctx, m.inputs, 1, placed, trace, 5));
  ASSERT_EQ(trace.entries.size(), 2u);
  EXPECT_EQ(trace.entries[0].ordinal, 0u);
  // The failed attempt stays in the trace without a cell and uses up ordinal 0.
  EXPECT_FALSE(trace.entries[0].cell.has_value());
  EXPECT_EQ(trace.entries[1].ordinal, 1u);
  EXPECT_EQ(trace.entries[1].cell, (std::pair<std::uint16_t, std::uint16_t>(50, 45)));
  // Entity index 5 is the value passed in; the failed attempt before it did not shift it.
  EXPECT_EQ(trace.entries[1].entity_index, 5u);
  EXPECT_EQ(trace.entries[1].source, 1);
  EXPECT_EQ(trace.entries[1].name, placed[0].name);
}

TEST(RmgTechBuildings, OpenGroundMapsPlaceUpToFourBuildingsTheSameWayEachTime) {
  Map a;
  Trace trace_a;
  auto ctx_a = a.context();
  const auto placed_a = map::rmg::tech_buildings::run_traced(ctx_a, a.inputs, trace_a, 0);
  EXPECT_LE(trace_a.entries.size(), 4u);
  // An attempt can fail after being traced, so entries may outnumber placements.
  EXPECT_LE(placed_a.size(), trace_a.entries.size());
  Map b;
  Trace trace_b;
  auto ctx_b = b.context();
  EXPECT_EQ(map::rmg::tech_buildings::run_traced(ctx_b, b.inputs, trace_b, 0), placed_a);
  EXPECT_EQ(trace_b, trace_a);
}

}  // namespace
