/*
 * Checks the zone precheck, which finds out on a coarse graph whether and how a mover can get from
 * one zone to another. zone_precheck works from level 2 down to level 0, and the route found on
 * one level limits which zones the next finer level may enter. Results are remembered in the
 * hierarchy's memo or in a separate threat memo, depending on the threat weight and the
 * exclusions. The level 0 route then becomes a corridor that confines the cell search. Small
 * graphs made by hand pin costs, ties and errors, and hierarchies built from text maps pin whole
 * routes.
 */
#include "sim/pathfinding/reachability_precheck.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <tuple>
#include <vector>

#include "path_grid_support.h"
#include "sim/pathfinding/zone_hierarchy_build.h"

namespace {

using namespace sim::pathfinding::zone_hierarchy;
using sim::pathfinding::core::PathGrid;
using Route = std::vector<std::uint32_t>;

// Hands the double over by its bit pattern, so the weight arrives exactly as written.
NativeF64Bits weight(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }

// The defaults give a class 0 zone under parent 1 with a seed, so a case spells out only what
// differs and {} is a plain zone.
struct Zone {
  std::uint32_t parent = 1;
  std::uint8_t type = 0;
  // The index that a threat lookup starts from. A zone without one makes a search with threat
  // fail, as a case further down shows.
  std::optional<std::int32_t> seed = 131;
};
using Edge = std::tuple<std::uint32_t, std::uint32_t, std::uint8_t>;

// Zones 1 to n of a 16 x 16 level, each edge listed on both ends.
ZoneLevelGraph level_of(const std::vector<Zone>& zones, const std::vector<Edge>& edges) {
  // The empty graph already holds record 0, the null zone, so the first zone listed gets id 1 and
  // the edges count from 1.
  auto graph = ZoneLevelGraph::empty(16, 16);
  for (const Zone& zone : zones) {
    const auto id = static_cast<std::uint32_t>(graph.records.size());
    EXPECT_TRUE(graph.append_record(ZoneRecord{id, zone.parent, zone.type, zone.seed}));
  }
  for (const auto& [a, b, flag] : edges) {
    graph.edges.at(a).push_back({b, flag});
    graph.edges.at(b).push_back({a, flag});
  }
  return graph;
}

// A top level of one zone: start and goal meet in it, so level 2 passes and the finer levels
// decide the outcome.
ZoneLevelGraph single_top() { return level_of({{0, 0, 131}}, {}); }

// The levels go from fine to coarse. A parent is an id in the next level, so the parents named in
// l0 must exist in l1, and those in l1 in l2.
ZoneHierarchy hierarchy_of(ZoneLevelGraph l0, ZoneLevelGraph l1, ZoneLevelGraph l2) {
  return ZoneHierarchy(ZoneLevels{std::move(l0), std::move(l1), std::move(l2)});
}

// Takes a text map through the real build steps: terrain, path grid without bridges, base
// topology, then the hierarchy. The routes found on it therefore depend on how zones are cut and
// numbered there.
ZoneHierarchy built_hierarchy(const std::vector<std::string_view>& rows) {
  const auto terrain = path_grid_support::grid_from_rows(rows);
  const auto grid = PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
  const auto topology = sim::pathfinding::zone_build::build_base_zone_topology(grid, terrain, {}, terrain.width,
                                                                               terrain.height, std::nullopt);
  EXPECT_TRUE(topology.has_value());
  auto built = sim::pathfinding::zone_build::hierarchy::build_zone_hierarchy_with_query(
      *topology, &terrain, {}, terrain.width, terrain.height, {});
  EXPECT_TRUE(built.has_value());
  return std::move(*built);
}

// On this map the zones form square grids: 8 by 8 at level 0, 4 by 4 at level 1 and 2 by 2 at
// level 2, numbered row by row from 1. Level 0 zone 28 is in row 3, column 3 counted from 0, so
// its parent is zone 6 and that one's parent zone 1.
std::vector<std::string_view> open16() { return std::vector<std::string_view>(16, "................"); }

// Sums over all levels and shards, so a test need not know which shard an entry went to.
std::size_t memo_entries(const PrecheckMemo& memo) {
  std::size_t total = 0;
  for (std::size_t l = 0; l < kLevelCount; ++l) {
    for (std::size_t s = 0; s < kMemoShards; ++s) total += memo.entries(l, s);
  }
  return total;
}

// Keeps two outcomes apart: an error fails the test at once, while a precheck that ran and found
// no route comes back as nullopt. A found route is cut down to its three zone lists for
// comparison.
std::optional<std::array<Route, 3>> routes(const PrecheckAnswer& answer) {
  EXPECT_TRUE(answer.has_value()) << answer.error().message();
  if (!answer || !*answer) return std::nullopt;
  return std::array<Route, 3>{(*answer)->level(0).zone_route, (*answer)->level(1).zone_route,
                              (*answer)->level(2).zone_route};
}

TEST(ZonePrecheck, RoutesLevelByLevel) {
  const auto hierarchy = built_hierarchy(open16());
  // One zone: its parents' zones at levels 1 and 2.
  EXPECT_EQ(routes(zone_precheck(hierarchy, 28, 28, MovementZone::Normal, {}, nullptr, nullptr)),
            (std::array<Route, 3>{Route{28}, Route{6}, Route{1}}));
  // Corner to corner: the diagonal, each corner contact costing 1.001
  // against 2 for the way round.
  const auto across = routes(zone_precheck(hierarchy, 1, 64, MovementZone::Normal, {}, nullptr, nullptr));
  ASSERT_TRUE(across.has_value());
  EXPECT_EQ((*across)[2], (Route{1, 4}));
  // A diagonal step adds one row and one column to the id: 4 + 1 = 5 at level 1 and 8 + 1 = 9 at
  // level 0.
  EXPECT_EQ((*across)[1], (Route{1, 6, 11, 16}));
  EXPECT_EQ((*across)[0], (Route{1, 10, 19, 28, 37, 46, 55, 64}));
  EXPECT_TRUE((*zone_precheck(hierarchy, 1, 64, MovementZone::Normal, {}, nullptr, nullptr))
                  ->level(0)
                  .marked_zones.contains(37));

  // Water cannot enter land: none already at level 2; one zone is never tested.
  EXPECT_EQ(routes(zone_precheck(hierarchy, 1, 64, MovementZone::Water, {}, nullptr, nullptr)), std::nullopt);
  EXPECT_TRUE(routes(zone_precheck(hierarchy, 5, 5, MovementZone::Water, {}, nullptr, nullptr)).has_value());
  // Missing endpoint records give none.
  EXPECT_EQ(routes(zone_precheck(hierarchy, 0, 5, MovementZone::Normal, {}, nullptr, nullptr)), std::nullopt);
  // 900 is past the 64 zones of this level, and the 0 above is the null zone.
  EXPECT_EQ(routes(zone_precheck(hierarchy, 5, 900, MovementZone::Normal, {}, nullptr, nullptr)), std::nullopt);
}

TEST(ZonePrecheck, CostsTiesAndParentExemption) {
  struct Case {
    std::string name;
    std::vector<Zone> l0;
    std::vector<Edge> edges;
    std::optional<Route> route;  // level 0, 1 to 4
  };
  // An edge costs 1, or 1.001 with flag 1 for a corner contact. In the first case 1-2-4 costs 2
  // and 1-3-4 costs 2.001, so zone 2 wins. Entering class 1 costs nothing, which makes zone 3 the
  // cheaper way in the third case. A zone whose parent is off the level 1 route is refused unless
  // its class is 1.
  const std::vector<Case> cases = {
      {"corner edge loses a tie", {{}, {}, {}, {}}, {{1, 2, 0}, {2, 4, 0}, {1, 3, 1}, {3, 4, 0}}, Route{1, 2, 4}},
      {"the other way round", {{}, {}, {}, {}}, {{1, 2, 1}, {2, 4, 0}, {1, 3, 0}, {3, 4, 0}}, Route{1, 3, 4}},
      {"class 1 enters free", {{}, {1, 0}, {1, 1}, {}}, {{1, 2, 0}, {2, 4, 0}, {1, 3, 0}, {3, 4, 0}}, Route{1, 3, 4}},
      {"parent off the route", {{}, {2, 0}, {}, {}}, {{1, 2, 0}, {2, 4, 0}}, std::nullopt},
      {"class 1 exempt", {{}, {2, 1}, {}, {}}, {{1, 2, 0}, {2, 4, 0}}, Route{1, 2, 4}},
      {"impassable class", {{}, {1, 2}, {}, {}}, {{1, 2, 0}, {2, 4, 0}}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Level 1: zone 1 holds the route; zone 2 is apart from it.
    const auto hierarchy =
        hierarchy_of(level_of(c.l0, c.edges), level_of({{1, 0, 131}, {1, 0, 131}}, {}), single_top());
    // Crusher may enter classes 0 and 1.
    const auto answer = routes(zone_precheck(hierarchy, 1, 4, MovementZone::Crusher, {}, nullptr, nullptr));
    // A case without a route expects the precheck to run without error and find none.
    if (!c.route) {
      EXPECT_EQ(answer, std::nullopt) << c.name;
    } else {
      ASSERT_TRUE(answer.has_value()) << c.name;
      EXPECT_EQ((*answer)[0], *c.route) << c.name;
    }
  }
}

TEST(ZonePrecheck, MemoChoiceAndExclusions) {
  // Level-1 zones 1 and 2 meet through one edge.
  const auto make = [] {
    return hierarchy_of(level_of({{1}, {2}}, {{1, 2, 0}}), level_of({{1}, {1}}, {{1, 2, 0}}), single_top());
  };
  const ThreatInput calm{[](std::int32_t) -> util::Result<std::int32_t> { return 0; }, weight(0.00001)};
  // Shares the calm callback, so the weight alone makes the difference between the two inputs.
  const ThreatInput wary{calm.threat, weight(0.001)};
  struct Case {
    std::string name;
    ZonePrecheckExclusions exclusions;
    const ThreatInput* threat;
    bool threat_memo;
    bool routed;
    std::size_t hierarchy_entries;
    std::size_t threat_entries;
  };
  ZonePrecheckExclusions cut;
  // The key is made from (2, 1) while the search goes from 1 to 2, so an edge has the same key in
  // both directions.
  cut.levels[1].insert(zone_edge_key(2, 1));
  // A stored precheck leaves three entries, one per level. A weight up to the threshold counts as
  // no threat and uses the hierarchy's memo even when a threat memo is at hand. Above it the
  // result goes to the threat memo or, without one, nowhere. With exclusions nothing is stored, as
  // the result holds for that set alone.
  const std::vector<Case> cases = {
      {"plain", {}, nullptr, false, true, 3, 0},
      {"weight at the threshold", {}, &calm, true, true, 3, 0},
      {"weight above, no memo", {}, &wary, false, true, 0, 0},
      {"weight above, threat memo", {}, &wary, true, true, 0, 3},
      {"excluded edge", cut, nullptr, true, false, 0, 0},
  };
  for (const auto& c : cases) {
    // Each case gets a new hierarchy, so that no entries from an earlier case are counted.
    const auto hierarchy = make();
    ThreatPrecheckMemo threat_memo;
    const auto answer = zone_precheck(hierarchy, 1, 2, MovementZone::Normal, c.exclusions, c.threat,
                                      c.threat_memo ? &threat_memo : nullptr);
    ASSERT_TRUE(answer.has_value()) << c.name;
    EXPECT_EQ(answer->has_value(), c.routed) << c.name;
    EXPECT_EQ(memo_entries(hierarchy.memo()), c.hierarchy_entries) << c.name;
    EXPECT_EQ(memo_entries(threat_memo.memo()), c.threat_entries) << c.name;
  }
  // A threat memo serves only the weight it first saw.
  ThreatPrecheckMemo memo;
  // This first question already ties the memo to 0.5. That is why 0.25 is refused next and 0.5
  // still holds after it.
  EXPECT_TRUE(memo.holds(weight(0.5)));
  EXPECT_FALSE(memo.holds(weight(0.25)));
  EXPECT_TRUE(memo.holds(weight(0.5)));

  // An answer from the memo equals a fresh one after the memo is emptied.
  auto hierarchy = built_hierarchy({"........", "..####..", "..#.....", "..#.##..", "....#...", "........"});
  const std::uint32_t from = hierarchy.level(0).cell_zone_ids.front();
  // Cell ids are stored row by row, so row 3, column 3 of a map 8 wide is index 3 * 8 + 3 = 27.
  const std::uint32_t to = hierarchy.level(0).cell_zone_ids[3 * 8 + 3];  // inside the walls
  const auto first = routes(zone_precheck(hierarchy, from, to, MovementZone::Normal, {}, nullptr, nullptr));
  const auto remembered = routes(zone_precheck(hierarchy, from, to, MovementZone::Normal, {}, nullptr, nullptr));
  EXPECT_GT(memo_entries(hierarchy.memo()), 0u);
  (void)hierarchy.levels_mut();
  // Asking for the levels in writable form is enough to empty the memo, even with no change made:
  // routes remembered for the old graph might not fit an edited one. The generation goes up with
  // it.
  EXPECT_EQ(memo_entries(hierarchy.memo()), 0u);
  EXPECT_EQ(hierarchy.memo_generation(), 2u);
  const auto fresh = routes(zone_precheck(hierarchy, from, to, MovementZone::Normal, {}, nullptr, nullptr));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first, remembered);
  EXPECT_EQ(first, fresh);
}

TEST(ZonePrecheck, ThreatSteersAndFails) {
  // Level 1 diamond 1 -> {2, 3} -> 4; zone 2's region is 200, zone 3's 300.
  const auto level1 =
      level_of({{1, 0, 100}, {1, 0, 200}, {1, 0, 300}, {1, 0, 400}}, {{1, 2, 0}, {2, 4, 0}, {1, 3, 0}, {3, 4, 0}});
  struct Case {
    std::int32_t threat_200;
    std::int32_t threat_300;
    Route route;
  };
  // Both ways round the diamond have the same edge costs, so the threat decides: 50 on region 200
  // sends the route through zone 3, and 50 on region 300 through zone 2. With no threat the tie
  // goes to zone 2.
  for (const auto& c : std::vector<Case>{{50, 0, {1, 3, 4}}, {0, 50, {1, 2, 4}}, {0, 0, {1, 2, 4}}}) {
    const ThreatInput threat{[&](std::int32_t index) -> util::Result<std::int32_t> {
                               return index == 200 ? c.threat_200 : index == 300 ? c.threat_300 : 0;
                             },
                             weight(1.0)};
    // Searches this one level by itself, with no parent route to restrict it.
    const auto answer = search_precheck_level(level1, 1, 1, 4, MovementZone::Normal, nullptr, {}, &threat);
    ASSERT_TRUE(answer.has_value() && *answer != nullptr);
    EXPECT_EQ((*answer)->zone_route, c.route) << c.threat_200 << " " << c.threat_300;
  }

  // Errors: a weight that does not load, a zone without a seed, a callback error.
  const ThreatInput nan{[](std::int32_t) -> util::Result<std::int32_t> { return 0; },
                        NativeF64Bits::from_bits(0x7FF8000000000000ull)};
  const auto hierarchy = hierarchy_of(level_of({{1}, {2}}, {{1, 2, 0}}),
                                      level_of({{1, 0, 131}, {1, 0, std::nullopt}}, {{1, 2, 0}}), single_top());
  // The weight is a not-a-number, which load_f64 refuses. The precheck passes that error on, so
  // the text is compared with the loader's own.
  const auto not_loaded = zone_precheck(hierarchy, 1, 2, MovementZone::Normal, {}, &nan, nullptr);
  ASSERT_FALSE(not_loaded.has_value());
  EXPECT_EQ(not_loaded.error().message(),
            util::native_x87::X87Chop53::load_f64(0x7FF8000000000000ull).error().message());
  // The weight loads now and the callback answers 0, so the missing seed of zone 2 is the one
  // thing left to fail.
  const ThreatInput wary{nan.threat, weight(2.0)};
  EXPECT_EQ(zone_precheck(hierarchy, 1, 2, MovementZone::Normal, {}, &wary, nullptr).error().message(),
            "hierarchy level1 zone2 lacks native threat seed");
  const ThreatInput failing{[](std::int32_t) -> util::Result<std::int32_t> { return util::fail("threat map missing"); },
                            weight(2.0)};
  // Here the zones have seeds and the weight loads, so the error that comes out must be the
  // callback's.
  const auto good_seeds =
      hierarchy_of(level_of({{1}, {2}}, {{1, 2, 0}}), level_of({{1}, {1}}, {{1, 2, 0}}), single_top());
  EXPECT_EQ(zone_precheck(good_seeds, 1, 2, MovementZone::Normal, {}, &failing, nullptr).error().message(),
            "threat map missing");
}

TEST(ZonePrecheck, LevelTwoThreatEstimate) {
  // Seeds 131 (cell 0, 0) and 132 (cell 4, 0): v lies east of u. The null
  // zone's seed 0 has its anchor at (-5, -5).
  struct Case {
    std::int32_t seed_u;
    std::int32_t seed_v;
    std::vector<std::int32_t> asked;
  };
  // An index goes up by 1 for a step east and by 130 for a step south: from 131 these are 132 and
  // 261, and 262 lies diagonally. Facing sides are asked about with four lookups, equal anchors
  // with two.
  const std::vector<Case> cases = {
      {131, 132, {132, 262, 131, 261}},  // corners C1, C3 of u; C0, C2 of v
      {131, 131, {131, 131}},            // equal anchors: the top-left cells, v first
      {132, 131, {131, 261, 132, 262}},  // west: u's C0, C2; v's C1, C3
      {131, 261, {261, 262, 131, 132}},  // south: u's C2, C3; v's anchor (0, 3) and its C1
  };
  for (const auto& c : cases) {
    const auto level2 = level_of({{0, 0, c.seed_u}, {0, 0, c.seed_v}}, {{1, 2, 0}});
    std::vector<std::int32_t> asked;
    // Notes the order of the lookups as well as their indices, since the test pins both. The
    // threat returned does not matter here, as a single edge leaves no choice of route.
    const ThreatInput threat{[&](std::int32_t index) -> util::Result<std::int32_t> {
                               asked.push_back(index);
                               return index;
                             },
                             weight(1.0)};
    const auto answer = search_precheck_level(level2, 2, 1, 2, MovementZone::Normal, nullptr, {}, &threat);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(asked, c.asked) << c.seed_u << " -> " << c.seed_v;
  }
}

// Open cells take code 0, closed ones 7.
class OpenCellsEntry final : public sim::pathfinding::core::SearchFootEntry {
 public:
  // Keeps a reference, so the grid has to outlive the entry.
  explicit OpenCellsEntry(const PathGrid& grid) : grid_(grid) {}
  std::optional<sim::pathfinding::core::TrainPose> train_pose() const override { return std::nullopt; }
  std::expected<std::uint8_t, sim::pathfinding::core::PathSearchFailure> classify(
      const sim::pathfinding::core::SearchStep& step) const override {
    // A step off the grid has no cell and is closed like a wall.
    const auto cell = grid_.cell(step.x, step.y);
    return cell && cell->open ? 0 : 7;
  }
  // Interior steps follow the same rule as other steps; the first two arguments play no part.
  std::expected<std::uint8_t, sim::pathfinding::core::PathSearchFailure> classify_interior_step(
      std::uint32_t, std::uint32_t, const sim::pathfinding::core::SearchStep& step) const override {
    return classify(step);
  }
  std::expected<bool, sim::pathfinding::core::PathSearchFailure> code2_chain_jams(std::uint16_t, std::uint16_t,
                                                                                  bool) const override {
    return false;
  }
  std::expected<sim::pathfinding::core::PreparedMarkers, sim::pathfinding::core::PathSearchFailure>
  prepare_search_markers() const override {
    return sim::pathfinding::core::PreparedMarkers{};
  }
  bool is_passive_unit() const override { return false; }
  bool keeps_searching() const override { return true; }

