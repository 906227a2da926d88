/*
 * Checks how an object told to scatter leaves its cell: the dispatch depends on the category, and
 * an infantryman either runs away from a source or searches around himself in place. Each test
 * builds a small seeded world whose services write down the calls they get, so the log shows both
 * what was done and in which order. The expected cell comes from a second generator with the same
 * seed, drawn in step with the tested code. Comparing the two generator states afterwards pins the
 * number of draws, because one draw more or less would shift all later random results in a game.
 */
#include "sim/world_movers/world_scatter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "path_grid_support.h"
#include "sim/rng/sim_rng.h"
#include "world_map_support.h"
#include "world_scatter_support.h"

namespace {

using namespace scatter_world;
using rules::object_type::ObjectCategory;
using sim::locomotion::runtime_payload::WalkRuntime;
using sim::movement::scatter_cell::kNeighbourDx;
using sim::movement::scatter_cell::kNeighbourDy;
using sim::rng::SimRng;
using sim::world::world_scatter::infantry_scatter_destination;
using sim::world::world_scatter::infantry_scatter_from;
using sim::world::world_scatter::infantry_scatter_null;
using sim::world::world_scatter::scatter;
using Log = std::vector<std::string>;

constexpr std::uint64_t kMan = 1;
constexpr std::uint64_t kTruck = 2;
// Cells are 256 units wide, so this is 3 * 256 + 128 = 896, the middle of cell 3 on either axis.
// The source at kCentre - 600 = 296 used below lies in cell 1, due west of the man.
constexpr std::int32_t kCentre = 3 * 256 + 128;

// The neighbour of cell (3, 3) in the direction.
CellXy neighbour(std::uint32_t direction) {
  // The mask folds sums past 7 back into the eight directions, so callers add 7 or 6 where they
  // mean one or two steps left: 2 + 0 + 7 = 9 becomes 1.
  return {static_cast<std::int16_t>(3 + kNeighbourDx[direction & 7]),
          static_cast<std::int16_t>(3 + kNeighbourDy[direction & 7])};
}

// Cell (4, 3) gives (1152, 896, 0), the form in which a walk destination is stored.
DriveCoord centre_of(CellXy cell) { return {cell.x * 256 + 128, cell.y * 256 + 128, 0}; }

struct ScatterWorld : World {
  explicit ScatterWorld(std::uint32_t seed = 1) {
    // The types are registered first because add refers to them by name. Railcar differs from
    // Hauler in its train flag, which is what keeps it from scattering.
    add_type(ObjectCategory::Infantry, "Trooper");
    add_type(ObjectCategory::Vehicle, "Hauler");
    add_type(ObjectCategory::Vehicle, "Railcar", {.train = true});
    add_type(ObjectCategory::Aircraft, "Glider");
    add_type(ObjectCategory::Building, "Depot");
    world.resolved_terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(8, "........"));
    world.scenario_rng = SimRng(seed);
    // The in-place search asks about no neighbour when these bounds are absent, so the infantry
    // tests depend on them being set here.
    world.playfield_bounds = map::playfield::PlayfieldBounds{0, -100, -1, 1000, 1000};
  }
  // The default offsets put him in the middle of cell (3, 3), where an in-place search takes its
  // base from his facing. Other offsets make it use his position within the cell.
  GameEntity& trooper(std::int32_t sub_x = 128, std::int32_t sub_y = 128, LocomotorKind kind = LocomotorKind::Walk) {
    return add(kMan, EntityCategory::Infantry, "Trooper", 3, 3, kind, sub_x, sub_y);
  }
  // Valid for a man built with the Walk locomotor, since the payload is read as a WalkRuntime. An
  // empty optional means he has been given nowhere to go.
  std::optional<DriveCoord> walk_destination() {
    return object(kMan).locomotor->runtime_payload.get_if<WalkRuntime>()->destination;
  }
};

// The first 0-to-n draw of the seed.
std::uint32_t first_draw(std::uint32_t seed, std::uint32_t n) { return SimRng(seed).next_range_u32_inclusive(0, n); }

