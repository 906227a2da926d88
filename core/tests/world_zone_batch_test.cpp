/*
 * Runs zone repair batches through WorldZoneBatch against a real world and checks that the world's
 * path grid and zone grid end up agreeing with its terrain. Field builds the terrain first, then
 * derives both grids from it, so a later terrain edit leaves them stale until a batch runs. The
 * remaining cases take away one thing the host needs, or name a cell the zones do not cover, and
 * expect the matching error message.
 */
#include "sim/match/world_zone_batch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "path_grid_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"

namespace {

namespace batch = sim::match::world_zone_batch;
using rules::locomotor_type::MovementZone;
using sim::pathfinding::core::PathGrid;
using sim::pathfinding::zone_incremental::Cell;
using sim::pathfinding::zone_map::ZoneGrid;

// A 12 x 12 field split by a rock row with a gap at (5, 6), its path and
// zone grids built.
struct Field {
  sim::world::Simulation world = sim::world::Simulation::construct({.seed = 4});
  rules::ruleset::RuleSet rules;

  Field() {
    std::vector<std::string_view> rows(12, "............");
    rows[6] = "#####.######";
    world.resolved_terrain = path_grid_support::grid_from_rows(rows);
    world.playfield_bounds = {0, -100, -1, 1000, 1000};
    sim::world::map_stores::size_to_map(*world.map_stores, 12, 12, 0, 0);
    const auto& terrain = *world.resolved_terrain;
    PathGrid path = PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
    auto zones = ZoneGrid::build_with_native_map_context(path, terrain, {}, std::nullopt, world.playfield_bounds);
    EXPECT_TRUE(zones);
    world.zone_grid = std::move(*zones);
    // The path grid is handed over last because the zone build above still reads it, and the move
    // leaves the local one used up.
    world.path_grid.replace(std::move(path));
  }

  // Both cells lie in column 5 on either side of row 6, so with the gap closed no way round is
  // left.
  bool across() const { return world.zone_grid->can_reach(MovementZone::Normal, 5, 2, false, 5, 10, false); }
  // Changes the terrain only. The path cell stays open and across() stays true until a batch over
  // (5, 6) has run.
  void close_gap() {
    auto* cell = world.resolved_terrain->cell_mut(5, 6);
    cell->land_type = 3;
    cell->zone_type = 6;
    cell->ground_walk_blocked = true;
    cell->base_ground_walk_blocked = true;
  }
};

// A batch over the closed gap republishes its path cell and splits the
// zones; a world without terrain or zones, or a playfield cell off the
// zone grid, fails with the live host's message.
TEST(WorldZoneBatch, ABatchRepublishesTheCellsAndRepairsTheLiveZones) {
  {
    Field f;
    ASSERT_TRUE(f.across());
    f.close_gap();
    batch::WorldZoneBatch host(f.world, f.rules);
    const std::vector<Cell> cells = {{5, 6}};
    const auto done = sim::pathfinding::zone_incremental::recalculate_zone_batch(host, cells);
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_FALSE(f.world.path_grid.get()->cell(5, 6)->open);
    EXPECT_FALSE(f.across());
  }

  struct Case {
    std::string what;
    bool terrain;
    bool zones;
    Cell cell;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{{"no terrain", false, true, {5, 6}, batch::kNoTerrain},
                                         {"no zone grid", true, false, {5, 6}, batch::kNoZoneOwner},
                                         {"off the zone grid", true, true, {40, 40}, batch::kNoZoneStorage}}) {
    Field f;
    if (!c.terrain) f.world.resolved_terrain.reset();
    if (!c.zones) f.world.zone_grid.reset();
    batch::WorldZoneBatch host(f.world, f.rules);
    const auto done = sim::pathfinding::zone_incremental::recalculate_zone_batch(host, std::vector<Cell>{c.cell});
    ASSERT_FALSE(done) << c.what;
    EXPECT_EQ(done.error().message(), c.error) << c.what;
  }

  Field f;
  batch::WorldZoneBatch host(f.world, f.rules);
  EXPECT_TRUE(sim::pathfinding::zone_incremental::recalculate_zone_rectangle(host, 4, 5, 0, 2));
  const auto patched = host.patch_hierarchy(5, 6);
  EXPECT_TRUE(patched);
  // The host was made while the zones existed, yet the next call fails, so it looks the zone grid
  // up in the world on each call.
  f.world.zone_grid.reset();
  ASSERT_FALSE(host.patch_hierarchy(5, 6));
  EXPECT_EQ(host.patch_hierarchy(5, 6).error().message(), batch::kNoZoneOwner);
}

}  // namespace
