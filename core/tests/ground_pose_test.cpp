/*
 * Checks how a position's cell, offset and height become world leptons and back, and how terrain,
 * ramps and bridge decks supply the surface under an object. The tests that need terrain each
 * build the same small grid, so their expected heights rest on its levels: level 2 gives 208
 * leptons and the deck at level 6 gives 624. They go from bare positions through ground queries to
 * whole objects held in PoseFacts. Where the ground can't be read, they pin what comes back
 * instead: an error, an empty value or the stored level.
 */
#include "sim/game_entity/motion/ground_pose.h"

#include <gtest/gtest.h>

#include <vector>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "path_grid_support.h"
#include "sim/pathfinding/core.h"

namespace {

using namespace sim::movement::ground_pose;
using map::entities::EntityCategory;

// A 4 x 2 grid of level 2: row 0 has ramps 0, 1, 3 and 17, row 1 ramp 21 at
// x 0 and a high bridge deck of level 6 at x 1.
ResolvedTerrainGrid sloped_grid() {
  auto cells = path_grid_support::open_cells(4, 2);
  for (auto& cell : cells) cell.level = 2;
  cells[1].slope_type = 1;
  cells[2].slope_type = 3;
  cells[3].slope_type = 17;
  // Cells are stored row by row, so with a width of 4 index 4 is cell (0, 1) and index 5 is cell
  // (1, 1).
  cells[4].slope_type = 21;
  cells[5].bridge_facts.raw_flags = 0x180;
  cells[5].bridge_facts.fixed_deck_level = 6;
  return ResolvedTerrainGrid::from_cells(4, 2, std::move(cells));
}

TEST(GroundPose, PutWorldXyClampsTheCellAndKeepsTheRest) {
  struct Case {
    std::int32_t x;
    std::uint16_t cell;
    std::int32_t offset;
  };
  // The cell is clamped to 0..65535 and the offset takes up the difference, so cell * 256 + offset
  // still gives x. For 16777226 the cell would be 65536; it stays at 65535 and the offset becomes
  // 16777226 - 65535 * 256 = 266.
  for (const Case c :
       {Case{-1, 0, -1}, Case{16777226, 65535, 266}, Case{0, 0, 0}, Case{513, 2, 1}, Case{-256, 0, -256}}) {
    Position position;
    position.put_world_xy({c.x, 7});
    EXPECT_EQ(position.rx, c.cell) << c.x;
    EXPECT_EQ(position.sub_x.whole(), c.offset) << c.x;
    EXPECT_EQ(position_world_xy(position), (WorldXy{c.x, 7})) << c.x;
  }
  // Fraction bits never reach the world coordinate.
  Position fractional;
  fractional.rx = 1;
  // The whole part is 3 and all the fraction bits are set, so rounding would show as 260 instead
  // of 256 + 3 = 259.
  fractional.sub_x = FixedI32{0x0003FFFF};
  EXPECT_EQ(position_world_xy(fractional).x, 259);
}

TEST(GroundPose, HeightsFromLevelAndExactZ) {
  Position position;
  // The level byte is read as signed: 200 stands for -56, and -56 * 104 = -5824. Once an exact
  // height is set it wins over the level.
  position.z = 200;
  EXPECT_EQ(position_world_coord(position).z, -5824);
  position.exact_z_leptons = 17;
  EXPECT_EQ(position_world_coord(position).z, 17);

  struct Case {
    std::int32_t z;
    std::uint8_t level;
  };
  // The level is the height divided by 104, cut toward zero, then stored as a byte: -1 gives 0 and
  // not -1, while -104 gives -1, kept as 0xFF.
  for (const Case c : {Case{-1, 0}, Case{416, 4}, Case{-104, 0xFF}, Case{103, 0}}) {
    Position moved;
    const Position copy = moved.at_location_with_level({300, 40, c.z});
    EXPECT_EQ(moved.z, c.level) << c.z;
    EXPECT_EQ(moved.exact_z_leptons, c.z);
    EXPECT_EQ(copy, moved);
  }
  Position kept;
  kept.z = 9;
  kept.put_location({10, 20, 30});
  EXPECT_EQ(kept.z, 9);
  EXPECT_EQ(kept.exact_z_leptons, 30);
}

TEST(GroundPose, SlopeHeightsAndTheirErrors) {
  const ResolvedTerrainGrid grid = sloped_grid();
  const auto query = NativeCellQuery::canonical(grid);
  // The ramps add to the flat 208 according to the offset inside the cell. Ramp 1 adds nothing at
  // x offset 0 and 103 at 255, ramp 3 adds 104 at offset 0, and ramp 17 adds 52 at both points
  // tried.
  struct Case {
    std::int32_t x, y;
    std::int32_t height;
  };
  // Level 2 is 208 leptons.
  for (const Case c : {Case{10, 10, 208}, Case{256 + 255, 5, 311}, Case{256, 5, 208}, Case{512, 5, 312},
                       Case{768, 5, 260}, Case{768 + 200, 100, 260}}) {
    const auto height = query_ground_height(query, {c.x, c.y});
    ASSERT_TRUE(height.has_value()) << c.x;
    EXPECT_EQ(*height, c.height) << c.x;
  }
  const auto broken = query_ground_height(query, {5, 256 + 5});
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().message(), "native ground query: UnsupportedGroundSlope(21)");