// An unknown id and a building both succeed without a service call: scattering something that
// cannot move is no error.
TEST(Scatter, DispatchesByCategory) {
  {
    ScatterWorld w;
    EXPECT_TRUE(scatter(w.world, w.inputs, 99, ScatterSource{1, 2, 0}, true, false, w.services).has_value());
    w.add(5, EntityCategory::Structure, "Depot", 2, 2, std::nullopt);
    EXPECT_TRUE(scatter(w.world, w.inputs, 5, ScatterSource{1, 2, 0}, true, true, w.services).has_value());
    EXPECT_EQ(w.services.log, Log{});
  }
  // An aircraft idles unless its current mission's Scatter says no.
  struct Case {
    std::int32_t mission;
    bool scatter_entry;
    bool idles;
  };
  for (const Case c : {Case{-1, false, true}, Case{5, true, true}, Case{5, false, false}, Case{40, false, true}}) {
    ScatterWorld w;
    // Missions -1 and 40 have no entry to write, so the guard skips them. Both cases still expect
    // the aircraft to idle, which shows that a mission outside the table counts as permission;
    // with mission 5 the entry decides.
    if (c.mission >= 0 && c.mission < 32) w.rules.mission_control.entries[c.mission].scatter = c.scatter_entry;
    w.add(6, EntityCategory::Aircraft, "Glider", 2, 2, LocomotorKind::Fly).mission.current = c.mission;
    ASSERT_TRUE(scatter(w.world, w.inputs, 6, std::nullopt, false, false, w.services).has_value());
    EXPECT_EQ(w.services.log, c.idles ? (Log{"idle 6"}) : (Log{})) << c.mission;
  }
}

TEST(Scatter, AVehicleQueuesItsMoveAwayFromTheSourceOrToANearbyCell) {
  // Several seeds cover different spreads. A draw of 0 gives 2 + 0 + 7 = 9, masked to 1
  // (north-east), 1 gives 2 (east), and 2 gives 3 (south-east).
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    ScatterWorld w(seed);
    w.add(kTruck, EntityCategory::Unit, "Hauler", 3, 3, LocomotorKind::Drive);
    // From the west: east (2), spread by a 0-to-2 draw less one.
    const CellXy to = neighbour(2 + first_draw(seed, 2) + 7);
    ASSERT_TRUE(scatter(w.world, w.inputs, kTruck, ScatterSource{kCentre - 600, kCentre, 0}, false, false, w.services));
    EXPECT_EQ(w.services.log, (Log{"queue move 2", fmt::format("queue cell 2 {} {}", to.x, to.y)})) << seed;
  }
  // Without a source no number is drawn; a train never scatters.
  for (const char* type : {"Hauler", "Railcar"}) {
    ScatterWorld w;
    w.add(kTruck, EntityCategory::Unit, type, 3, 3, LocomotorKind::Drive);
    w.services.nearby = CellXy{6, 6};
    // A copy taken before the call, so an unchanged state afterwards proves that the sourceless
    // path leaves the shared generator alone.
    const SimRng before = w.world.scenario_rng;
    ASSERT_TRUE(scatter(w.world, w.inputs, kTruck, std::nullopt, false, false, w.services));
    // Without a source the cell is queued with no preceding move order, unlike the two entries
    // logged above.
    EXPECT_EQ(w.services.log, std::string_view(type) == "Hauler" ? (Log{"queue cell 2 6 6"}) : (Log{})) << type;
    EXPECT_TRUE(w.world.scenario_rng.same_state_as(before));
  }
}

TEST(Scatter, AnInfantrymanRunsAwayFromTheSource) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    ScatterWorld w(seed);
    w.trooper();
    // Advanced by one draw below, this generator must end level with the world's. The spread is a
    // half circle: a draw of 0 gives 2 + 0 + 6 = 8, masked to 0 (north), 2 gives east, and 4 gives
    // 12, masked to 4 (south).
    SimRng expected(seed);
    // From the west: east (2), spread by a 0-to-4 draw less two.
    const CellXy to = neighbour(2 + expected.next_range_u32_inclusive(0, 4) + 6);
    ASSERT_TRUE(scatter(w.world, w.inputs, kMan, ScatterSource{kCentre - 600, kCentre, 0}, true, false, w.services));
    EXPECT_EQ(w.walk_destination(), centre_of(to)) << seed;
    // The mission is written to the man himself on this path, so the log holds the locomotor's
    // begin alone. The in-place search goes through the services instead and logs "mission 1 2".
    EXPECT_EQ(w.object(kMan).mission.queued, 2);
    EXPECT_EQ(w.services.log, (Log{"begin 1"}));
    EXPECT_TRUE(w.world.scenario_rng.same_state_as(expected)) << seed;
  }
  // Not admitted: unforced and no Fraidycat; nothing is drawn.
  ScatterWorld w;
  w.trooper();
  const SimRng before = w.world.scenario_rng;
  ASSERT_TRUE(infantry_scatter_from(w.world, w.inputs, kMan, kCentre - 600, kCentre, false, false, w.services));
  EXPECT_EQ(w.services.log, Log{});
  EXPECT_TRUE(w.world.scenario_rng.same_state_as(before));

  // A deployed infantryman told to scatter with both flags undeploys first.
  ScatterWorld deployed;
  // A doing of 28 is what marks him as deployed here; the first service call must then be the one
  // that sets 31, ahead of any movement.
  deployed.trooper().mission_leaf = sim::mission::leaf::InfantryMissionLeaf{.doing = 28};
  ASSERT_TRUE(infantry_scatter_from(deployed.world, deployed.inputs, kMan, kCentre - 600, kCentre, true, true,
                                    deployed.services));
  ASSERT_FALSE(deployed.services.log.empty());
  EXPECT_EQ(deployed.services.log.front(), "do 1 31");
}

