/*
 * Builds a small zone grid and checks its answers, its saved form and its bookkeeping.
 * Reachability compares the zone ids of two cells on the map of one movement zone, with a bridge
 * layer query first redirected to another cell. Loading takes two steps in a fixed order:
 * from_saved restores the ground layer, then finish_native_load binds terrain and bridge records
 * and brings the redirects back. The last test separates the revision, which counts replacements,
 * from the history hash, which depends on content alone.
 */
#include "sim/pathfinding/zone_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "path_grid_support.h"
#include "util/save_codec/entry_points.h"

namespace {

using namespace sim::pathfinding::zone_map;
using sim::pathfinding::bridge_records::BridgeRecordKind;
using sim::pathfinding::core::PathGrid;

// Two rooms joined at the bottom row; (6, 1) carries a structural deck that
// a high bridge record from (1, 1) to (6, 1) covers.
const std::vector<std::string_view> kRows = {"....#...", "....#...", "....#...", "........"};
// Limits far beyond the 8 x 4 map, so that the results depend on walls and bridges and not on the
// edge of the playfield.
const std::optional<PlayfieldBounds> kEverywhere = PlayfieldBounds{0, -100, -1, 1000, 1000};

// Terrain and bridges stay beside the grid because finishing a load or rebuilding takes them again
// as arguments.
struct Match {
  ResolvedTerrainGrid terrain;
  std::vector<BridgeEndpointRecord> bridges;
  ZoneGrid grid;
};

Match match(bool deck, std::vector<std::string_view> rows = kRows) {
  Match m{path_grid_support::grid_from_rows(rows), {}, {}};
  if (deck) {
    // Cells are numbered row by row, so (6, 1) is 1 * 8 + 6 = 14. The flag has to be set before
    // the path and zone grids are built, since both are made from this terrain.
    m.terrain.write_native_cell_flags(map::cell_grid::NativeCellIdentity::real(1 * 8 + 6), 0x100);
    m.bridges.push_back({{1, 1}, {6, 1}, true, BridgeRecordKind::High});
  }
  const auto path = PathGrid::from_resolved_terrain_with_bridges(m.terrain, nullptr);
  auto grid = ZoneGrid::build_with_native_map_context(path, m.terrain, m.bridges, std::nullopt, kEverywhere);
  if (!grid) ADD_FAILURE() << grid.error().message();
  if (grid) m.grid = std::move(*grid);
  return m;
}

TEST(ZoneGrid, MapsAndReachability) {
  const auto m = match(true);
  const auto& grid = m.grid;
  ASSERT_EQ(grid.maps().size(), 13u);
  EXPECT_EQ(grid.revision(), 1u);
  EXPECT_FALSE(grid.native_load_pending());
  EXPECT_TRUE(grid.movement_classes_match(m.terrain));
  const ZoneMap* normal = grid.map_for(MovementZone::Normal);
  ASSERT_NE(normal, nullptr);
  // 2 is the first real zone id; 0 means no zone and is also the answer for a cell outside the
  // map.
  EXPECT_EQ(normal->zone_at(0, 0, false), 2u);
  EXPECT_EQ(normal->zone_at(4, 0, false), 0u);  // the wall
  EXPECT_EQ(normal->zone_at(9, 0, false), 0u);  // outside
  // The deck cell's bridge layer answers from the record's first end.
  EXPECT_EQ(normal->zone_at(6, 1, true), normal->zone_at(1, 1, false));
  EXPECT_EQ(normal->zone_at(0, 0, true), 0u);
  // These movement zones carry no redirect table, so the bridge layer answers 0 even on the deck
  // cell. Their ground layer is still read straight from the zone list, as the check on index 14
  // shows.
  for (const MovementZone zone : {MovementZone::Fly, MovementZone::Water, MovementZone::WaterBeach}) {
    EXPECT_EQ(grid.map_for(zone)->bridge_redirect, nullptr);
    EXPECT_EQ(grid.map_for(zone)->zone_at(6, 1, true), 0u);
  }
  EXPECT_EQ(grid.map_for(MovementZone::Fly)->zone_at(6, 1, false), grid.map_for(MovementZone::Fly)->zones[14]);
  // This compares pointers: the two maps hold the same table, not equal copies.
  EXPECT_EQ(grid.map_for(MovementZone::Crusher)->bridge_redirect, normal->bridge_redirect);  // shared

  // The letters f and t mark the start and the target cell; fl and tl are true for the bridge
  // layer and false for the ground.
  struct Case {
    MovementZone zone;
    std::uint16_t fx, fy;
    bool fl;
    std::uint16_t tx, ty;
    bool tl;
    bool reach;
  };
  // A zone of 0 on either side means unreachable, which is why the wall cell cannot even reach
  // itself. The last case shows that a movement zone without a map is answered before the
  // coordinates matter: (90, 90) is far outside and the result is still true.
  const std::vector<Case> cases = {
      {MovementZone::Normal, 0, 0, false, 7, 0, false, true},     // round the wall
      {MovementZone::Normal, 4, 0, false, 4, 0, false, false},    // from a zone of 0, even to itself
      {MovementZone::Normal, 0, 0, false, 9, 9, false, false},    // to outside
      {MovementZone::Normal, 6, 1, true, 0, 0, false, true},      // from the deck
      {MovementZone::Normal, 0, 0, false, 5, 1, true, true},      // covered by the record: itself
      {MovementZone::Normal, 0, 0, false, 0, 3, true, false},     // no redirect entry
      {MovementZone::Water, 0, 0, false, 7, 0, false, false},     // water cannot use land
      {MovementZone::Invalid, 90, 90, true, 91, 91, true, true},  // no map: true
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grid.can_reach(c.zone, c.fx, c.fy, c.fl, c.tx, c.ty, c.tl), c.reach)
        << static_cast<int>(c.zone) << " " << c.fx << "," << c.fy << " -> " << c.tx << "," << c.ty;
  }
  EXPECT_FALSE(grid.hierarchy_for(MovementZone::Invalid).has_value());
  // The view points back at the grid it was taken from, so it must not be used after that grid is
  // gone.
  EXPECT_EQ(grid.hierarchy_for(MovementZone::Infantry)->grid, &grid);

