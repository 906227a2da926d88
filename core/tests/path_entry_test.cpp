/*
 * Checks the way from a path request to the A* on small maps drawn as text rows. A request first
 * passes zone checks; with a precheck context it is then searched inside a corridor of zones, and
 * a failed corridor search cuts zone contacts and tries again, up to a fixed number of searches. A
 * counting mover entry shows whether the A* ran and how often it was started. The last test covers
 * the step before all this, in which cells on or near a bridge are replaced by bridge ends or
 * exits.
 */
#include "sim/pathfinding/path_entry.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "path_grid_support.h"

namespace {

using namespace sim::pathfinding::path_entry;
using namespace sim::pathfinding::path_entry::native_path_entry;
using sim::pathfinding::bridge_records::BridgeRecordKind;
using sim::pathfinding::core::PathGrid;
using Kind = PathSearchFailure::Kind;

// Bounds wide enough that the playfield rejects none of the cells used here; the exit test passes
// narrower ones on purpose.
const std::optional<PlayfieldBounds> kEverywhere = PlayfieldBounds{0, -100, -1, 1000, 1000};

// Open cells code 0, closed ones and the cells of `blocked` code 7.
class Entry final : public sim::pathfinding::core::SearchFootEntry {
 public:
  // Keeps a reference to the grid, so the match that owns the grid must outlive the entry.
  explicit Entry(const PathGrid& grid) : grid_(grid) {}
  std::optional<sim::pathfinding::core::TrainPose> train_pose() const override { return std::nullopt; }
  std::expected<std::uint8_t, PathSearchFailure> classify(
      const sim::pathfinding::core::SearchStep& step) const override {
    ++classified;
    // Closes the column for the mover alone. The zones are built from the grid and still treat it
    // as open, and this disagreement is what drives the retries.
    if (step.x == blocked_column) return 7;
    // A cell off the map comes back null and is classed as closed.
    const auto cell = grid_.cell(step.x, step.y);
    return cell && cell->open ? 0 : 7;
  }
  std::expected<std::uint8_t, PathSearchFailure> classify_interior_step(
      std::uint32_t, std::uint32_t, const sim::pathfinding::core::SearchStep& step) const override {
    return classify(step);
  }
  std::expected<bool, PathSearchFailure> code2_chain_jams(std::uint16_t, std::uint16_t, bool) const override {
    return false;
  }
  std::expected<sim::pathfinding::core::PreparedMarkers, PathSearchFailure> prepare_search_markers() const override {
    // Counts how often a search was set up, which the tests use as the number of corridor
    // searches.
    ++prepared;
    return sim::pathfinding::core::PreparedMarkers{};
  }
  bool is_passive_unit() const override { return false; }
  bool keeps_searching() const override { return true; }

  std::optional<std::uint16_t> blocked_column;
  // Mutable because the interface methods are const. A value of 0 proves that a request ended
  // before the A* looked at a single step.
  mutable int classified = 0;
  mutable int prepared = 0;