TEST(Scatter, AwayFromASourceAMoverKeepsItsMissions) {
  struct Case {
    std::int32_t current;
    std::int32_t queued;
    std::int32_t queued_after;
    std::uint8_t latch_after;
  };
  // Mission 2 is queued, and the latch cleared, when the man is idle or on mission 5, or when he
  // is on 2 with something else queued. A man on 2 with nothing or 2 queued keeps both values, and
  // so does one on 19, even with 5 queued.
  for (const Case c : {
           Case{-1, -1, 2, 0},
           Case{5, -1, 2, 0},
           Case{2, -1, -1, 1},
           Case{2, 2, 2, 1},
           Case{2, 5, 2, 0},
           Case{19, 5, 5, 1},
       }) {
    ScatterWorld w;
    GameEntity& man = w.trooper();
    man.mission.current = c.current;
    man.mission.queued = c.queued;
    // The latch starts at 1 so that a clearing shows; from 0 the two outcomes would look alike.
    man.mission.movement_bypass_latch = 1;
    ASSERT_TRUE(infantry_scatter_from(w.world, w.inputs, kMan, kCentre - 600, kCentre, true, false, w.services));
    EXPECT_EQ(w.object(kMan).mission.queued, c.queued_after) << c.current << " " << c.queued;
    EXPECT_EQ(w.object(kMan).mission.movement_bypass_latch, c.latch_after) << c.current << " " << c.queued;
  }
}

TEST(Scatter, InPlaceTheSearchStartsTwoDirectionsLeftOfTheBasePlusTheDraw) {
  // At the centre the base is the body facing (north); off the centre, the
  // direction from the centre to the position.
  struct Case {
    std::int32_t sub_x;
    std::int32_t sub_y;
    std::uint32_t base;
  };
  for (const Case c : {Case{128, 128, 0}, Case{64, 64, 7}, Case{192, 64, 1}, Case{192, 192, 3}}) {
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
      ScatterWorld w(seed);
      w.trooper(c.sub_x, c.sub_y);
      SimRng expected(seed);
      // Adding 6 turns two steps left, and the draw of 0 to 4 then turns right again. With base 7
      // a draw of 0 gives 13, masked to 5, and a draw of 4 gives 17, masked to 1, so the start
      // lies within two steps of the base.
      const std::uint32_t first = (c.base + expected.next_range_u32_inclusive(0, 4) + 6) & 7;
      // A default source leads to the in-place search rather than to running away from a point.
      const auto scattered = scatter(w.world, w.inputs, kMan, ScatterSource{}, true, false, w.services);
      ASSERT_TRUE(scattered.has_value()) << scattered.error().message();
      ASSERT_FALSE(w.services.entered.empty());
      EXPECT_EQ(static_cast<std::uint32_t>(w.services.entered.front()), first) << c.sub_x << "," << c.sub_y;
      // No direction is refused in this test, so the first one asked about is also the one taken.
      EXPECT_EQ(w.walk_destination(), centre_of(neighbour(first)));
      EXPECT_EQ(w.services.log, (Log{"mission 1 2", "begin 1"}));
      EXPECT_TRUE(w.world.scenario_rng.same_state_as(expected));
    }
  }
}

