#include "sim/pathfinding/zone_grid_bridges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "path_grid_support.h"
#include "sim/pathfinding/zone_grid.h"

namespace {

using namespace sim::pathfinding::zone_map;
using sim::pathfinding::bridge_records::BridgeRecordKind;
using sim::pathfinding::core::PathGrid;

const std::optional<PlayfieldBounds> kEverywhere = PlayfieldBounds{0, -100, -1, 1000, 1000};
// A north and a south room parted by a wall row; a high bridge from (3, 2)
// to (3, 4) over it.
const std::vector<std::string_view> kRooms = {"........", "........", "........", "########",
                                              "........", "........", "........", "........"};
const BridgeEndpointRecord kBridge{{3, 2}, {3, 4}, false, BridgeRecordKind::High};

struct Match {
  ResolvedTerrainGrid terrain;
  ZoneGrid grid;
};

// The tile at (3, 2) has high bridge offset `offset`.
Match match(std::optional<std::uint16_t> offset, NativeSourceSize native = std::pair{4, 4}) {
  Match m{path_grid_support::grid_from_rows(kRooms), {}};
  m.terrain.bridge_set_start = 100;
  if (offset) m.terrain.cell_mut(3, 2)->final_tile_index = 100 + *offset;
  const auto path = PathGrid::from_resolved_terrain_with_bridges(m.terrain, nullptr);
  auto grid = ZoneGrid::build_with_native_map_context(path, m.terrain, {}, native, kEverywhere);
  if (!grid) ADD_FAILURE() << grid.error().message();
  if (grid) m.grid = std::move(*grid);
  return m;
}

std::uint32_t level_zone(const ZoneGrid& grid, std::size_t level, std::int16_t x, std::int16_t y) {
  return *grid.hierarchy().level(level).native_zone_at(x, y, grid.native_map_size());
}

std::size_t edges_between(const ZoneGrid& grid, std::size_t level, std::uint32_t from, std::uint32_t to) {
  const auto& list = grid.hierarchy().level(level).edges.at(from);
  return static_cast<std::size_t>(std::ranges::count_if(list, [to](const auto& e) { return e.neighbor == to; }));
}

TEST(BridgeZones, SideDirections) {
  struct Case {
    std::optional<std::uint16_t> offset;
    std::optional<std::uint8_t> side;
  };
  for (const auto& c : std::vector<Case>{{0, 0}, {2, 255}, {3, 2}, {5, 255}, {9, 0}, {15, 2}, {std::nullopt, {}}}) {
    const auto m = match(c.offset);
    EXPECT_EQ(sim::pathfinding::bridge_repair_zones::side_direction(m.terrain, 3, 2), c.side)
        << (c.offset ? *c.offset : -1);
  }
  EXPECT_EQ(sim::pathfinding::bridge_repair_zones::side_direction(match(3).terrain, -4, 2), std::nullopt);
}

TEST(BridgeZones, RepairedBridgeEdges) {
  auto m = match(3);  // side direction 2: the pairs beside the line run east and west of it
  ZoneGrid& grid = m.grid;
  const std::uint64_t generation = grid.hierarchy().memo_generation();
  const auto joined = grid.activate_repaired_bridge(m.terrain, kBridge, kEverywhere);
  ASSERT_TRUE(joined.has_value()) << joined.error().message();
  EXPECT_TRUE(*joined);  // the rooms were apart on the Normal row
  EXPECT_EQ(grid.hierarchy().memo_generation(), generation + 1);
  ASSERT_TRUE(grid.activate_repaired_bridge(m.terrain, kBridge, kEverywhere).has_value());
  // The east pair (A + east, B + east) has zones of its own on levels 0
  // and 1; on level 2 all three pairs join the same two zones.
  const std::size_t per_level[] = {2, 2, 6};
  for (std::size_t level = 0; level < 3; ++level) {
    const auto north = level_zone(grid, level, 4, 2);
    const auto south = level_zone(grid, level, 4, 4);
    EXPECT_EQ(edges_between(grid, level, north, south), per_level[level]) << level;
    EXPECT_EQ(edges_between(grid, level, south, north), per_level[level]) << level;
  }
  // Removing once takes one record per pair: on level 0 the line and the
  // west pair share their zones, so two of their four records go.
  grid.remove_bridge_zone_edges(m.terrain, kBridge);
  const auto a = level_zone(grid, 0, 3, 2);
  const auto b = level_zone(grid, 0, 3, 4);
  EXPECT_EQ(edges_between(grid, 0, a, b), 2u);
  EXPECT_EQ(edges_between(grid, 0, b, a), 2u);
  EXPECT_EQ(edges_between(grid, 0, level_zone(grid, 0, 4, 2), level_zone(grid, 0, 4, 4)), 1u);

  // Offset 2: direction 7 and its opposite 3.
  auto diagonal = match(2);
  ASSERT_TRUE(diagonal.grid.activate_repaired_bridge(diagonal.terrain, kBridge, kEverywhere).has_value());
  EXPECT_EQ(edges_between(diagonal.grid, 0, level_zone(diagonal.grid, 0, 2, 1), level_zone(diagonal.grid, 0, 2, 3)),
            1u);
  EXPECT_EQ(edges_between(diagonal.grid, 0, level_zone(diagonal.grid, 0, 4, 3), level_zone(diagonal.grid, 0, 4, 5)),
            1u);

  // A off the playfield but inside the Size diamond: edges, and false.
  auto edge = match(3);
  const std::optional<PlayfieldBounds> low_rows = PlayfieldBounds{0, -100, -1, 1000, 2};  // x + y up to 4
  const auto outside = edge.grid.activate_repaired_bridge(edge.terrain, kBridge, low_rows);
  ASSERT_TRUE(outside.has_value());
  EXPECT_FALSE(*outside);
  EXPECT_EQ(edges_between(edge.grid, 0, level_zone(edge.grid, 0, 4, 2), level_zone(edge.grid, 0, 4, 4)), 1u);

  struct Failure {
    std::optional<std::uint16_t> offset;
    NativeSourceSize native;
    std::string error;
  };
  const std::vector<Failure> failures = {
      {std::nullopt, std::pair{4, 4}, "repair bridge endpoint A is outside the proven high-tile domain"},
      {3, std::nullopt, "repair bridge has no native Map Size"},
  };
  for (const auto& f : failures) {
    auto failing = match(f.offset, f.native);
    EXPECT_EQ(failing.grid.activate_repaired_bridge(failing.terrain, kBridge, kEverywhere).error().message(), f.error);
  }
}

TEST(BridgeZones, RetainedRecordsAndExitWalk) {
  auto m = match(3);
  ZoneGrid& grid = m.grid;
  const std::vector<BridgeEndpointRecord> records = {kBridge};
  ASSERT_TRUE(grid.rebuild_base_connectivity_preserving_hierarchy(m.terrain, records).has_value());
  EXPECT_EQ(grid.connectivity_deformation(), false);
  grid.retain_bridge_records(m.terrain, records);
  EXPECT_EQ(grid.connectivity_deformation(), false);
  auto flipped = records;
  flipped[0].active = true;
  grid.retain_bridge_records(m.terrain, flipped);
  EXPECT_EQ(grid.connectivity_deformation(), std::nullopt);
  EXPECT_EQ(grid.bridge_records(), flipped);

  // A deck over (3, 3) running along y; the far ends carry bridge tiles.
  m.terrain.write_native_cell_flags(map::cell_grid::NativeCellIdentity::real(3 * 8 + 3), 0x100);
  m.terrain.cell_mut(3, 4)->final_tile_index = 103;
  using Cell = std::pair<std::uint16_t, std::uint16_t>;
  struct Case {
    std::string name;
    std::int16_t x, y;
    std::uint32_t zone;
    Cell exit;
  };
  const std::vector<Case> cases = {
      {"off the bridge: the cell", 6, 6, 999, {6, 6}},
      {"the north end's zone", 3, 3, level_zone(grid, 0, 3, 2), {3, 2}},
      {"beside the south end", 3, 3, level_zone(grid, 0, 4, 4), {4, 4}},
      {"no exit in the zone", 3, 3, 999, {0, 0}},
  };
  for (const auto& c : cases) {
    const auto found = grid.bridge_cell_for_hierarchy_zone(m.terrain, c.x, c.y, 0, c.zone, kEverywhere);
    ASSERT_TRUE(found.has_value()) << c.name;
    EXPECT_EQ(*found, c.exit) << c.name;
  }
  // Rock at the south end: no exit there.
  m.terrain.cell_mut(3, 4)->land_type = 3;
  EXPECT_EQ(grid.bridge_cell_for_hierarchy_zone(m.terrain, 3, 3, 0, level_zone(grid, 0, 4, 4), kEverywhere),
            (Cell{0, 0}));
  EXPECT_EQ(grid.bridge_cell_for_hierarchy_zone(m.terrain, 3, 3, 3, 1, std::nullopt).error().message(),
            "583820 requires the native hierarchy node");
}

}  // namespace