  // Without a structural deck there is no redirect at all.
  const auto plain = match(false);
  for (const auto& [zone, map] : plain.grid.maps()) EXPECT_EQ(map.bridge_redirect, nullptr);
  // Start and target are the same open cell, but with no redirect table the bridge layer has zone
  // 0, so the query fails.
  EXPECT_FALSE(plain.grid.can_reach(MovementZone::Normal, 0, 0, true, 0, 0, false));
}

TEST(ZoneGrid, SavedGridLoadsInTwoSteps) {
  const auto m = match(true);
  const auto bytes = util::save_codec::serialize(m.grid.saved());
  ASSERT_TRUE(bytes.has_value());
  const auto decoded = util::save_codec::deserialize<RetainedZoneGrid>(*bytes);
  ASSERT_TRUE(decoded.has_value());
  auto loaded = ZoneGrid::from_saved(decoded->value);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_TRUE(loaded->native_load_pending());
  // The ground layer answers at once; the bridge layer waits for the map.
  EXPECT_TRUE(loaded->can_reach(MovementZone::Normal, 0, 0, false, 7, 0, false));
  // The deck cell has no zone yet, although its redirect existed when the grid was saved; it
  // becomes 2 again once the load is finished.
  EXPECT_EQ(loaded->map_for(MovementZone::Normal)->zone_at(6, 1, true), 0u);
  EXPECT_EQ(loaded->hierarchy().level(0).records.size(), 1u);

  const auto other = path_grid_support::grid_from_rows({"...", "..."});
  // A 3 x 2 map cannot belong to an 8 x 4 grid. The refusal leaves the load pending, so the same
  // object can still be finished with the right map below.
  const auto mismatch = loaded->finish_native_load(other, m.bridges, kEverywhere);
  ASSERT_FALSE(mismatch.has_value());
  EXPECT_EQ(mismatch.error().message(), "saved navigation dimensions differ from the bound map");
  EXPECT_TRUE(loaded->native_load_pending());

  ASSERT_TRUE(loaded->finish_native_load(m.terrain, m.bridges, kEverywhere).has_value());
  EXPECT_FALSE(loaded->native_load_pending());
  // Finishing the load counts as a change, so the revision differs from the original's 1, while
  // the hierarchy and the hash match it.
  EXPECT_EQ(loaded->revision(), 2u);
  EXPECT_EQ(loaded->map_for(MovementZone::Normal)->zone_at(6, 1, true), 2u);
  EXPECT_EQ(loaded->hierarchy(), m.grid.hierarchy());
  EXPECT_EQ(loaded->compute_navigation_history_hash(), m.grid.compute_navigation_history_hash());

  struct Case {
    std::string name;
    void (*edit)(RetainedZoneGrid&);
    std::string error;
  };
  // Every list must agree with width x height: a width of 9 asks for 9 * 4 = 36 entries where the
  // lists hold 32. Node numbers must also have a slot in the raw rows, and classes stop at 7.
  const std::vector<Case> cases = {
      {"width", [](RetainedZoneGrid& g) { g.width = 9; }, "saved navigation plane dimensions differ"},
      {"no cells",
       [](RetainedZoneGrid& g) {
         // The lists agree with 0 x height: only the empty plane is wrong.
         g.width = 0;
         g.base_topology.movement_classes.clear();
         g.base_topology.levels.clear();
         g.base_topology.zone_ids.clear();
       },
       "saved navigation plane has no cells"},
      {"levels", [](RetainedZoneGrid& g) { g.base_topology.levels.pop_back(); },
       "saved navigation plane dimensions differ"},
      {"empty rows",
       [](RetainedZoneGrid& g) {
         // The cells still name nodes, but no row has a slot left to look them up in.
         for (auto& row : g.base_topology.raw_zone_ids_by_row) row.clear();
       },
       "saved navigation raw rows do not cover base IDs"},
      {"node past rows", [](RetainedZoneGrid& g) { g.base_topology.zone_ids[0] = 50; },
       "saved navigation raw rows do not cover base IDs"},
      {"class", [](RetainedZoneGrid& g) { g.base_topology.movement_classes[0] = 8; },
       "saved navigation movement class above 7"},
  };
  for (const auto& c : cases) {
    auto saved = m.grid.saved();
    c.edit(saved);
    const auto result = ZoneGrid::from_saved(saved);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error().message(), c.error) << c.name;
  }
  // An empty plane is refused before its rows are looked at.
  const auto empty = ZoneGrid::from_saved(RetainedZoneGrid{});
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().message(), "saved navigation plane has no cells");
}