 private:
  const PathGrid& grid_;
};

TEST(ZonePrecheck, CorridorConfinesTheSearch) {
  // A wall stands in column 6 from row 2 to row 13. Start and goal lie on row 8 on either side of
  // it, so a path has to go round through rows 0 and 1 or rows 14 and 15.
  const std::vector<std::string_view> rows = {
      "................", "................", "......#.........", "......#.........",
      "......#.........", "......#.........", "......#.........", "......#.........",
      "......#.........", "......#.........", "......#.........", "......#.........",
      "......#.........", "......#.........", "................", "................"};
  const auto terrain = path_grid_support::grid_from_rows(rows);
  const auto grid = PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
  const auto hierarchy = built_hierarchy(rows);
  const auto level0 = hierarchy.cell_zones(0);
  const std::uint32_t start = level0.zone_at(2, 8);
  const std::uint32_t goal = level0.zone_at(12, 8);
  const auto answer = zone_precheck(hierarchy, start, goal, MovementZone::Normal, {}, nullptr, nullptr);
  ASSERT_TRUE(answer.has_value() && answer->has_value());
  const auto corridor = zone_corridor(level0, **answer);
  EXPECT_EQ(corridor.zone_route, (*answer)->level(0).zone_route);

  const OpenCellsEntry entry(grid);
  // The search without a corridor is the measure for the last but one comparison below.
  const auto free =
      sim::pathfinding::core::find_layered_path_marker(grid, 2, 8, 0, 12, 8, nullptr, nullptr, entry, nullptr, 0);
  const auto confined =
      sim::pathfinding::core::find_layered_path_marker(grid, 2, 8, 0, 12, 8, &corridor, nullptr, entry, nullptr, 0);
  ASSERT_TRUE(free.has_value() && confined.has_value());
  // The confined path may differ from the free one; what counts is that each of its cells lies in
  // an allowed zone.
  for (const auto& step : *confined) EXPECT_TRUE(corridor.allows_zone(level0.zone_at(step.x, step.y)));
  // Every zone allowed: the search is the free one.
  sim::pathfinding::core::ZoneCorridor everything = corridor;
  // The allowed zones are bits, 64 to a word, with the zone id as bit number. The extra word
  // covers the remainder: 65 records run up to bit 64 and need 65 / 64 + 1 = 2 words.
  everything.allowed_zones.assign(hierarchy.level(0).records.size() / 64 + 1, ~std::uint64_t{0});
  const auto open =
      sim::pathfinding::core::find_layered_path_marker(grid, 2, 8, 0, 12, 8, &everything, nullptr, entry, nullptr, 0);
  ASSERT_TRUE(open.has_value());
  // A corridor that shuts nothing out must not change the path, not even which of several equal
  // paths is taken.
  EXPECT_EQ(*open, *free);
  // A corridor without the goal's zone finds nothing.
  sim::pathfinding::core::ZoneCorridor cut = corridor;
  // Just the start's zone is allowed, so the search cannot leave it.
  cut.allowed_zones = MarkedZones::of({start}).words;
  EXPECT_FALSE(sim::pathfinding::core::find_layered_path_marker(grid, 2, 8, 0, 12, 8, &cut, nullptr, entry, nullptr, 0)
                   .has_value());
}

TEST(ZonePrecheckDeathTest, ReentryStops) {
  const auto hierarchy =
      hierarchy_of(level_of({{1}, {2}}, {{1, 2, 0}}), level_of({{1}, {1}}, {{1, 2, 0}}), single_top());
  // The callback starts a second precheck while the first is still running. The weight of 2.0 is
  // above the threshold, otherwise the threat would not be asked for and the callback would not
  // run.
  const ThreatInput nested{[&](std::int32_t) -> util::Result<std::int32_t> {
                             (void)zone_precheck(hierarchy, 1, 2, MovementZone::Normal, {}, nullptr, nullptr);
                             return 0;
                           },
                           weight(2.0)};
  // The process is meant to stop, so the call runs in a child process and its error output is
  // matched against the text.
  EXPECT_DEATH((void)zone_precheck(hierarchy, 1, 2, MovementZone::Normal, {}, &nested, nullptr),
               "zone precheck re-entered: a precheck must not start another");
}

}  // namespace