TEST(Scatter, InPlaceFacingNorthWithADrawOfZeroTriesWestFirst) {
  std::uint32_t seed = 1;
  while (first_draw(seed, 4) != 0) ++seed;
  ScatterWorld w(seed);
  w.trooper();
  // Refusing all eight makes the search go full circle. It starts at (0 + 0 + 6) & 7 = 6 and wraps
  // past 7 to 0, asking once about each direction, and then answers false without changing a
  // mission.
  w.services.refused_directions = {0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(infantry_scatter_null(w.world, w.inputs, kMan, true, false, w.services), util::Result<bool>(false));
  EXPECT_EQ(w.services.entered, (std::vector<std::int32_t>{6, 7, 0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(w.services.log, Log{});

  // Without a playfield no neighbour is asked about.
  ScatterWorld outside(seed);
  outside.trooper();
  outside.world.playfield_bounds.reset();
  EXPECT_EQ(infantry_scatter_null(outside.world, outside.inputs, kMan, true, false, outside.services),
            util::Result<bool>(false));
  EXPECT_TRUE(outside.services.entered.empty());
}

TEST(Scatter, ANearbyCellIsTakenAtOnceAfterTheDraw) {
  struct Case {
    const char* name;
    LocomotorKind kind;
    bool zone_grid;
    std::optional<std::string> error;
    Log log;
    bool flag;
  };
  // The locomotor kind decides what follows begin. Walk processes at once but needs the zone grid,
  // and fails after begin has already run without it; Teleport gets its target first, 6 * 256 +
  // 128 = 1664 on both axes, and needs no grid; Drive stops after begin and answers false.
  for (const Case& c : {
           Case{"walk", LocomotorKind::Walk, true, std::nullopt, {"begin 1", "process 1"}, true},
           Case{"walk without navigation",
                LocomotorKind::Walk,
                false,
                "Scatter Process requires navigation",
                {"begin 1"},
                false},
           Case{"teleport",
                LocomotorKind::Teleport,
                false,
                std::nullopt,
                {"begin 1", "teleport 1 1664 1664 0", "process 1"},
                true},
           Case{"drive", LocomotorKind::Drive, false, std::nullopt, {"begin 1"}, false},
       }) {
    ScatterWorld w(3);
    if (c.zone_grid) w.world.zone_grid = world_map_support::zone_grid_of(std::vector<std::string_view>(8, "........"));
    w.trooper(128, 128, c.kind);
    w.services.nearby = CellXy{6, 6};
    SimRng expected(3);
    // The direction draw happens even though the nearby cell makes its result useless, so it has
    // to be matched here. Skipping it in the tested code would change later draws.
    expected.next_range_u32_inclusive(0, 4);
    const auto scattered = infantry_scatter_null(w.world, w.inputs, kMan, true, false, w.services);
    if (c.error) {
      EXPECT_EQ(scattered.error().message(), *c.error) << c.name;
    } else {
      EXPECT_EQ(scattered, util::Result<bool>(c.flag)) << c.name;
    }
    EXPECT_EQ(w.services.log, c.log) << c.name;
    // No neighbour is asked about, because the nearby cell ends the search before it starts.
    EXPECT_TRUE(w.services.entered.empty()) << c.name;
    EXPECT_TRUE(w.world.scenario_rng.same_state_as(expected)) << c.name;
  }
}

TEST(Scatter, TheDestinationNamesItsFailures) {
  ScatterWorld w;
  // The man has not been added yet, so the id finds no entity and the call reports that instead of
  // going on.
  EXPECT_EQ(infantry_scatter_destination(w.world, w.inputs, kMan, {4, 4}, true, w.services).error().message(),
            "Scatter lost its infantryman");
  // Teleport reaches the process step without a zone grid, so the failure seen next is the
  // injected one and not the navigation error.
  w.trooper(128, 128, LocomotorKind::Teleport);
  const sim::world::frame_error::FrameAdvanceError boom{"boom", 3, kMan, 40};
  // This answer stays in place for the last call too. That call passes false and still returns a
  // plain false, which shows that the locomotor was not run.
  w.services.process_answer = std::unexpected(boom);
  EXPECT_EQ(infantry_scatter_destination(w.world, w.inputs, kMan, {4, 4}, true, w.services).error().message(),
            "Scatter Process failed: " + boom.debug());
  // Without running the locomotor the answer is false.
  EXPECT_EQ(infantry_scatter_destination(w.world, w.inputs, kMan, {4, 4}, false, w.services),
            util::Result<bool>(false));
}

}  // namespace