 private:
  const PathGrid& grid_;
};

// The three layers of one map, each derived from those before it: the path grid from the terrain,
// the zones from both.
struct Match {
  ResolvedTerrainGrid terrain;
  PathGrid path;
  ZoneGrid grid;
};

Match match(const std::vector<std::string_view>& rows) {
  Match m{path_grid_support::grid_from_rows(rows), {}, {}};
  m.path = PathGrid::from_resolved_terrain_with_bridges(m.terrain, nullptr);
  auto grid = ZoneGrid::build_with_native_map_context(m.path, m.terrain, {}, std::nullopt, kEverywhere);
  // A failed zone build is reported as a test failure, but the match is still returned with an
  // empty zone grid, so the calling test runs on.
  if (!grid) ADD_FAILURE() << grid.error().message();
  if (grid) m.grid = std::move(*grid);
  return m;
}

// Column 6 is closed in all 16 rows, which parts columns 0 to 5 from columns 7 to 15.
const std::vector<std::string_view> kRooms = {
    "......#.........", "......#.........", "......#.........", "......#.........",
    "......#.........", "......#.........", "......#.........", "......#.........",
    "......#.........", "......#.........", "......#.........", "......#.........",
    "......#.........", "......#.........", "......#.........", "......#........."};

// Start (1, 1) and goal (12, 1) lie on either side of the wall, so no case can find a path. What
// tells the cases apart is whether the zones refuse the request or the A* runs and fails.
TEST(ZonedPathSearch, ZoneChecksBeforeTheSearch) {
  auto m = match(kRooms);
  struct Case {
    std::string name;
    std::uint8_t override_zone;
    bool tube;
    bool precheck;
    std::optional<Kind> failure;  // none: the A* ran
  };
  // Its presence is what matters: passing its address turns the precheck on, and the same zone
  // mismatch is then reported as EntryZonesDiffer instead of Unreachable.
  const PrecheckContext context;
  const std::vector<Case> cases = {
      {"different rooms", kOverrideUseMovementZone, false, false, Kind::Unreachable},
      {"override skips the zones", kOverrideSkipZones, false, false, std::nullopt},
      {"a tube from start to goal", kOverrideUseMovementZone, true, false, std::nullopt},
      {"with a precheck: zones differ", kOverrideUseMovementZone, false, true, Kind::EntryZonesDiffer},
  };
  for (const auto& c : cases) {
    // The cases share one match, so a tube from an earlier case has to be removed first.
    m.terrain.tube_facts.clear();
    if (c.tube) m.terrain.tube_facts.push_back({{1, 1}, {12, 1}, 2, {2, 2}, {}});
    // A fresh entry for each case, so that its count of classified steps starts at 0.
    const Entry entry(m.path);
    const auto result = find_layered_path_zoned_marker_detailed(
        m.path, 1, 1, 0, 12, 1, &m.grid, MovementZone::Normal, c.override_zone, &m.terrain, nullptr,
        c.precheck ? &context : nullptr, entry, 0, true, kEverywhere);
    ASSERT_FALSE(result.has_value()) << c.name;  // the wall parts the rooms for the A* too
    if (c.failure) {
      EXPECT_EQ(result.error().kind, *c.failure) << c.name;
      EXPECT_EQ(entry.classified, 0) << c.name;
    } else {
      EXPECT_GT(entry.classified, 0) << c.name;
    }
  }
}

TEST(ZonedPathSearch, CorridorSearchAndRetries) {
  const auto m = match(std::vector<std::string_view>(16, "................"));
  const PrecheckContext context;
  const Entry entry(m.path);
  const auto corridor = find_layered_path_zoned_marker_detailed(m.path, 1, 1, 0, 14, 13, &m.grid, MovementZone::Normal,
                                                                kOverrideUseMovementZone, &m.terrain, nullptr, &context,
                                                                entry, 0, true, kEverywhere);
  // The same request without a precheck context, hence without a corridor; both ways must reach
  // the goal on an open map.
  const auto free = find_layered_path_zoned_marker_detailed(m.path, 1, 1, 0, 14, 13, &m.grid, MovementZone::Normal,
                                                            kOverrideUseMovementZone, &m.terrain, nullptr, nullptr,
                                                            entry, 0, true, kEverywhere);
  ASSERT_TRUE(corridor.has_value() && free.has_value());
  // The path includes the start cell as its first step and the goal as its last.
  EXPECT_EQ(corridor->front(), (sim::pathfinding::core::LayeredPathStep{1, 1, 0, false}));
  EXPECT_EQ(corridor->back(), (sim::pathfinding::core::LayeredPathStep{14, 13, 0, false}));

  // The mover cannot cross column 8, though the zones say it can. Stuck
  // at (6, 6), the retry cuts the stuck zones' contacts the mover reached:
  // the level-1 zone 6 is then cut off the only level-1 way and the
  // request ends without a second corridor search.
  Entry walled(m.path);
  walled.blocked_column = 8;
  const auto stuck = find_layered_path_zoned_marker_detailed(m.path, 1, 1, 0, 14, 13, &m.grid, MovementZone::Normal,
                                                             kOverrideUseMovementZone, &m.terrain, nullptr, &context,
                                                             walled, 0, true, kEverywhere);
  ASSERT_FALSE(stuck.has_value());
  EXPECT_EQ(stuck.error().kind, Kind::NoPath);
  // A single set-up means one corridor search: the retry found no other way through the zones and
  // gave up.
  EXPECT_EQ(walled.prepared, 1);

  const auto route = sim::pathfinding::zone_hierarchy::zone_precheck(m.grid.hierarchy(), 1, 64, MovementZone::Normal,
                                                                     {}, nullptr, nullptr);
  ASSERT_TRUE(route.has_value() && route->has_value());
  const RetryContext retry{kEverywhere, &m.grid, &m.terrain, &walled, MovementZone::Normal};
  // Starts empty, so the edges compared below all come from this one call.
  sim::pathfinding::zone_hierarchy::ZonePrecheckExclusions exclusions;
  const auto worthwhile = precheck_retry::update_hierarchical_edges(retry, **route, 6, 6, exclusions);
  ASSERT_TRUE(worthwhile.has_value());
  EXPECT_TRUE(*worthwhile);
  using Keys = std::set<sim::pathfinding::zone_hierarchy::ZoneEdgeKey>;
  // The numbers fit zones of 2 x 2 cells counted row by row from 1: cell (6, 6) is in block column
  // 3 and row 3, so 3 * 8 + 3 + 1 = 28. Its contacts 21, 29 and 37 lie beyond the blocked column
  // 8, were not reached and so are not cut.
  EXPECT_EQ(exclusions.levels[0], (Keys{{19, 28}, {20, 28}, {27, 28}, {28, 35}, {28, 36}}));
  // The same pattern with 4 x 4 blocks: cell (6, 6) is in zone 1 * 4 + 1 + 1 = 6, and its eastern
  // contacts 3, 7 and 11 stay uncut.
  EXPECT_EQ(exclusions.levels[1], (Keys{{1, 6}, {2, 6}, {5, 6}, {6, 9}, {6, 10}}));
  EXPECT_EQ(exclusions.levels[2], (Keys{{1, 3}}));
  EXPECT_LE(walled.prepared, static_cast<int>(kCorridorSearches));

  // Without terrain the retry cannot flood cells.
  Entry bare(m.path);
  bare.blocked_column = 8;
  const auto no_terrain =
      find_layered_path_zoned_marker_detailed(m.path, 1, 1, 0, 14, 13, &m.grid, MovementZone::Normal,
                                              kOverrideUseMovementZone, nullptr, nullptr, &context, bare, 0, true, {});
  ASSERT_FALSE(no_terrain.has_value());
  // The whole failure is compared, message included, so rewording the message breaks this test.
  EXPECT_EQ(no_terrain.error(), PathSearchFailure::with_message("the hierarchy retry floods map cells"));
}

// An open 8 x 8 map with a deck over (2..4, 1); (1, 1) and (5, 1) carry
// live high bridge tiles.
ResolvedTerrainGrid decked(std::uint32_t deck_flags) {
  auto terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(8, "........"));
  for (std::size_t x = 2; x <= 4; ++x) {
    // Row 1 of a map 8 cells wide starts at index 8, so x from 2 to 4 gives cells 10 to 12.
    terrain.write_native_cell_flags(map::cell_grid::NativeCellIdentity::real(8 + x), deck_flags);
  }
  terrain.bridge_set_start = 100;
  terrain.cell_mut(1, 1)->final_tile_index = 101;
  terrain.cell_mut(5, 1)->final_tile_index = 101;
  return terrain;
}

