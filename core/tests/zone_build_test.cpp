/*
 * Checks how a terrain grid is cut into connected areas and how those areas become zone ids for
 * each movement zone. A topology gives each cell a node number and holds, per movement zone, a raw
 * row that turns node numbers into ids; normal_zones folds the two into one id per cell. Slot 0 of
 * a raw row is no node but carries the sentinel, and real ids start at 2. The later tests cover
 * bridges, which join areas through endpoint records or redirect deck cells to an end, and the
 * checks on a restored topology.
 */
#include "sim/pathfinding/zone_build.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "path_grid_support.h"
#include "util/save_codec/entry_points.h"

namespace {

using rules::locomotor_type::MovementZone;
using sim::pathfinding::bridge_records::BridgeEndpointRecord;
using sim::pathfinding::bridge_records::BridgeRecordKind;
using sim::pathfinding::core::PathGrid;
using namespace sim::pathfinding::zone_build;
using Ids = std::vector<std::uint32_t>;
using Cell = std::pair<std::uint16_t, std::uint16_t>;

// A failed build is recorded and an empty topology returned, because an ASSERT macro cannot be
// used in a function that returns a value. The caller therefore runs on after a failure.
BaseZoneTopology topology_of(const std::vector<std::string_view>& rows, std::vector<BridgeEndpointRecord> bridges = {},
                             NativeSourceSize native = std::nullopt) {
  const auto terrain = path_grid_support::grid_from_rows(rows);
  const auto grid = PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
  auto topology = build_base_zone_topology(grid, terrain, bridges, terrain.width, terrain.height, native);
  if (!topology) {
    ADD_FAILURE() << topology.error().message();
    return {};
  }
  return std::move(*topology);
}

// Row 0 is the Normal movement zone's. A cell that zone cannot enter comes out as 0, so 0 here
// means no zone, not the first one.
std::vector<std::uint32_t> normal_zones(const BaseZoneTopology& topology, std::uint16_t width, std::uint16_t height) {
  return build_zone_map_from_base_topology(topology.zone_ids, topology.raw_zone_ids_by_row[0], width, height);
}

BridgeEndpointRecord high(Cell a, Cell b, bool active) { return {a, b, active, BridgeRecordKind::High}; }

TEST(BaseZoneTopology, NoCellsAndOneNode) {
  const auto empty = topology_of({"##", "##"});
  EXPECT_EQ(empty.node_count(), 0u);
  // With no nodes a row still has its sentinel slot, so a row is one longer than the node count
  // and is not empty.
  for (const auto& row : empty.raw_zone_ids_by_row) EXPECT_EQ(row, Ids{65535});
  EXPECT_EQ(normal_zones(empty, 2, 2), Ids(4, 0));

  const std::vector<std::string_view> open(8, "........");
  const auto one = topology_of(open);
  EXPECT_EQ(one.node_count(), 1u);
  for (const MovementZone zone : rules::locomotor_type::all_ground()) {
    const auto row = static_cast<std::size_t>(zone);
    const bool enters = zone != MovementZone::Water && zone != MovementZone::WaterBeach;
    // A zone that cannot enter the single node gets the raw id 1, which the cell map below turns
    // into 0; one that can gets 2, the first real id.
    EXPECT_EQ(one.raw_zone_ids_by_row[row], (Ids{65535, enters ? 2u : 1u})) << row;
    EXPECT_EQ(build_zone_map_from_base_topology(one.zone_ids, one.raw_zone_ids_by_row[row], 8, 8),
              Ids(64, enters ? 2 : 0));
  }
  // Slot 0 stands for no node, so the one node is at index 1. The Invalid movement zone yields
  // zeros throughout, without even the sentinel.
  const std::vector<std::uint8_t> classes = {7, 0};
  const std::vector<std::vector<std::uint32_t>> adjacency = {{}, {}};
  EXPECT_EQ(rebuild_zone_ids_for_movement_zone(classes, 1, adjacency, MovementZone::Invalid,
                                               map::cell_grid::CellGrid::for_extent(8, 8)),
            (Ids{0, 0}));
}

TEST(BaseZoneTopology, LevelStepsSplitComponentsInNodeOrder) {
  // The third column is at another level, so it parts from the flat cells although nothing blocks
  // the way. Ids follow the order in which areas are met: 2 on the left, 3 on the right.
  const auto topology = topology_of({"..5", "..5"});
  EXPECT_EQ(normal_zones(topology, 3, 2), (Ids{2, 2, 3, 2, 2, 3}));
}

TEST(BaseZoneTopology, BridgeRecordsJoinIslands) {
  const std::vector<std::string_view> rows = {"..#.."};
  struct Case {
    std::string name;
    std::vector<BridgeEndpointRecord> bridges;
    NativeSourceSize native;
    Ids zones;
  };
  // The blocked cell in the middle keeps 0 in both outcomes; a bridge joins the areas at its ends
  // and does not open the cells between them.
  const Ids joined = {2, 2, 0, 2, 2};
  const Ids apart = {2, 2, 0, 3, 3};
  const std::vector<Case> cases = {
      {"no bridge", {}, std::nullopt, apart},
      {"active", {high({1, 0}, {3, 0}, true)}, std::nullopt, joined},
      {"inactive", {high({1, 0}, {3, 0}, false)}, std::nullopt, apart},
      {"low records join too", {{{1, 0}, {3, 0}, true, BridgeRecordKind::Low}}, std::nullopt, joined},
      {"endpoint past the cells", {high({1, 0}, {3, 7}, true)}, std::nullopt, apart},
      {"native square", {high({1, 0}, {3, 0}, true)}, std::pair{4, 0}, joined},
      {"native endpoint off the grid is node 0", {high({1, 0}, {3, 3}, true)}, std::pair{4, 0}, apart},
      {"unusable native square", {high({1, 0}, {3, 0}, true)}, std::pair{2147483647, 0}, apart},
  };
  // topology_of reports a failed build, so the cases with an endpoint off the grid or an unusable
  // native size also show that the build succeeds and merely leaves the islands apart.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(normal_zones(topology_of(rows, test.bridges, test.native), 5, 1), test.zones);
  }
}