TEST(ZoneGrid, RevisionsAndHistoryHash) {
  auto m = match(true);
  ZoneGrid& grid = m.grid;
  // Folds into a fresh hasher each time, so two results differ only if the grids' hashed content
  // differs.
  const auto fold = [](const ZoneGrid& g) {
    util::state_hasher::StateHasher hasher;
    g.fold_navigation_history(hasher);
    return hasher.finish();
  };
  const std::uint64_t first = fold(grid);
  const std::uint64_t content = grid.compute_navigation_history_hash();

  // Returns a new grid with the next revision and leaves the old one alone; grid is still at 1
  // further down.
  auto rebuilt =
      grid.rebuild_from_retained_classes_with_native_map_context(m.terrain, m.bridges, std::nullopt, kEverywhere);
  ASSERT_TRUE(rebuilt.has_value());
  EXPECT_EQ(rebuilt->revision(), 2u);
  EXPECT_EQ(fold(*rebuilt), first);  // the revision is not hashed

  // One bridge record's flag changes the hash.
  auto lowered = m.bridges;
  // Only the flag differs, with the same endpoints and terrain, so the record itself must be part
  // of the hash.
  lowered[0].active = false;
  const auto changed =
      grid.rebuild_from_retained_classes_with_native_map_context(m.terrain, lowered, std::nullopt, kEverywhere);
  ASSERT_TRUE(changed.has_value());
  EXPECT_NE(changed->compute_navigation_history_hash(), content);

  // A replaced hierarchy counts the revision and empties the cached hash.
  auto levels = grid.hierarchy().levels();
  // Clearing the edges of one node keeps the number of records, so this version passes the size
  // check, whereas the copy without records is refused.
  levels[0].edges[1].clear();
  auto restored = levels;
  restored[0].records.clear();
  EXPECT_EQ(grid.restore_saved_hierarchy(restored).error().message(),
            "saved zone level dimensions or record slots differ");
  // A refused restore changes nothing, not even the revision.
  EXPECT_EQ(grid.revision(), 1u);
  ASSERT_TRUE(grid.restore_saved_hierarchy(levels).has_value());
  EXPECT_EQ(grid.revision(), 2u);
  EXPECT_NE(fold(grid), first);
  // The rebuilt grid has the original hierarchy, so the hash returns to its first value while the
  // revision goes on to 3. A hash left over from the edited hierarchy would show here.
  grid.replace_hierarchy(rebuilt->hierarchy());
  EXPECT_EQ(grid.revision(), 3u);
  EXPECT_EQ(fold(grid), first);

  auto walled = m.terrain;
  // Edits a copy of the terrain after the grid was built. One differing cell is enough for the
  // retained classes to stop matching.
  walled.cell_mut(0, 0)->zone_type = 7;
  EXPECT_FALSE(grid.movement_classes_match(walled));
}

}  // namespace