TEST(ZonedPathSearch, FiveCorridorSearchesAtMost) {
  // On a wider map every retry finds another route round the stuck zone;
  // the fifth failed corridor search ends the request, without the search
  // without corridor.
  static const std::string row(64, '.');
  // All 64 rows are views of the one string, which therefore has to outlive the call.
  const auto m = match(std::vector<std::string_view>(64, row));
  const PrecheckContext context;
  Entry walled(m.path);
  walled.blocked_column = 32;
  const auto stuck = find_layered_path_zoned_marker_detailed(m.path, 1, 1, 0, 62, 61, &m.grid, MovementZone::Normal,
                                                             kOverrideUseMovementZone, &m.terrain, nullptr, &context,
                                                             walled, 0, true, kEverywhere);
  ASSERT_FALSE(stuck.has_value());
  EXPECT_EQ(stuck.error().kind, Kind::NoPath);
  // Exactly the allowed number of set-ups: one more would mean that a search without a corridor
  // had followed.
  EXPECT_EQ(walled.prepared, static_cast<int>(kCorridorSearches));
}

TEST(NativePathEntry, BridgeProjectionsAndExits) {
  // The two records differ only in the active flag, so a different projection can come only from
  // that flag or from the deck flags.
  const BridgeEndpointRecord active{{1, 1}, {6, 1}, true, BridgeRecordKind::High};
  const BridgeEndpointRecord inactive{{1, 1}, {6, 1}, false, BridgeRecordKind::High};
  struct Case {
    std::string name;
    std::uint32_t flags;
    BridgeEndpointRecord record;
    Cell projected;  // of (4, 1) on the bridge
  };
  const std::vector<Case> cases = {
      // Without the east-west bit the offset is (x - a.x, 0): a plus (3, 0).
      {"active, offset along x", 0x100, active, {4, 1}},
      {"active, east-west: the nearer end", 0x900, active, {6, 1}},
      {"inactive: the walk ends on a live tile", 0x900, inactive, {6, 1}},
  };
  for (const auto& c : cases) {
    const auto terrain = decked(c.flags);
    const auto query = NativeCellQuery::canonical(terrain);
    const std::vector<BridgeEndpointRecord> bridges = {c.record};
    EXPECT_EQ(live_hierarchy_projection(query, bridges, query.lookup(4, 1), true, std::nullopt), c.projected) << c.name;
    // When the request is not on the bridge, the cell is returned unchanged whatever the record
    // says.
    EXPECT_EQ(live_hierarchy_projection(query, bridges, query.lookup(4, 1), false, std::nullopt), (Cell{4, 1}))
        << c.name;
  }

  const auto terrain = decked(0x900);
  const auto query = NativeCellQuery::canonical(terrain);
  // Two exits at equal distance: the one walking east.
  EXPECT_EQ(closest_bridge_exit(query, query.lookup(3, 1), {3, 1}, std::nullopt), (Cell{5, 1}));
  EXPECT_EQ(closest_bridge_exit(query, query.lookup(3, 1), {2, 1}, std::nullopt), (Cell{1, 1}));
  // Distance is measured from the given target and not from the deck cell: (4, 1) is next to the
  // east exit, but the target (0, 1) is nearer to the west one.
  EXPECT_EQ(closest_bridge_exit(query, query.lookup(4, 1), {0, 1}, std::nullopt), (Cell{1, 1}));
  // An exit outside the playfield does not count.
  const std::optional<PlayfieldBounds> left_only = PlayfieldBounds{0, -100, -1, 1000, 2};  // x + y up to 4
  // The east exit has 5 + 1 = 6, above the limit of 4, so the west exit with 1 + 1 = 2 wins
  // although the distances are equal.
  EXPECT_EQ(closest_bridge_exit(query, query.lookup(3, 1), {3, 1}, left_only), (Cell{1, 1}));
  EXPECT_EQ(closest_bridge_exit(query, query.lookup(3, 4), {0, 1}, std::nullopt), (Cell{3, 4}));  // no deck
  EXPECT_TRUE(live_high_nonrock(query, query.lookup(5, 1)));
  EXPECT_FALSE(live_high_nonrock(query, query.lookup(4, 1)));
  // Column 40 is off the 8-cell map, which must give false and not an error.
  EXPECT_FALSE(live_high_nonrock(query, query.lookup(40, 1)));

  // Within one cell of an active record's line, deck or not: an endpoint exactly.
  const std::vector<BridgeEndpointRecord> bridges = {active};
  using XY = std::pair<std::uint16_t, std::uint16_t>;
  EXPECT_EQ(resolve_bridge_endpoint(query, bridges, {XY{3, 2}}, {0, 1}, std::nullopt), (Cell{1, 1}));
  // The result is the record's own end (6, 1) and not the deck exit (5, 1). Below, (3, 5) is four
  // rows from the line and stays as it is.
  EXPECT_EQ(resolve_bridge_endpoint(query, bridges, {XY{4, 1}}, {7, 1}, std::nullopt), (Cell{6, 1}));
  EXPECT_EQ(resolve_bridge_endpoint(query, bridges, {XY{3, 5}}, {7, 1}, std::nullopt), (Cell{3, 5}));

  // The entry of a request from the deck.
  const auto entry =
      prepare_native_path_entry(nullptr, &terrain, MovementZone::Normal, 4, 1, true, 3, 1, true, std::nullopt);
  EXPECT_EQ(entry.start, (Cell{5, 1}));  // the nearer exit
  EXPECT_EQ(entry.goal, (Cell{5, 1}));   // on the deck too: exits at equal distance, the east one
  EXPECT_EQ(entry.goal_on_bridge, true);
  EXPECT_EQ(entry.same_zone, 2);
  EXPECT_TRUE(entry.use_zones);
}

}  // namespace