TEST(BaseZoneTopology, SentinelFollowsTheGridKind) {
  struct Case {
    std::uint16_t width, height;
    std::uint32_t sentinel;
  };
  // The length of each side decides, not the number of cells: 600 x 100 is 60000 cells and gets
  // the wide sentinel, while 512 x 512 is 262144 and keeps 0xFFFF. A side of 512 is still standard
  // and 513 is not.
  for (const Case test : {Case{600, 100, 0xFFFFFFFFu}, Case{512, 512, 0xFFFFu}, Case{100, 513, 0xFFFFFFFFu}}) {
    const std::size_t cells = std::size_t{test.width} * test.height;
    const auto topology =
        rebuild_base_zone_topology(std::vector<std::uint8_t>(cells, 7), std::vector<std::uint8_t>(cells, 0), false, {},
                                   test.width, test.height, std::nullopt);
    ASSERT_TRUE(topology.has_value());
    // All cells are class 7, so there are no nodes and the row holds the sentinel alone.
    EXPECT_EQ(topology->raw_zone_ids_by_row[4], Ids{test.sentinel}) << test.width << "x" << test.height;
  }
}

TEST(BaseZoneTopology, RunningOutOfZoneIdsFailsTheBuild) {
  // 256 x 256 isolated cells: one more area than a standard grid has ids for
  // between 2 and the sentinel.
  const std::uint16_t side = 512;
  // Open cells sit only at even x and even y, so no two touch, not even at a corner, and each one
  // becomes an area of its own.
  std::vector<std::uint8_t> classes(std::size_t{side} * side, 7);
  for (std::size_t y = 0; y < side; y += 2) {
    for (std::size_t x = 0; x < side; x += 2) classes[y * side + x] = 0;
  }
  auto topology = rebuild_base_zone_topology(classes, std::vector<std::uint8_t>(classes.size(), 0), false, {}, side,
                                             side, std::nullopt);
  ASSERT_FALSE(topology.has_value());
  EXPECT_EQ(topology.error().message(), "zone ids run out: movement zone Normal has more than 65533 connected areas");

  // One area fewer fits: the last id handed out is 65534.
  classes[0] = 7;
  // Closing x = 0, 2 and 4 of row 0 leaves 65536 - 3 = 65533 areas, exactly as many as there are
  // ids from 2 to 65534.
  classes[2] = 7;
  classes[4] = 7;
  topology = rebuild_base_zone_topology(classes, std::vector<std::uint8_t>(classes.size(), 0), false, {}, side, side,
                                        std::nullopt);
  ASSERT_TRUE(topology.has_value());
  EXPECT_EQ(std::ranges::max(topology->raw_zone_ids_by_row[0]), 65535u);  // the sentinel
  // Ids rise with the node order, so the last slot holds the highest one. The maximum of the row
  // cannot show it, since slot 0 is larger.
  EXPECT_EQ(topology->raw_zone_ids_by_row[0].back(), 65534u);
}

TEST(BridgeRecords, FindHighBridgeRecordIndex) {
  const std::vector<BridgeEndpointRecord> bridges = {
      {{1, 0}, {1, 5}, true, BridgeRecordKind::Low},
      high({1, 0}, {1, 5}, false),
      high({0, 3}, {4, 3}, true),
  };
  struct Case {
    // The search begins at this index and returns a position in the whole list, so a caller can go
    // on from found + 1. A start at or past the end finds nothing.
    std::size_t start;
    std::int16_t x, y;
    // How far the cell may lie to the side of the bridge line. It does not lengthen the bridge:
    // (2, 2) is found with 1, but (1, 6), one past the end at y = 5, is not.
    std::uint16_t tolerance;
    std::optional<std::size_t> found;
  };
  // The first case skips record 0, which covers the same cells but is Low, and returns record 1
  // although it is inactive. The search looks at the kind and the line, not at the active flag.
  const Case cases[] = {
      {0, 1, 2, 0, 1},
      {0, 2, 2, 0, std::nullopt},
      {0, 2, 2, 1, 1},
      {2, 1, 3, 0, 2},
      {0, 1, 6, 1, std::nullopt},
      {0, 4, 4, 1, 2},
      {3, 1, 2, 1, std::nullopt},
      {9, 1, 2, 1, std::nullopt},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(find_high_bridge_record_index(bridges, test.start, test.x, test.y, test.tolerance), test.found)
        << test.start << " " << test.x << "," << test.y << " t" << test.tolerance;
  }
}