  // The path grid stands in without a terrain; its error has no prefix.
  const auto path_grid = sim::pathfinding::core::PathGrid::from_resolved_terrain_with_bridges(grid, nullptr);
  EXPECT_EQ(ground_at({256 + 255, 5}, nullptr, &path_grid), GroundHeight(311));
  EXPECT_EQ(ground_at({5, 256 + 5}, nullptr, &path_grid)->error().message(), "UnsupportedGroundSlope(21)");
  // x = 1024 lies in cell 4, one past the last column. That gives an empty result, unlike the
  // unsupported ramp above, which gives a result holding an error.
  EXPECT_FALSE(ground_at({4 * 256, 5}, nullptr, &path_grid).has_value());
  EXPECT_FALSE(ground_at({5, 5}, nullptr, nullptr).has_value());
  // A failure keeps the caller's height.
  EXPECT_EQ(supported_ground(ground_at({5, 256 + 5}, &grid, nullptr), {5, 261}), std::nullopt);
}

TEST(GroundPose, BridgeDecksAndObjectHeights) {
  const ResolvedTerrainGrid grid = sloped_grid();
  const auto query = NativeCellQuery::canonical(grid);
  PoseFacts object;
  object.position.put_world_xy({256 + 128, 256 + 128});  // over the deck of level 6
  object.on_bridge = true;
  EXPECT_EQ(object_world_z_leptons(object, &grid), 624);
  EXPECT_EQ(query_surface_z(query, {384, 384}, true), GroundHeight(624));
  EXPECT_EQ(query_object_cell_height(query, {384, 384}, true), 6);
  // Beside the deck: the ground plus the deck rise.
  object.position.put_world_xy({10, 10});
  EXPECT_EQ(object_world_z_leptons(object, &grid), 208 + 416);
  EXPECT_EQ(query_object_cell_height(query, {10, 10}, true), 6);
  EXPECT_EQ(query_surface_z(query, {10, 10}, false), GroundHeight(208));
  object.on_bridge = false;
  EXPECT_EQ(object_world_z_leptons(object, &grid), 208);
  // Without terrain, or with a ramp past the table, the level stands.
  object.position.z = 3;
  EXPECT_EQ(object_world_z_leptons(object, nullptr), 312);
  object.position.put_world_xy({5, 261});
  EXPECT_EQ(object_world_z_leptons(object, &grid), 312);

  // The height passed in counts only where the cell has no deck: over the deck the answer is 624
  // whatever the 50, elsewhere it is 50 + 416 = 466.
  EXPECT_EQ(deck_surface_z(query, query.lookup_world(384, 384), 50), 624);
  EXPECT_EQ(deck_surface_z(query, query.lookup_world(10, 10), 50), 466);
  EXPECT_EQ(corrected_deck_z(grid, 5), 624);
  EXPECT_EQ(corrected_deck_z(grid, 4), std::nullopt);
}

TEST(GroundPose, SetHeightFollowsTheSurface) {
  const ResolvedTerrainGrid grid = sloped_grid();
  struct Case {
    std::int32_t x, y;
    bool on_bridge;
    bool with_grid;
    std::optional<std::int32_t> exact;
  };
  // The 5 is a height above the surface. Without a grid the ground counts as 0, so a bridge object
  // gets 416 + 5. The unsupported ramp leaves the exact height unset.
  for (const Case c : {Case{384, 384, true, true, 624 + 5}, Case{384, 384, false, true, 208 + 5},
                       Case{10, 10, true, true, 208 + 416 + 5}, Case{10, 10, false, false, 5},
                       Case{10, 10, true, false, 416 + 5}, Case{5, 261, false, true, std::nullopt}}) {
    Position position;
    position.put_world_xy({c.x, c.y});
    position.set_height(c.on_bridge, 5, c.with_grid ? &grid : nullptr, nullptr);
    EXPECT_EQ(position.exact_z_leptons, c.exact) << c.x << "," << c.y << " " << c.on_bridge;
  }
  // Unlike set_height, this reports the lack of terrain as empty and doesn't assume a ground of 0.
  EXPECT_EQ(ground_surface_z_at({10, 10}, false, nullptr, nullptr), std::nullopt);
  EXPECT_EQ(ground_surface_z_at({10, 10}, true, &grid, nullptr), 208 + 416);
  EXPECT_EQ(ground_surface_z_at({384, 384}, true, &grid, nullptr), 624);
}

TEST(GroundPose, StructuresMeasureFromTheirFoundationCentre) {
  PoseFacts building;
  building.position.put_world_xy({128, 128});
  building.position.exact_z_leptons = 0;
  building.category = EntityCategory::Structure;
  building.foundation_width = 2;
  building.foundation_height = 3;
  // The stored position is the centre of the first cell. Width 2 moves x to 128 + 128 = 256 and
  // height 3 moves y to 128 + 2 * 128 = 384, while object_location stays at the stored point.
  EXPECT_EQ(object_center_xy(building), (WorldXy{256, 384}));
  EXPECT_EQ(object_get_coords(building, nullptr), (WorldCoord{256, 384, 0}));
  EXPECT_EQ(object_location(building, nullptr), (WorldCoord{128, 128, 0}));
  building.category = EntityCategory::Unit;
  EXPECT_EQ(object_center_xy(building), (WorldXy{128, 128}));
}

}  // namespace
