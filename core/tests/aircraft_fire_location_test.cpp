/*
 * Checks how an aircraft chooses a cell to fire from, to attack or to land on. Both searches pass
 * over cells that are occupied or claimed by another's NavCom. The fire-location search takes
 * rings inward from the weapon range and makes one draw once a ring has candidates; the
 * attack-cell search goes outward with one draw per ring. World joins the map and entities with
 * canned services. Many tests copy the scenario generator before the call, advance the copy by the
 * expected draws and compare states, so the number of draws is checked along with the result.
 */
#include "sim/world_movers/aircraft_fire_location.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "fly_world_support.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/rng/sim_rng.h"
#include "util/native_trig.h"

namespace {

using namespace fly_world_support;
using map::cell_grid::NativeCellIdentity;
using sim::components::DriveCoord;
using sim::components::NavTargetRef;
namespace afl = sim::world::aircraft_fire_location;
using afl::CellSet;
using afl::CellXy;

constexpr std::uint64_t kAircraft = 1;

// Gives no coordinate for targets in general; for a building it gives the centre of the cell it is
// positioned on, whatever its foundation.
class FakeCoordinates final : public sim::movement::foot_coordinate::NavCoordinateHost {
 public:
  std::optional<DriveCoord> target_get_coords(std::uint64_t) override { return std::nullopt; }
  util::Result<DriveCoord> structure_navigation_coordinate(const GameEntity& building,
                                                           std::optional<std::uint64_t>) override {
    return DriveCoord{centre(building.position.rx), centre(building.position.ry), 0};
  }
};

class FakeServices final : public afl::AircraftFireLocationServices {
 public:
  bool strafes = false;
  // The first ring lies 256 leptons inside the range and the search ends before a ring of 256, so
  // 768 leaves exactly one ring, at 512.
  std::int32_t range = 768;
  bool campaign_discovery = false;
  std::int32_t mode = 0;
  std::set<CellXy> seen;
  bool team_outside = false;
  FakeCoordinates coordinates;