TEST(BridgeRedirect, StructuralCellsAndTheirNeighbours) {
  // A bridge along y over column 1: (1, 1) and (1, 2) structural, (1, 3) a
  // bridge tile cell at the far end.
  const auto make = [](std::uint8_t far_end_land, bool structural) {
    auto terrain = path_grid_support::grid_from_rows({"...", "...", "...", "...", "..."});
    terrain.bridge_set_start = 100;
    if (structural) {
      terrain.cell_mut(1, 1)->bridge_facts.raw_flags = 0x100;
      terrain.cell_mut(1, 2)->bridge_facts.raw_flags = 0x100;
    }
    // With the bridge set starting at 100, tile 102 falls inside it, which makes (1, 3) a bridge
    // tile cell without the structural flag.
    terrain.cell_mut(1, 3)->final_tile_index = 102;
    terrain.cell_mut(1, 3)->land_type = far_end_land;
    return terrain;
  };
  const auto clear_end = make(0, true);
  const auto rock_end = make(3, true);
  const std::vector<BridgeEndpointRecord> active = {high({1, 0}, {1, 3}, true)};
  const std::vector<BridgeEndpointRecord> fallen = {high({1, 0}, {1, 3}, false)};

  const auto standing = build_bridge_redirect(&clear_end, active, 3, 5);
  ASSERT_TRUE(standing);
  // One entry per cell, stored row by row, so (x, y) is at y * 3 + x. An entry without a value
  // means that no record covers the cell.
  ASSERT_EQ(standing->size(), 15u);
  EXPECT_EQ((*standing)[1 * 3 + 1], Cell(1, 0));
  EXPECT_EQ((*standing)[2 * 3 + 1], Cell(1, 0));
  EXPECT_EQ((*standing)[1 * 3 + 0], Cell(0, 1));  // beside the bridge: itself
  EXPECT_EQ((*standing)[3 * 3 + 2], Cell(2, 3));
  EXPECT_EQ((*standing)[4 * 3 + 1], std::nullopt);  // past the bridge's y range

  // With an inactive record the deck cell goes to the far end (1, 3) when that end is clear. Rock
  // there sends it back to the first end (1, 0), as an active record would.
  EXPECT_EQ((*build_bridge_redirect(&clear_end, fallen, 3, 5))[1 * 3 + 1], Cell(1, 3));
  EXPECT_EQ((*build_bridge_redirect(&rock_end, fallen, 3, 5))[2 * 3 + 1], Cell(1, 0));
  EXPECT_EQ(bridge_redirect_for_structural_cell(clear_end, {}, 1, 1), std::nullopt);

  const auto no_structure = make(0, false);
  // Without terrain or a structural cell the result is a null pointer, not a table of empty
  // entries, so callers must test the pointer before indexing.
  EXPECT_EQ(build_bridge_redirect(&no_structure, active, 3, 5), nullptr);
  EXPECT_EQ(build_bridge_redirect(nullptr, active, 3, 5), nullptr);
}

TEST(BaseZoneTopology, SavedFormRoundTripsAndRestoredChecks) {
  const auto topology = topology_of({"..#..", "..#.."}, {high({1, 0}, {3, 0}, true)}, std::pair{4, 0});
  const auto bytes = util::save_codec::serialize(topology);
  ASSERT_TRUE(bytes.has_value());
  const auto restored = util::save_codec::deserialize<BaseZoneTopology>(*bytes);
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->value, topology);
  EXPECT_TRUE(topology.check_restored().has_value());

  // Each edit breaks one rule that the lists keep between them: one level per cell, classes up to
  // 7, rows that are filled and equally long, and node numbers that fall inside the rows. Bytes
  // can decode well and still break these, hence the separate check.
  struct Case {
    std::string name;
    void (*spoil)(BaseZoneTopology&);
  };
  const Case cases[] = {
      {"short levels", [](BaseZoneTopology& t) { t.levels.pop_back(); }},
      {"class above 7", [](BaseZoneTopology& t) { t.movement_classes[0] = 8; }},
      {"empty row", [](BaseZoneTopology& t) { t.raw_zone_ids_by_row[3].clear(); }},
      {"uneven rows", [](BaseZoneTopology& t) { t.raw_zone_ids_by_row[12].push_back(2); }},
      {"node past the rows", [](BaseZoneTopology& t) { t.zone_ids[0] = 9; }},
  };
  for (const Case& test : cases) {
    // Each case starts from a fresh copy, so a refusal can only come from its own edit.
    BaseZoneTopology spoiled = topology;
    test.spoil(spoiled);
    EXPECT_FALSE(spoiled.check_restored().has_value()) << test.name;
  }
}

}  // namespace
