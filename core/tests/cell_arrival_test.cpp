/*
 * Checks what a mover's arrival at a cell runs, and in what order, by letting the arrival code
 * work against a fake that writes its steps to a log and comparing that log with the expected
 * lines. A test builds a Fixture, places objects in the world, sets the answers the fake will
 * give, runs the arrival and then reads the log. Order matters in the setup: terrain cells are
 * edited before unit() installs them, and the fake's answers are set before the run. The shared
 * step lists let a table row spell out just the part where its case departs from the ordinary
 * arrival.
 */
#include "sim/world_movers/cell_arrival.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "frame_test_support.h"
#include "infantry_arrival_fake.h"
#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"

namespace {

using arrival_fake::Lines;
using infantry_arrival_fake::Fake;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using sim::components::NavTargetRef;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::intern::InternedId;
using sim::movement::locomotor::MovementLayer;
using sim::movement::per_cell::Cell;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
namespace ca = sim::world::cell_arrival;

// The ids appear inside the expected log text, as in "board 7 into 50 mode 2", so changing one
// means changing those strings too.
constexpr std::uint64_t kUnit = 7;
constexpr std::uint64_t kBuilding = 50;
constexpr std::uint16_t kSide = 6;
// The cell fixes the coordinates in the logs: its centre is 2 * 256 + 128 = 640 by 3 * 256 + 128 =
// 896, while "can enter 2,3" gives the cell itself.
constexpr Cell kAt{2, 3};
constexpr std::uint32_t kFrame = 44;

// What a vehicle's arrival runs on an open cell with nothing in it.
const Lines kArrivalSteps{"deploy", "apply",        "powered",       "eaten", "dock",         "factory",
                          "sight",  "sight border", "promote at 44", "ice",   "dock contact", "can enter 2,3"};
// What an infantryman's arrival runs on an open cell before its foot tail:
// nothing to be taken in by, enter or sabotage, then idling and sight.
const Lines kInfantrySteps{"eaten",           "admission", "c4",    "append idle",
                           "append commence", "apply",     "sight", "sight border"};
// The foot per-cell tail that follows on an ordinary cell.
const Lines kFootTail{"sensor", "apply",      "threat",          "uncloak",
                      "apply",  "range stop", "trigger effects", "temporal",
                      "apply",  "cloak",      "apply",           "own tag 7 event 34 source 7 at 0,0",
                      "apply",  "playfield",  "discovery 2,3"};

Lines joined(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The inputs see later changes to the rules: tests set reads_onyx_way after construction and the
// run acts on it. So rules has to be declared before inputs, and a Fixture is used where it was
// built rather than copied.
struct Fixture {
  Simulation world = Simulation::construct({.seed = 3});
  rules::ruleset::RuleSet rules;
  FrameInputs inputs{rules, {}, 0, {}};
  Fake fake;
  std::vector<map::resolved_terrain::grid::ResolvedTerrainCell> cells = path_grid_support::open_cells(kSide, kSide);

  Fixture() {
    fake.install(world);
    world.session.binary_frame = kFrame;
  }
  // Builds the grid from the cells as they stand at the call, so a test that wants a special cell
  // edits it first.
  void terrain() { world.install_resolved_terrain_for_new_map(ResolvedTerrainGrid::from_cells(kSide, kSide, cells)); }
  // Stores a live object in the cell's occupancy list, at the cell's centre;
  // everything but a building is crushable.
  GameEntity& add(std::uint64_t id, EntityCategory category, std::uint32_t owner, Cell at = kAt,
                  bool regular_crusher = false) {
    GameEntity e;
    e.stable_id = id;
    e.category = category;
    e.owner = InternedId{owner};
    e.lifecycle.object_alive = true;
    e.lifecycle.in_limbo = false;
    e.position.put_world_xy({at.x * 256 + 128, at.y * 256 + 128});
    e.seldom->crushable_facts.crushable = category != EntityCategory::Structure;
    sim::entity_store::HotRow hot;
    hot.mover_facts.regular_crusher = regular_crusher;
    world.substrate.store.insert_with_hot(std::move(e), hot);
    // The store and the occupancy grid are filled separately and must agree on id and cell; the
    // crushing tests need both, one for the order of victims and one for their facts.
    world.substrate.occupancy.add(at.x, at.y, id, MovementLayer::Ground, std::nullopt,
                                  category == EntityCategory::Structure);
    // Tests finish writing through this reference before they add another object, and look the
    // unit up by id again when they need it later.
    return *world.substrate.store.get_mut(id);
  }
  // The standard mover: a vehicle of house 4 that crushes, on terrain installed just before it.
  // Victims are given house 5, since an occupant of house 4 is spared.
  GameEntity& unit() {
    terrain();
    return add(kUnit, EntityCategory::Unit, 4, kAt, true);
  }
  // The ids in the cell's ground list, in list order.
  std::vector<std::uint64_t> occupants() const {
    std::vector<std::uint64_t> ids;
    const auto* list = world.substrate.occupancy.get(kAt.x, kAt.y);
    for (auto id = list->first_on_layer(MovementLayer::Ground); id;
         id = list->next_on_layer(MovementLayer::Ground, *id)) {
      ids.push_back(*id);
    }
    return ids;
  }
  // The result has two layers: the outer one tells whether a step failed, the inner bool is the
  // arrival's flag. ASSERT_TRUE on the result therefore passes even when the flag is false.
  // Passing false for arrived gives the turn in place.
  ca::StepResult<bool> run(bool arrived = true) { return ca::per_cell_process(world, inputs, kUnit, arrived, fake); }
};

TEST(CellArrival, VehicleArrivalRunsItsStepsThenTheFootTail) {
  Fixture f;
  f.unit();
  const auto flag = f.run();
  ASSERT_TRUE(flag);
  EXPECT_FALSE(*flag);
  EXPECT_EQ(f.fake.log, joined({kArrivalSteps, kFootTail}));
}

// With arrived false the run goes from the deploy step straight to crushing, with no sight,
// docking or foot tail.
TEST(CellArrival, TurnInPlaceOnlyCrushes) {
  Fixture f;
  f.unit();
  f.add(20, EntityCategory::Infantry, 5);
  // Neither answer may matter here. On a full arrival this verdict would leave the unit stranded,
  // yet no "can enter" line is logged and the unit goes on to crush.
  f.fake.verdict = ca::kNoEntry;
  f.fake.absorbs = true;
  ASSERT_TRUE(f.run(false));
  const Lines crushed{"crush sound at 640,896",
                      "free captures 20",
                      "crushed 20 by 7",
                      "fatal 20",
                      "kill 20 by 7",
                      "uninit 20",
                      "apply"};
  EXPECT_EQ(f.fake.log, joined({{"deploy", "apply"}, crushed}));
  EXPECT_EQ(f.world.substrate.store.get(20), nullptr);
}

// An absent mover is no error: it gives a false flag and an empty log. Buildings and aircraft run
// the foot tail alone.
TEST(CellArrival, AbsentMoverAndTheOtherCategories) {
  struct Case {
    std::string name;
    std::optional<EntityCategory> category;
    // The sabotage ends the infantry arrival with its flag set.
    bool sabotage;
    bool flag;
    Lines log;
  };
  const std::vector<Case> cases{
      {"absent", std::nullopt, true, false, {}},
      {"infantry", EntityCategory::Infantry, false, false, joined({kInfantrySteps, kFootTail})},
      {"infantry, sabotage", EntityCategory::Infantry, true, true, {"eaten", "admission", "c4"}},
      {"building", EntityCategory::Structure, true, false, kFootTail},
      {"aircraft", EntityCategory::Aircraft, true, false, kFootTail},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.terrain();
    if (c.category) f.add(kUnit, *c.category, 4);
    // Also set for the absent mover, the building and the aircraft, whose logs show no "c4" line:
    // the infantry arrival is the one that asks.
    if (c.sabotage) f.fake.sabotage = {true, true};
    const auto flag = f.run();
    ASSERT_TRUE(flag) << c.name;
    EXPECT_EQ(*flag, c.flag) << c.name;
    EXPECT_EQ(f.fake.log, c.log) << c.name;
  }
}

TEST(CellArrival, EarlyEndsSkipEverythingAfter) {
  struct Case {
    std::string name;
    // Runs after unit() has stored the mover, so a setup can change the stored object as well as
    // the rules and the fake's answers.
    void (*setup)(Fixture&);
    Lines log;
  };
  const std::vector<Case> cases{
      {"in limbo",
       [](Fixture& f) { f.world.substrate.store.get_mut(kUnit)->lifecycle.in_limbo = true; },
       {"deploy", "apply"}},
      {"visceroid merge",
       [](Fixture& f) {
         f.rules.reads_onyx_way = true;
         f.fake.merges = true;
       },
       {"deploy", "apply", "merge", "apply"}},
      {"eaten", [](Fixture& f) { f.fake.eaten = true; }, {"deploy", "apply", "powered", "eaten"}},
      {"docked", [](Fixture& f) { f.fake.docks = true; }, {"deploy", "apply", "powered", "eaten", "dock"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.unit();
    c.setup(f);
    ASSERT_TRUE(f.run()) << c.name;
    EXPECT_EQ(f.fake.log, c.log) << c.name;
  }
}

// A failing step comes back as an error that carries the mover's id, and the log stops at that
// step: neither the remaining steps nor the foot tail run.
TEST(CellArrival, StepErrorEndsTheArrivalUnchanged) {
  Fixture f;
  f.unit();
  f.fake.dock_fails = true;
  const auto flag = f.run();
  ASSERT_FALSE(flag);
  EXPECT_EQ(flag.error(), (sim::world::frame_error::FrameAdvanceError{"dock lost", 0, kUnit, 0}));
  EXPECT_EQ(f.fake.log, (Lines{"deploy", "apply", "powered", "eaten", "dock"}));
}

// Boarding a building takes both the Enter mission and a NavCom that points at it; the rows drop
// one condition at a time. When a tunnel applies it goes before absorption: the taken, full and
// closed rows leave absorbs true and still log no "board" line.
TEST(CellArrival, EnteringUnitBoardsAbsorbingBuildingsTunnelsAndTransports) {
  struct Case {
    std::string name;
    std::int32_t mission;
    bool nav_to_building;
    bool onyx;
    std::optional<std::int32_t> tunnel;
    bool tunnel_open;
    bool tunnel_takes;
    bool absorbs;
    Lines after_eaten;
  };
  const Lines head{"deploy", "apply", "powered", "eaten"};
  // What follows "eaten" when nothing takes the unit in: the rest of the ordinary arrival, then
  // the foot tail.
  const Lines no_entry =
      joined({{"dock", "factory", "sight", "sight border", "promote at 44", "ice", "dock contact", "can enter 2,3"},
              kFootTail});
  const std::vector<Case> cases{
      {"absorbing building",
       ca::kMissionEnter,
       true,
       false,
       std::nullopt,
       false,
       false,
       true,
       {"board 7 into 50 mode 2", "apply"}},
      {"absorbing building, not the NavCom", ca::kMissionEnter, false, false, std::nullopt, false, false, true,
       no_entry},
      {"absorbing building, not entering", 5, true, false, std::nullopt, false, false, true, no_entry},
      {"tunnel taken", ca::kMissionEnter, true, true, 0, true, true, true, {"tunnel 7 into 50 house #4", "apply"}},
      {"tunnel full",
       ca::kMissionEnter,
       true,
       true,
       0,
       true,
       false,
       true,
       {"tunnel 7 into 50 house #4", "apply", "refused 7", "apply"}},
      {"tunnel closed", ca::kMissionEnter, true, true, 0, false, true, true, {"refused 7", "apply"}},
      {"tunnel without Onyx form", ca::kMissionEnter, true, false, 0, true, true, false, no_entry},
  };
  for (const Case& c : cases) {
    Fixture f;
    GameEntity& u = f.unit();
    u.mission.current = c.mission;
    if (c.nav_to_building) u.navigation.nav_com = NavTargetRef::object(kBuilding);
    f.add(kBuilding, EntityCategory::Structure, 5);
    f.rules.reads_onyx_way = c.onyx;
    f.fake.tunnel = c.tunnel;
    f.fake.tunnel_open = c.tunnel_open;
    f.fake.tunnel_takes = c.tunnel_takes;
    f.fake.absorbs = c.absorbs;
    ASSERT_TRUE(f.run()) << c.name;
    Lines expected = joined({head, c.after_eaten});
    // The Onyx rule adds a merge attempt after the first "apply", so the expected start becomes
    // deploy, apply, merge, apply, powered, eaten. Here the merge does not happen and the arrival
    // goes on.
    if (c.onyx) expected.insert(expected.begin() + 2, {"merge", "apply"});
    EXPECT_EQ(f.fake.log, expected) << c.name;
  }
}

// A queued Enter mission is enough here, with no NavCom set. The radio contact decides: with
// object 30 in a slot the unit boards it in mode 3 after the dock step, and without it the sixth
// log line is "factory", the next ordinary step.
TEST(CellArrival, EnteringUnitBoardsATransportItIsInContactWith) {
  for (const bool contact : {true, false}) {
    Fixture f;
    GameEntity& u = f.unit();
    u.mission.queued = ca::kMissionEnter;
    if (contact) u.seldom->radio_contacts.write().slots[0] = 30;
    f.add(30, EntityCategory::Unit, 4);
    f.fake.passengers = 5;
    f.fake.docks = false;
    ASSERT_TRUE(f.run()) << contact;
    const Lines head{"deploy", "apply", "powered", "eaten", "dock"};
    if (contact) {
      EXPECT_EQ(f.fake.log, joined({head, {"board 7 into 30 mode 3", "apply"}}));
    } else {
      EXPECT_EQ(f.fake.log.at(head.size()), "factory");
    }
  }
}

// A unit that may not enter its cell takes damage equal to its whole health, 60 here, and the
// arrival ends without the foot tail. Lacking the warhead it ends just as early, with no damage.
// Entering, sinking or standing on an intact bridge spares it, and the foot tail runs.
TEST(CellArrival, StrandedUnit) {
  struct Case {
    std::string name;
    void (*setup)(Fixture&);
    Lines after_can_enter;
  };
  const Lines destroyed{"explosion effect #9 640,896", "explosion #9 60", "damage 7 60 #9 640,896,0", "apply"};
  const std::vector<Case> cases{
      {"destroyed", [](Fixture&) {}, destroyed},
      {"without a C4 warhead", [](Fixture& f) { f.fake.c4.reset(); }, {}},
      {"entering scatters and still crushes",
       [](Fixture& f) {
         f.world.substrate.store.get_mut(kUnit)->mission.current = ca::kMissionEnter;
         f.add(20, EntityCategory::Infantry, 5);
         // The scatter error is swallowed: the run still succeeds and goes on to crush object 20.
         f.fake.scatter_result = std::unexpected(util::Error("scatter failed"));
       },
       joined({{"scatter", "apply", "crush sound at 640,896", "free captures 20", "crushed 20 by 7", "fatal 20",
                "kill 20 by 7", "uninit 20", "apply"},
               kFootTail})},
      {"sinking", [](Fixture& f) { f.world.substrate.store.get_mut(kUnit)->sinking.active = true; }, kFootTail},
      {"on an intact bridge", [](Fixture& f) { f.world.substrate.store.get_mut(kUnit)->on_bridge.value = true; },
       kFootTail},
  };
  for (const Case& c : cases) {
    Fixture f;
    // Done here and not in setup, which runs after unit() has already built the terrain. Cells are
    // stored row by row, so cell 2,3 is index 3 * 6 + 2 = 20.
    if (c.name == "on an intact bridge") f.cells[3 * kSide + 2].bridge_facts.raw_flags = ca::kBridgeMarkBit;
    f.unit().health.current = 60;
    f.fake.verdict = ca::kNoEntry;
    c.setup(f);
    ASSERT_TRUE(f.run()) << c.name;
    EXPECT_EQ(f.fake.log, joined({kArrivalSteps, c.after_can_enter})) << c.name;
  }
}

// The deck's height places the explosion.
TEST(CellArrival, StrandedUnitOnABrokenBridgeIsDestroyed) {
  Fixture f;
  GameEntity& u = f.unit();
  u.health.current = 60;
  u.on_bridge.value = true;
  f.fake.verdict = ca::kNoEntry;
  ASSERT_TRUE(f.run());
  EXPECT_EQ(f.fake.log.back(), "apply");
  // The last line is the closing "apply", so the damage stands one before it. Its height is 416,
  // where the same blast on open ground has 0.
  EXPECT_EQ(f.fake.log.at(f.fake.log.size() - 2), "damage 7 60 #9 640,896,416");
}

// Victims go in the order of the cell's list. A vetoed object and one of the crusher's own house
// are passed over without stopping the rest.
TEST(CellArrival, CrushesInOccupancyOrderAndTiltsOnce) {
  for (const bool veto_first : {false, true}) {
    Fixture f;
    f.unit();
    f.add(20, EntityCategory::Infantry, 5);
    f.add(21, EntityCategory::Unit, 5);
    f.add(22, EntityCategory::Infantry, 5);
    f.add(23, EntityCategory::Infantry, 4);  // the crusher's own house
    if (veto_first) f.fake.vetoes = {20};
    std::vector<std::uint64_t> expected;
    // Read before the run, because crushing takes the victims out of the world. Taking the order
    // from the grid keeps the test free of assumptions about how the list is sorted.
    for (const std::uint64_t id : f.occupants()) {
      if (id != kUnit && id != 23 && !(veto_first && id == 20)) expected.push_back(id);
    }
    ASSERT_TRUE(f.run(false));
    std::vector<std::uint64_t> removed;
    std::vector<std::string> tilts;
    for (const auto& line : f.fake.log) {
      if (line.starts_with("uninit ")) removed.push_back(std::stoull(line.substr(7)));
      if (line.starts_with("tilt ") || line.starts_with("death explosion ")) tilts.push_back(line);
    }
    EXPECT_EQ(expected.size(), veto_first ? 2u : 3u);
    EXPECT_EQ(removed, expected) << veto_first;
    // Of the victims just the vehicle, 21, logs a death explosion, and the crusher tilts once
    // however many it runs over.
    EXPECT_EQ(tilts, (std::vector<std::string>{"death explosion 21", "tilt 7"})) << veto_first;
    EXPECT_TRUE(f.world.substrate.store.get(kUnit)->rocking.has_value());
    EXPECT_NE(f.world.substrate.store.get(23), nullptr);
  }
}

// An active unload skips the mission promotion alone; the ice step that comes right after it still
// runs.
TEST(CellArrival, HarvesterUnloadingKeepsItsQueuedMission) {
  Fixture f;
  GameEntity& u = f.unit();
  u.miner.emplace().unload_active = true;
  ASSERT_TRUE(f.run());
  EXPECT_EQ(std::count(f.fake.log.begin(), f.fake.log.end(), "promote at 44"), 0);
  EXPECT_NE(std::find(f.fake.log.begin(), f.fake.log.end(), "ice"), f.fake.log.end());
}

TEST(CellArrival, IceExplosionSinksOnlyWhenAsked) {
  for (const bool sinks : {false, true}) {
    Fixture f;
    f.unit();
    // Giving either answer counts as an explosion: false still logs "ice finish" and "apply", and
    // true adds "ice sinking" before them. Left unset, as in the ordinary arrival, "ice" is
    // followed directly by "dock contact".
    f.fake.ice = sinks;
    ASSERT_TRUE(f.run());
    Lines ice{"ice"};
    if (sinks) ice.push_back("ice sinking");
    ice.insert(ice.end(), {"ice finish", "apply", "dock contact"});
    const auto at = std::find(f.fake.log.begin(), f.fake.log.end(), "ice");
    ASSERT_NE(at, f.fake.log.end());
    EXPECT_EQ(Lines(at, at + static_cast<std::ptrdiff_t>(ice.size())), ice) << sinks;
  }
}

// Mode 0 matches a run with arrived false, and mode 1 a full arrival. The log is cleared between
// the calls so that the second comparison starts from nothing.
TEST(CellArrival, GroundMoverModeZeroIsATurnInPlace) {
  Fixture f;
  f.unit();
  ASSERT_TRUE(ca::per_cell_process_in_mode(f.world, f.inputs, kUnit, 0, f.fake));
  EXPECT_EQ(f.fake.log, (Lines{"deploy", "apply"}));
  f.fake.log.clear();
  ASSERT_TRUE(ca::per_cell_process_in_mode(f.world, f.inputs, kUnit, 1, f.fake));
  EXPECT_EQ(f.fake.log, joined({kArrivalSteps, kFootTail}));
}

}  // namespace