  bool aircraft_strafes(const Simulation&, std::uint64_t, std::int32_t) const override { return strafes; }
  std::int32_t weapon_range(const Simulation&, std::uint64_t, std::int32_t) const override { return range; }
  bool uses_campaign_discovery() const override { return campaign_discovery; }
  std::int32_t discovery_mode(const Simulation&) const override { return mode; }
  bool player_sees_cell(const Simulation&, std::int32_t x, std::int32_t y) const override {
    // The cast cuts the coordinates to 16 bits, the same form as the cells in the set, so a cell
    // beyond that range is looked up under its wrapped value.
    return seen.contains({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
  }
  bool team_moving_outside_playfield(const Simulation&, std::uint64_t) const override { return team_outside; }
  sim::movement::foot_coordinate::NavCoordinateHost& nav_coordinate_host() override { return coordinates; }
  const sim::pathfinding::passability::OverlayGridHost* overlays() const override { return nullptr; }
};

struct World : FlyWorld {
  FakeServices services;

  // Without map there is no terrain grid, and without bounds no playfield; tests switch them off
  // one at a time. The added types differ from the plain AIRA and TANK by a single property, so a
  // changed result can be traced to it.
  explicit World(bool map = true, bool bounds = true) : FlyWorld(map, bounds) {
    add_type(ObjectCategory::Aircraft, "AIRA");
    add_type(ObjectCategory::Aircraft, "AIRS").building_services.spawned = true;
    add_type(ObjectCategory::Aircraft, "AIRP").movement.airport_bound = true;
    add_type(ObjectCategory::Aircraft, "AIRC").movement.carryall = true;
    add_type(ObjectCategory::Vehicle, "TANK");
    add_type(ObjectCategory::Vehicle, "DRONE").building_services.spawned = true;
    add_type(ObjectCategory::Building, "BLDG").projected.foundation = std::uint8_t{3};  // 2x2
  }

  GameEntity& aircraft(std::int32_t x, std::int32_t y, std::string_view type = "AIRA") {
    return add(kAircraft, EntityCategory::Aircraft, x, y, type);
  }
  // Starts with empty claims on each call, so the answer follows the NavComs as they are now. A
  // search keeps one set of claims across its checks instead.
  bool free(std::int32_t x, std::int32_t y, bool include_self = false) {
    std::optional<afl::LandingCellClaims> claims;
    return afl::aircraft_cell_free_for_landing(world, rules, kAircraft, x, y, include_self, claims);
  }
  // Draws from the world's own generator, so a test must copy that generator before calling this
  // if it wants to predict the draw.
  std::optional<NavTargetRef> fire_location(const std::optional<NavTargetRef>& target) {
    return afl::aircraft_find_fire_location(world, rules, kAircraft, target, world.scenario_rng, services);
  }
  std::optional<NavTargetRef> attack_cell(const std::optional<NavTargetRef>& target, std::uint32_t scenario_init = 0) {
    return afl::aircraft_find_attack_cell(world, rules, kAircraft, target, scenario_init, world.scenario_rng, services);
  }
};

TEST(CellSet, DenseAndSparseFormsAnswerAlike) {
  struct Case {
    const char* name;
    std::vector<CellXy> cells;
    bool dense;
    std::vector<CellXy> present;
    std::vector<CellXy> absent;
  };
  // The form depends on the box around the cells, not on their number. The first case spans x from
  // -2 to 5 and y from 4 to 9, 48 cells, and holds a duplicate. The limit is a box of 2048 by
  // 2048; 3001 by 3001 is beyond it although it holds two cells.
  const Case cases[] = {
      {"small box",
       {{3, 4}, {5, 4}, {3, 4}, {-2, 9}},
       true,
       {{3, 4}, {5, 4}, {-2, 9}},
       {{4, 4}, {-3, 9}, {6, 4}, {3, 10}}},
      {"box beyond the limit", {{0, 0}, {3000, 3000}}, false, {{0, 0}, {3000, 3000}}, {{0, 3000}, {1, 0}}},
      {"empty", {}, false, {}, {{0, 0}}},
      {"box of exactly the limit", {{0, 0}, {2047, 2047}}, true, {{2047, 2047}}, {{2048, 0}, {0, -1}}},
  };
  for (const Case& c : cases) {
    const CellSet set(c.cells);
    EXPECT_EQ(set.is_dense(), c.dense) << c.name;
    for (const auto& [x, y] : c.present) EXPECT_TRUE(set.contains(x, y)) << c.name << " " << x << "," << y;
    // The absent cells lie both inside the box and just outside its edges, where a dense table
    // must not be indexed.
    for (const auto& [x, y] : c.absent) EXPECT_FALSE(set.contains(x, y)) << c.name << " " << x << "," << y;
  }
  // 65537 cut to 16 bits would be 1 and match the stored cell, so contains has to compare the full
  // value.
  EXPECT_FALSE(CellSet({{1, 1}}).contains(65537, 1));
}

TEST(AircraftFireLocation, StrafersAndShortRangesDoNotSearch) {
  World w;
  w.aircraft(10, 4);
  const auto target = NavTargetRef::cell(10, 10);
  const auto before = w.world.scenario_rng.state();

  // A strafing aircraft gets its target back as it is.
  w.services.strafes = true;
  EXPECT_EQ(w.fire_location(target), target);
  w.services.strafes = false;
  // 512 less 256 leaves a ring of 256, which is already too close, so there is no ring to search.
  w.services.range = 512;
  EXPECT_EQ(w.fire_location(target), std::nullopt);
  EXPECT_EQ(w.fire_location(std::nullopt), std::nullopt);
  // The missing aircraft is noticed before strafing counts: the same setting that gave the target
  // above now gives nothing.
  w.world.substrate.store.remove(kAircraft);
  w.services.strafes = true;
  EXPECT_EQ(w.fire_location(target), std::nullopt);
  EXPECT_EQ(w.world.scenario_rng.state(), before);
}

// Range 768: one ring of 512 leptons around cell (10, 10). The discovery
// filter limits the candidates to the cells the player sees.
TEST(AircraftFireLocation, RingKeepsTheNearestAndTheOneItReplaced) {
  struct Case {
    const char* name;
    CellXy aircraft;
    std::set<CellXy> seen;
    CellXy best;
    // The cell that was best until the final best replaced it, which need not be the second
    // nearest. It is empty if the first candidate stayed the best.
    std::optional<CellXy> runner_up;
  };
  // The centre of cell (10, 10) is at 2688,2688. Direction 2 goes 362 leptons east and north, to
  // 3050,2326, which is cell (11, 9); direction 8 goes 512 south, to y 3200 in cell (10, 12);
  // direction 11 goes 473 west and 196 south, to cell (8, 11).
  const Case cases[] = {
      // Directions 2 (north-east), 8 (south), 11 (west-south-west) from the
      // far south: distances far, near, middle; the middle one is dropped.
      {"far, near, middle", {10, 30}, {{11, 9}, {10, 12}, {8, 11}}, {10, 12}, CellXy{11, 9}},
      // East and west of the centre are equally far from the south.
      {"equal distances keep the earlier direction", {10, 30}, {{12, 10}, {8, 10}}, {12, 10}, std::nullopt},
      {"one candidate", {10, 30}, {{8, 11}}, {8, 11}, std::nullopt},
  };
  for (const Case& c : cases) {
    World w;
    w.services.campaign_discovery = true;
    w.services.seen = c.seen;
    w.aircraft(c.aircraft.first, c.aircraft.second);
    w.entity(kAircraft).lifecycle.cell_marked = false;
    // Copied before the search, so the copy makes the same draw that the search will make.
    auto expected_rng = w.world.scenario_rng;
    const std::int32_t draw = expected_rng.next_range_i32_inclusive(0, 99);
    // A draw from 50 up takes the runner-up if there is one. With a single candidate the draw
    // changes nothing, yet it is still made, as the state comparison below shows.
    const CellXy chosen = c.runner_up && draw >= 50 ? *c.runner_up : c.best;
    EXPECT_EQ(w.fire_location(NavTargetRef::cell(10, 10)),
              NavTargetRef::cell(static_cast<std::uint16_t>(chosen.first), static_cast<std::uint16_t>(chosen.second)))
        << c.name << " draw " << draw;
    EXPECT_EQ(w.world.scenario_rng.state(), expected_rng.state()) << c.name;
  }
}

TEST(AircraftFireLocation, RunnerUpIsTakenFromADrawOfFifty) {
  // The candidates of the first case above, with generators whose first
  // draw lands on each side of 50.
  bool saw_best = false;
  bool saw_runner_up = false;
  // Stops once both outcomes have been seen. If 39 seeds gave only one of them, the last
  // expectation fails, so the test cannot pass with half of the rule unchecked.
  for (std::uint32_t seed = 1; seed < 40 && !(saw_best && saw_runner_up); ++seed) {
    World w;
    w.world.scenario_rng = sim::rng::SimRng(seed);
    w.services.campaign_discovery = true;
    w.services.seen = {{11, 9}, {10, 12}, {8, 11}};
    w.aircraft(10, 30).lifecycle.cell_marked = false;
    auto copy = w.world.scenario_rng;
    const bool high = copy.next_range_i32_inclusive(0, 99) >= 50;
    const auto found = w.fire_location(NavTargetRef::cell(10, 10));
    EXPECT_EQ(found, high ? NavTargetRef::cell(11, 9) : NavTargetRef::cell(10, 12)) << seed;
    (high ? saw_runner_up : saw_best) = true;
  }
  EXPECT_TRUE(saw_best && saw_runner_up);
}

TEST(AircraftFireLocation, FilterAndRingsFollowTheRules) {
  struct Case {
    const char* name;
    std::int32_t range;
    std::int32_t mode;
    bool mission_only;
    // Whether the discovery filter is expected to apply. Campaign discovery is on in each case, so
    // the mode or the mission-only flag is what turns the filter off.
    bool filtered;
  };
  // Only cell (8, 11) is seen. Unfiltered, the nearest to the south is
  // (10, 12), which replaced (11, 12) just before it.
  const Case cases[] = {
      {"filter on", 768, 0, false, true},
      {"network mode turns it off", 768, 1, false, false},
      {"second network mode", 768, 2, false, false},
      {"mission-only aircraft", 768, 0, true, false},
      // 1024: the ring of 768 comes first and is all unseen, 512 follows.
      {"an empty ring draws nothing and goes inward", 1024, 0, false, true},
  };
  for (const Case& c : cases) {
    World w;
    w.services.campaign_discovery = true;
    w.services.mode = c.mode;
    w.services.range = c.range;
    w.services.seen = {{8, 11}};
    w.aircraft(10, 30).lifecycle.cell_marked = false;
    w.entity(kAircraft).seldom->mission_only = c.mission_only;
    auto copy = w.world.scenario_rng;
    // Matters for the unfiltered cases only: (8, 11) is the single seen candidate, so either side
    // of 50 gives it.
    const bool high = copy.next_range_i32_inclusive(0, 99) >= 50;
    const auto expected = c.filtered ? NavTargetRef::cell(8, 11)
                          : high     ? NavTargetRef::cell(11, 12)
                                     : NavTargetRef::cell(10, 12);
    EXPECT_EQ(w.fire_location(NavTargetRef::cell(10, 10)), expected) << c.name;
    // One draw in total, also for the range of 1024 that passes through two rings.
    EXPECT_EQ(w.world.scenario_rng.state(), copy.state()) << c.name;
  }
}

TEST(AircraftFireLocation, ReferenceIsWhereAMovingTargetGoes) {
  // A tank at (10, 10) going to (10, 28) pulls the choice south although
  // the aircraft is north; a building's NavCom does not count, and the ring
  // runs around its 2x2 foundation's centre, half a cell south-east.
  for (const bool building : {false, true}) {
    World w;
    w.aircraft(10, 0).lifecycle.cell_marked = false;
    if (building) {
      w.add(2, EntityCategory::Structure, 10, 10, "BLDG");
    } else {
      w.add(2, EntityCategory::Unit, 10, 10, "TANK");
    }
    w.head_for(2, NavTargetRef::cell(10, 28));
    auto copy = w.world.scenario_rng;
    const bool high = copy.next_range_i32_inclusive(0, 99) >= 50;
    // The centre of the building is at 2816,2816, so direction 0 lands at y 2304 in cell (11, 9).
    // That is the nearest to the aircraft in the north and comes first, so nothing was replaced
    // and the draw has no effect. For the tank the reference lies south, and (10, 12) replaces
    // (11, 12).
    const auto expected = building ? NavTargetRef::cell(11, 9)
                          : high   ? NavTargetRef::cell(11, 12)
                                   : NavTargetRef::cell(10, 12);
    EXPECT_EQ(w.fire_location(NavTargetRef::object(2)), expected) << building;
  }
}

// The outermost ring of the fire-location search that holds a free cell
// inside the playfield, found ring by ring without skipping any: its
// candidate cells, none when no ring holds one.
std::optional<std::set<CellXy>> first_ring_with_candidates(World& w, const DriveCoord& centre, std::int32_t range) {
  // Counted in 64 bits, so the arithmetic on ranges near the 32-bit maximum cannot overflow.
  std::int64_t d = std::int64_t{range} - 256;
  // The largest radius at which the centre's larger coordinate plus the radius still fits in 32
  // bits.
  const std::int64_t widest =
      std::int64_t{INT32_MAX} - std::max(std::abs(std::int64_t{centre.x}), std::abs(std::int64_t{centre.y}));
  // Steps down by whole multiples of 256, rounded up, so the radius stays in the series of the
  // original range. For the maximum range around 2688,2688 the excess is 2432, which takes off 10
  // steps, 2560 leptons.
  if (d > widest) d -= (d - widest + 255) / 256 * 256;
  // Shared by the checks of the whole search, so the claims stay the same from ring to ring.
  std::optional<afl::LandingCellClaims> claims;
  for (; d > 256; d -= 256) {
    std::set<CellXy> candidates;
    // Sixteen directions of 4096 make up the full 65536 of a turn.
    for (std::int32_t i = 0; i < 16; ++i) {
      const auto q = util::native_trig::facing_step_world_xy({centre.x, centre.y}, static_cast<std::uint16_t>(i * 4096),
                                                             static_cast<std::int32_t>(d));
      const CellXy cell = afl::cell_of_leptons(q[0], q[1]);
      if (!sim::occupancy::cell_is_in_playfield_height_aware(cell.first, cell.second, w.world.playfield_bounds,
                                                             w.world.resolved_terrain_grid())) {
        continue;
      }
      if (!afl::aircraft_cell_free_for_landing(w.world, w.rules, kAircraft, cell.first, cell.second, true, claims)) {
        continue;
      }
      // Kept in canonical form, and in a set because several directions can fall into the same
      // cell.
      candidates.insert(afl::canonical_cell(w.world, cell));
    }
    if (!candidates.empty()) return candidates;
  }
  return std::nullopt;
}

// Ranges whose rings reach far beyond the map, up to the 32-bit maximum
// whose outer rings wrap their packed cells back over the playfield: the
// search finds a cell of the same ring as a search through every ring, with
// one draw, and the widest range costs no more than the rings crossing the
// map.
TEST(AircraftFireLocation, HugeRangesFindTheRingEveryRingWouldFind) {
  struct Case {
    const char* name;
    std::int32_t range;
    CellXy target;
  };
  // A cell is 256 leptons and its coordinates are packed into 16 bits, so cells repeat after 65536
  // * 256 = 16,777,216 leptons. A range of 4,000,000 is 15,625 cells and stays below that;
  // 20,000,000 is 78,125 cells and passes it once.
  const Case cases[] = {
      {"within the map", 3000, {10, 10}},
      {"beyond the map, no wrap", 4'000'000, {10, 10}},
      {"wrapping once", 20'000'000, {5, 20}},
      {"the maximum", INT32_MAX, {10, 10}},
      {"the maximum near the edge", INT32_MAX, {20, 21}},
  };
  for (const Case& c : cases) {
    World w;
    w.services.range = c.range;
    w.aircraft(10, 30).lifecycle.cell_marked = false;
    const auto target =
        NavTargetRef::cell(static_cast<std::uint16_t>(c.target.first), static_cast<std::uint16_t>(c.target.second));
    const auto centre = afl::fire_location_center(w.world, w.rules, target);
    ASSERT_TRUE(centre) << c.name;
    // Computed before the search runs, on the same world, so both see the same occupants and
    // claims.
    const auto expected = first_ring_with_candidates(w, *centre, c.range);
    ASSERT_TRUE(expected) << c.name;
    auto one_draw = w.world.scenario_rng;
    one_draw.next_range_i32_inclusive(0, 99);
    const auto found = w.fire_location(target);
    ASSERT_TRUE(found) << c.name;
    // A target that is not a cell makes std::get throw. The stored coordinates are turned back
    // into signed ones to match the candidates. Any cell of the right ring will do, as other tests
    // cover the choice within a ring.
    const auto& cell = std::get<NavTargetRef::Cell>(found->value);
    EXPECT_TRUE(expected->contains({static_cast<std::int16_t>(cell.rx), static_cast<std::int16_t>(cell.ry)}))
        << c.name << " " << cell.rx << "," << cell.ry;
    EXPECT_EQ(w.world.scenario_rng.state(), one_draw.state()) << c.name;
  }

  // Nothing seen: every ring is empty, which a search through all eight
  // million rings of the maximum range takes seconds to learn.
  World w;
  w.services.range = INT32_MAX;
  // The set of seen cells is left empty, so the filter rejects the candidates of every ring.
  w.services.campaign_discovery = true;
  w.aircraft(10, 30).lifecycle.cell_marked = false;
  const auto before = w.world.scenario_rng.state();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(w.fire_location(NavTargetRef::cell(10, 10)), std::nullopt);
  // A bound on real time: it holds as long as the search skips the rings that cannot touch the
  // map. A change that visits them one by one shows up here, not in the result.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // A search that finds no candidate makes no draw at all.
  EXPECT_EQ(w.world.scenario_rng.state(), before);
}

TEST(AircraftLandingCell, OccupantsAndClaimsBlockCells) {
  struct Case {
    const char* name;
    std::string_view aircraft_type;
    EntityCategory other;
    std::string_view other_type;
    bool limbo;
    bool marked;
    bool free;
  };
  // The last two cases differ in the occupant's type alone, and so do the first and the building
  // case in what stands there: being spawned, or being a building, is what lets the aircraft land.
  const Case cases[] = {
      {"a unit blocks", "AIRA", EntityCategory::Unit, "TANK", false, true, false},
      {"in limbo it does not", "AIRA", EntityCategory::Unit, "TANK", true, true, true},
      {"unmarked it does not", "AIRA", EntityCategory::Unit, "TANK", false, false, true},
      {"buildings do not", "AIRA", EntityCategory::Structure, "BLDG", false, true, true},
      {"airport-bound aircraft ignore everything", "AIRP", EntityCategory::Unit, "TANK", false, true, true},
      {"spawned aircraft park on spawned objects", "AIRS", EntityCategory::Unit, "DRONE", false, true, true},
      {"but not on plain ones", "AIRS", EntityCategory::Unit, "TANK", false, true, false},
  };
  for (const Case& c : cases) {
    World w;
    w.aircraft(2, 2, c.aircraft_type);
    GameEntity& other = w.add(2, c.other, 12, 12, c.other_type);
    // Set after the entity was added at (12, 12), so its position is the same in each case and the
    // flags decide.
    other.lifecycle.in_limbo = c.limbo;
    other.lifecycle.cell_marked = c.marked;
    EXPECT_EQ(w.free(12, 12), c.free) << c.name;
  }

  World carrier;
  carrier.aircraft(2, 2, "AIRS");
  // The same plain tank that blocks a spawned aircraft above lets it land once it has a spawn
  // manager.
  carrier.add(2, EntityCategory::Unit, 12, 12, "TANK").spawn_manager.emplace();
  EXPECT_TRUE(carrier.free(12, 12));
}

TEST(AircraftLandingCell, NavComClaimsAndTheAskingAircraft) {
  World w;
  w.aircraft(2, 2);
  w.head_for(kAircraft, NavTargetRef::cell(5, 5));
  w.add(2, EntityCategory::Unit, 20, 2, "TANK");
  w.head_for(2, NavTargetRef::cell(6, 6));
  // Off the grid but inside the playfield: both name the dummy cell.
  w.add(3, EntityCategory::Unit, 21, 2, "TANK");
  // The cast stores -3 as 65533; the cell is read back as a signed value.
  w.head_for(3, NavTargetRef::cell(static_cast<std::uint16_t>(-3), 12));

  // Nobody stands on (6, 6); the NavCom of the tank alone takes it.
  EXPECT_FALSE(w.free(6, 6));
  EXPECT_TRUE(w.free(5, 5));
  // The asking aircraft's own destination, and below its own position, block it only if
  // include_self is set.
  EXPECT_FALSE(w.free(5, 5, true));
  EXPECT_FALSE(w.free(2, 2, true));
  EXPECT_TRUE(w.free(2, 2));
  // Nobody claimed (-5, 10) itself. It shares the dummy cell with (-3, 12), so the claim on that
  // one covers both.
  EXPECT_FALSE(w.free(-5, 10));
  // Outside the playfield everything is free.
  EXPECT_TRUE(w.free(30, 20));
  w.add(4, EntityCategory::Unit, 30, 20, "TANK");
  EXPECT_TRUE(w.free(30, 20));

  // The first check fixes the exclusions for the search.
  std::optional<afl::LandingCellClaims> claims;
  EXPECT_TRUE(afl::aircraft_cell_free_for_landing(w.world, w.rules, kAircraft, 5, 5, false, claims));
  // A fresh check of (5, 5) with include_self set says no, as above. Here the claims were built by
  // the call before it, without the aircraft itself, and the later flag does not rebuild them.
  EXPECT_TRUE(afl::aircraft_cell_free_for_landing(w.world, w.rules, kAircraft, 5, 5, true, claims));
}

// With no grid there is no dummy cell to share: the claim on (-3, 12) holds for that cell, and
// (-5, 10), blocked in the test above, is free.
TEST(AircraftLandingCell, WithoutTerrainClaimsCompareCoordinates) {
  World w(false);
  w.aircraft(2, 2);
  w.add(2, EntityCategory::Unit, 20, 2, "TANK");
  w.head_for(2, NavTargetRef::cell(static_cast<std::uint16_t>(-3), 12));
  EXPECT_FALSE(w.free(-3, 12));
  EXPECT_TRUE(w.free(-5, 10));
  EXPECT_FALSE(w.free(20, 2));
}

// A carryall heading for a unit ignores both the cell the unit stands on and the cell the unit is
// heading for; otherwise it could not land on what it is to pick up.
TEST(AircraftLandingCell, CarryallDoesNotCountItsCargo) {
  World w;
  w.aircraft(2, 2, "AIRC");
  w.add(2, EntityCategory::Unit, 12, 12, "TANK");
  w.head_for(2, NavTargetRef::cell(13, 13));
  w.head_for(kAircraft, NavTargetRef::object(2));
  EXPECT_TRUE(w.free(12, 12));
  EXPECT_TRUE(w.free(13, 13));

  // An aircraft is no cargo.
  World other;
  other.aircraft(2, 2, "AIRC");
  other.add(2, EntityCategory::Aircraft, 12, 12, "AIRA");
  // The same set-up with an aircraft as the target: it stays an ordinary occupant and blocks its
  // cell.
  other.head_for(kAircraft, NavTargetRef::object(2));
  EXPECT_FALSE(other.free(12, 12));
}

// Three kinds of NavCom must be missing from the result: the asking aircraft's own, those of
// aircraft in limbo or not alive, and that of a unit. Two aircraft share (5, 1), which must appear
// once.
TEST(AircraftNavClaims, OtherLiveAircraftSortedAndUnique) {
  World w;
  w.aircraft(2, 2);
  w.head_for(kAircraft, NavTargetRef::cell(1, 1));
  w.add(2, EntityCategory::Aircraft, 3, 3, "AIRA");
  w.head_for(2, NavTargetRef::cell(static_cast<std::uint16_t>(-4), 9));
  w.add(3, EntityCategory::Aircraft, 4, 4, "AIRA");
  w.head_for(3, NavTargetRef::cell(5, 1));
  w.add(4, EntityCategory::Aircraft, 5, 5, "AIRA");
  w.head_for(4, NavTargetRef::cell(5, 1));
  w.add(5, EntityCategory::Aircraft, 6, 6, "AIRA");
  w.head_for(5, NavTargetRef::object(40));
  w.add(6, EntityCategory::Aircraft, 7, 7, "AIRA");
  w.head_for(6, NavTargetRef::object(30));
  w.add(7, EntityCategory::Aircraft, 8, 8, "AIRA").lifecycle.in_limbo = true;
  w.head_for(7, NavTargetRef::object(20));
  w.add(8, EntityCategory::Aircraft, 9, 9, "AIRA").lifecycle.object_alive = false;
  w.head_for(8, NavTargetRef::cell(0, 0));
  w.add(9, EntityCategory::Unit, 10, 10, "TANK");
  w.head_for(9, NavTargetRef::cell(2, 0));
  w.add(10, EntityCategory::Aircraft, 11, 11, "AIRA");
  w.head_for(10, NavTargetRef::cell(3, 0));

  const auto claims = afl::aircraft_nav_claims(w.world, kAircraft);
  // A real cell is numbered y * 32 + x on this grid, so (3, 0) is 3 and (5, 1) is 37. The claim on
  // (-4, 9) is off the grid and becomes the dummy, which sorts after the real cells.
  const std::vector<NativeCellIdentity> cells = {NativeCellIdentity::real(3), NativeCellIdentity::real(5 + 32),
                                                 NativeCellIdentity::dummy()};
  EXPECT_EQ(claims.cells, cells);
  // Claimed as 40 first and 30 second, so the order here comes from sorting.
  EXPECT_EQ(claims.objects, (std::vector<std::uint64_t>{30, 40}));
  EXPECT_TRUE(claims.claims_cell(NativeCellIdentity::dummy()));
  // 33 is (1, 1), the destination of the asking aircraft.
  EXPECT_FALSE(claims.claims_cell(NativeCellIdentity::real(33)));
  EXPECT_TRUE(claims.claims_object(30));
}

TEST(AircraftNavCell, CellOfTheNavComCoordinate) {
  World w;
  // A missing aircraft and, below, one without a NavCom both give no cell.
  EXPECT_EQ(afl::aircraft_nav_cell(w.world, kAircraft, w.services), std::nullopt);
  w.aircraft(2, 2);
  EXPECT_EQ(afl::aircraft_nav_cell(w.world, kAircraft, w.services), std::nullopt);
  w.add(2, EntityCategory::Unit, 7, 9, "TANK");
  w.head_for(kAircraft, NavTargetRef::object(2));
  // The fake coordinate host gives nothing for a target, so this cell comes from the tank's place
  // in the world.
  EXPECT_EQ(afl::aircraft_nav_cell(w.world, kAircraft, w.services), (CellXy{7, 9}));
  w.head_for(kAircraft, NavTargetRef::cell(4, 6));
  EXPECT_EQ(afl::aircraft_nav_cell(w.world, kAircraft, w.services), (CellXy{4, 6}));
  // Its own claim counts: the cell is the one it is heading for.
  EXPECT_FALSE(afl::aircraft_nav_cell_free(w.world, w.rules, kAircraft, w.services));
  // In limbo the aircraft's own NavCom no longer counts as a claim, so the same cell becomes free.
  // The tank added below takes it again.
  w.entity(kAircraft).lifecycle.in_limbo = true;
  EXPECT_TRUE(afl::aircraft_nav_cell_free(w.world, w.rules, kAircraft, w.services));
  w.add(3, EntityCategory::Unit, 4, 6, "TANK");
  EXPECT_FALSE(afl::aircraft_nav_cell_free(w.world, w.rules, kAircraft, w.services));
}

TEST(AircraftAttackCell, ReturnsTheTargetWithoutSearching) {
  struct Case {
    const char* name;
    std::uint32_t scenario_init;
    bool team_outside;
  };
  // Three ways to get the target back without a draw. In the first two the target cell is
  // occupied, so a search would have given another cell; in the third it is free and needs no
  // search.
  for (const Case c : {Case{"scenario init", 1, false}, Case{"team leaving the playfield", 0, true},
                       Case{"a free target cell", 0, false}}) {
    World w;
    w.aircraft(2, 2);
    w.services.team_outside = c.team_outside;
    // The target cell is taken unless the search is skipped.
    if (c.scenario_init != 0 || c.team_outside) w.add(2, EntityCategory::Unit, 10, 10, "TANK");
    const auto before = w.world.scenario_rng.state();
    EXPECT_EQ(w.attack_cell(NavTargetRef::cell(10, 10), c.scenario_init), NavTargetRef::cell(10, 10)) << c.name;
    EXPECT_EQ(w.world.scenario_rng.state(), before) << c.name;
  }
  World w;
  w.aircraft(2, 2);
  EXPECT_EQ(w.attack_cell(std::nullopt), std::nullopt);
}

// Chebyshev distance in cells from (10, 10).
std::int32_t ring_of(const NavTargetRef& target) {
  const auto& cell = std::get<NavTargetRef::Cell>(target.value);
  // The stored coordinate is read as unsigned, so a cell left of or above the map, 65535 for -1,
  // would come out as far away. The targets measured here lie well inside the map.
  return std::max(std::abs(cell.rx - 10), std::abs(cell.ry - 10));
}

TEST(AircraftAttackCell, SearchesRingsAroundATakenCell) {
  // Ring 0 tests the taken centre once; ring 1 has a free cell whatever
  // its draw.
  World w;
  w.aircraft(2, 2);
  w.add(10, EntityCategory::Unit, 10, 10, "TANK");
  auto expected_rng = w.world.scenario_rng;
  // One draw for ring 0 and one for ring 1. Ring 0 draws too, although it has a single cell to
  // test.
  expected_rng.next_range_i32_inclusive(0, 7);
  expected_rng.next_range_i32_inclusive(0, 7);
  const auto near = w.attack_cell(NavTargetRef::cell(10, 10));
  ASSERT_TRUE(near);
  EXPECT_EQ(ring_of(*near), 1);
  EXPECT_EQ(w.world.scenario_rng.state(), expected_rng.state());

  // Every cell of ring 1 taken, by objects or by another aircraft heading
  // there: the search goes on outward.
  std::uint64_t id = 11;
  for (std::int32_t y = 9; y <= 11; ++y) {
    for (std::int32_t x = 9; x <= 11; ++x) {
      if (x == 10 && y == 10) continue;
      // Seven of the eight neighbours get a tank. This one is taken by a claim instead, from an
      // aircraft that stands elsewhere, so both ways of taking a cell are needed to push the
      // search out to ring 2.
      if (x == 9 && y == 11) {
        w.add(id, EntityCategory::Aircraft, 20, 2, "AIRA");
        w.head_for(id++, NavTargetRef::cell(9, 11));
      } else {
        w.add(id++, EntityCategory::Unit, x, y, "TANK");
      }
    }
  }
  const auto far = w.attack_cell(NavTargetRef::cell(10, 10));
  ASSERT_TRUE(far);
  EXPECT_EQ(ring_of(*far), 2);
}

TEST(AircraftAttackCell, EachRingFirstComparesWithCellZero) {
  // The target is an unmarked tank on cell (0, 0) that another aircraft
  // claims; cell (0, 0) itself would do, but ring 0 skips it as equal to
  // the ring's starting comparison.
  World w;
  w.aircraft(20, 2);
  w.add(2, EntityCategory::Unit, 0, 0, "TANK").lifecycle.cell_marked = false;
  // Clearing the flag does not touch the occupancy lists, so the tank is taken out of them by
  // hand. Otherwise it could still be found on the cell, and the cell would be refused for that
  // reason.
  w.world.substrate.occupancy.remove_on_layer(0, 0, 2, sim::movement::locomotor::MovementLayer::Ground);
  w.add(3, EntityCategory::Aircraft, 22, 2, "AIRA");
  // The claim is on the tank as an object. It keeps the target itself from being accepted, so the
  // search starts.
  w.head_for(3, NavTargetRef::object(2));
  const auto found = w.attack_cell(NavTargetRef::object(2));
  ASSERT_TRUE(found);
  const auto& cell = std::get<NavTargetRef::Cell>(found->value);
  EXPECT_NE(*found, NavTargetRef::cell(0, 0));
  // The answer comes from ring 1 around (0, 0), where coordinates can be -1; the cast turns the
  // stored 65535 back into that.
  EXPECT_LE(std::max(std::abs(static_cast<std::int16_t>(cell.rx)), std::abs(static_cast<std::int16_t>(cell.ry))), 1);

  // A missing aircraft gets the target back.
  w.world.substrate.store.remove(kAircraft);
  EXPECT_EQ(w.attack_cell(NavTargetRef::object(2)), NavTargetRef::object(2));
}

// The target cell is free and would be accepted at once with bounds. Without them no cell passes,
// so the search runs through its 32 rings with one draw of 0 to 7 each and falls back to the
// target.
TEST(AircraftAttackCell, WithoutBoundsMakesAllDrawsAndGivesTheTarget) {
  World w(true, false);
  w.aircraft(2, 2);
  auto expected_rng = w.world.scenario_rng;
  for (int i = 0; i < 32; ++i) expected_rng.next_range_i32_inclusive(0, 7);
  EXPECT_EQ(w.attack_cell(NavTargetRef::cell(10, 10)), NavTargetRef::cell(10, 10));
  EXPECT_EQ(w.world.scenario_rng.state(), expected_rng.state());
}

// The tank marks its own cell as taken, so the object is not given back. The answer changes from
// an object to a cell, here one of the eight around the tank.
TEST(AircraftAttackCell, AnOccupiedObjectTargetGetsACellNearIt) {
  World w;
  w.aircraft(2, 2);
  w.add(2, EntityCategory::Unit, 10, 10, "TANK");
  const auto found = w.attack_cell(NavTargetRef::object(2));
  ASSERT_TRUE(found);
  const auto* cell = std::get_if<NavTargetRef::Cell>(&found->value);
  ASSERT_NE(cell, nullptr);
  EXPECT_LE(std::abs(cell->rx - 10), 1);
  EXPECT_LE(std::abs(cell->ry - 10), 1);
  EXPECT_NE(*found, NavTargetRef::cell(10, 10));
}

}  // namespace
