#include "sim/pathfinding/native_zone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "path_grid_support.h"

namespace {

using namespace sim::pathfinding::zone_map;
using sim::pathfinding::bridge_records::BridgeRecordKind;
using sim::pathfinding::core::PathGrid;

// Two rooms parted by the wall column x = 3: raw Normal zones 2 (left) and
// 3 (right).
const std::vector<std::string_view> kRooms = {"...#....", "...#....", "...#....", "...#....",
                                              "...#....", "...#....", "...#....", "...#...."};
constexpr std::uint32_t kLeft = 2;
constexpr std::uint32_t kRight = 3;

struct Match {
  ResolvedTerrainGrid terrain;
  ZoneGrid grid;
};

// A deck over (2..5, 1) with a record from (1, 1) to (6, 1).
Match match(std::vector<BridgeEndpointRecord> bridges, const std::vector<std::string_view>& rows = kRooms,
            NativeSourceSize native = std::nullopt, void (*edit)(ResolvedTerrainGrid&) = nullptr) {
  Match m{path_grid_support::grid_from_rows(rows), {}};
  if (edit != nullptr) edit(m.terrain);
  const auto path = PathGrid::from_resolved_terrain_with_bridges(m.terrain, nullptr);
  auto grid = ZoneGrid::build_with_native_map_context(path, m.terrain, bridges, native, std::nullopt);
  if (!grid) ADD_FAILURE() << grid.error().message();
  if (grid) m.grid = std::move(*grid);
  return m;
}

void lay_deck(ResolvedTerrainGrid& terrain) {
  for (std::size_t x = 2; x <= 5; ++x) {
    terrain.write_native_cell_flags(map::cell_grid::NativeCellIdentity::real(8 + x), 0x100);
  }
  terrain.bridge_set_start = 100;
}

TEST(NativeZone, RawLookupsThroughTheNativeSquare) {
  const auto m = match({});
  struct Case {
    std::int32_t x, y;
    std::optional<std::uint32_t> zone;
  };
  const std::vector<Case> cases = {
      {1, 1, kLeft},       {6, 6, kRight}, {3, 0, 65535},  // the wall belongs to no node
      {-5, -5, kLeft},                                     // clamped to native index 0
      {8, 0, 65535},                                       // native column 8 lies off the grid: node 0
      {1000, 1000, 65535},                                 // the square's last cell
      {9, 0, kLeft},                                       // index 9 folds into (0, 1)
  };
  for (const auto& c : cases) {
    EXPECT_EQ(get_zone_id_nonbridge_native(m.grid, c.x, c.y), c.zone) << c.x << "," << c.y;
  }
  // Full 32-bit coordinates are not narrowed: 65536 + 1 is far outside.
  EXPECT_EQ(get_zone_id_nonbridge_native(m.grid, 65537, 0), 65535u);
  EXPECT_EQ(native_raw_zone(m.grid, 1, 1, MovementZone::Invalid), std::nullopt);
  EXPECT_EQ(native_raw_zone(m.grid, 1, 1, MovementZone::Water), 1u);

  // A grid that is neither square nor sized answers nothing.
  const auto wide = match({}, {"........", "........"});
  const auto query = NativeCellQuery::canonical(wide.terrain);
  EXPECT_EQ(get_zone_id_nonbridge_native(wide.grid, 1, 1), std::nullopt);
  EXPECT_EQ(can_reach_native(wide.grid, query, {std::pair<std::uint16_t, std::uint16_t>{0, 0}},
                             {std::pair<std::uint16_t, std::uint16_t>{1, 1}}, MovementZone::Normal, false, false, false,
                             std::nullopt, {8, 2}),
            std::nullopt);
  // ... but with a native size it does.
  const auto sized = match({}, {"........", "........"}, std::pair{7, 0});
  EXPECT_EQ(get_zone_id_nonbridge_native(sized.grid, 1, 1), 2u);
}

TEST(NativeZone, BridgeLayerFollowsTheRecord) {
  const BridgeEndpointRecord active{{1, 1}, {6, 1}, true, BridgeRecordKind::High};
  const BridgeEndpointRecord inactive{{1, 1}, {6, 1}, false, BridgeRecordKind::High};
  const BridgeEndpointRecord low{{1, 1}, {6, 1}, true, BridgeRecordKind::Low};
  struct Case {
    std::string name;
    BridgeEndpointRecord record;
    void (*edit)(ResolvedTerrainGrid&);
    std::optional<std::uint32_t> zone;  // at (5, 1), near the far end
    std::uint32_t ground;               // an active record of either kind joins the rooms
  };
  const std::vector<Case> cases = {
      {"active: the first end", active, lay_deck, kLeft, kLeft},
      {"inactive, far end a high bridge tile on clear", inactive,
       [](ResolvedTerrainGrid& t) {
         lay_deck(t);
         t.cell_mut(6, 1)->final_tile_index = 103;
       },
       kRight, kRight},
      {"inactive, far end on rock", inactive,
       [](ResolvedTerrainGrid& t) {
         lay_deck(t);
         t.cell_mut(6, 1)->final_tile_index = 103;
         t.cell_mut(6, 1)->land_type = 3;
       },
       kLeft, kRight},
      {"inactive, far end without a bridge tile", inactive, lay_deck, kLeft, kRight},
      {"only a low record", low, lay_deck, 0xFFFFFFFFu, kLeft},
  };
  for (const auto& c : cases) {
    const auto m = match({c.record}, kRooms, std::nullopt, c.edit);
    const auto query = NativeCellQuery::canonical(m.terrain);
    EXPECT_EQ(get_zone_id_native_in_query(m.grid, 5, 1, MovementZone::Normal, true, query), c.zone) << c.name;
    // The ground layer, and a cell without a deck, read plainly.
    EXPECT_EQ(get_zone_id_native_in_query(m.grid, 5, 1, MovementZone::Normal, false, query), c.ground) << c.name;
    EXPECT_EQ(get_zone_id_native_in_query(m.grid, 6, 2, MovementZone::Normal, true, query), c.ground) << c.name;
  }
}

TEST(NativeZone, ReachabilityAndHierarchyLookups) {
  const auto m = match({});
  const auto query = NativeCellQuery::canonical(m.terrain);
  using Coord = std::pair<std::uint16_t, std::uint16_t>;
  // Cells with x + y up to 4 lie in this playfield.
  const std::optional<PlayfieldBounds> low_rows = PlayfieldBounds{0, -100, -1, 1000, 2};
  struct Case {
    std::string name;
    Coord from, to;
    MovementZone zone;
    bool exempt;
    std::optional<PlayfieldBounds> bounds;
    std::optional<bool> reach;
  };
  const std::vector<Case> cases = {
      {"invalid zone", {90, 90}, {91, 91}, MovementZone::Invalid, false, std::nullopt, true},
      {"same room", {0, 0}, {1, 1}, MovementZone::Normal, false, low_rows, true},
      {"other room", {1, 1}, {6, 6}, MovementZone::Normal, false, std::nullopt, false},
      {"from in the diamond, off the playfield", {3, 3}, {6, 6}, MovementZone::Normal, false, low_rows, true},
      {"target exemption", {1, 1}, {5, 3}, MovementZone::Normal, true, low_rows, true},
      {"no exemption", {1, 1}, {5, 3}, MovementZone::Normal, false, low_rows, false},
      {"two cells it cannot enter", {0, 0}, {6, 6}, MovementZone::Water, false, std::nullopt, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(can_reach_native(m.grid, query, {c.from}, {c.to}, c.zone, false, false, c.exempt, c.bounds, {4, 4}),
              c.reach)
        << c.name;
  }
  // A query cell named by identity reads its coordinate through the query.
  const ZoneQueryCell by_identity{query.lookup(6, 6)};
  EXPECT_EQ(by_identity.coord(query), (std::pair<std::int16_t, std::int16_t>{6, 6}));

  const auto& level0 = m.grid.hierarchy().level(0);
  EXPECT_EQ(hierarchy_zone_at_native(m.grid, 3, 0, 0), std::nullopt);
  EXPECT_EQ(hierarchy_zone_at_native(m.grid, 0, 5, 2), level0.cell_zone_ids[2 * 8 + 5]);
  EXPECT_EQ(hierarchy_zone_at_native(m.grid, 0, 8, 0), 0u);
  // With a native size the level is read through the native square: (9, 0) folds into (1, 1).
  const auto sized = match({}, kRooms, std::pair{7, 0});
  EXPECT_EQ(hierarchy_zone_at_native(sized.grid, 0, 9, 0), sized.grid.hierarchy().level(0).cell_zone_ids[9]);
  EXPECT_EQ(hierarchy_zone_at_native(sized.grid, 1, 9, 0), sized.grid.hierarchy().level(1).cell_zone_ids[9]);
}

}  // namespace
