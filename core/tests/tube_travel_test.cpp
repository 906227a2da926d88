/*
 * Puts a mover at or near the end of a tube, runs one turn, and checks the report, the order of
 * service calls and what is left on the entity. World builds an 8 by 8 map holding the tube, and
 * FakeTubeServices stands in for the rest of the simulation. Apart from the check of which tube
 * ids count as active, a test adds a mover, sets the fake's answers, calls turn() once per World
 * and compares the log. The fake's two location calls also move the stored entity, and its arrival
 * call checks that the tube state is already gone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "map/tube_facts.h"
#include "path_grid_support.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/world/substrate.h"
#include "sim/world_movers/tube_travel.h"
#include "track_marks_support.h"

namespace {

using namespace track_marks_support;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::tube_facts::TubeFact;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::components::NavTargetRef;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::runtime_payload::WalkRuntime;
using sim::movement::locomotor::LocomotorState;
using sim::movement::locomotor::MovementLayer;
using sim::movement::tube_movement::LowBridgeTubeMovementState;
using sim::world::frame_effects::FrameEffects;
using sim::world::frame_error::FrameAdvanceError;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
namespace tt = sim::world::tube_travel;

// This id ends up in the expected log lines, such as "order 5" and "mark 5".
constexpr std::uint64_t kMover = 5;
// The tube runs from (2, 2) to its exit at (6, 3), facing east.
const TubeFact kTube{.entry = {2, 2}, .exit = {6, 3}, .direction = 2, .path_steps = {}};

// Records the calls in order; answers come from its fields.
class FakeTubeServices final : public tt::TubeTravelServices {
 public:
  std::vector<std::string> log;
  // Zero lets the mover come out on its own cell; the refused infantry test answers 1 to keep it
  // in the tube.
  std::int32_t own_cell_entry = 0;
  std::set<std::uint64_t> moving;
  // The report combines this flag with the arrival flag, so the tests give them separate bits: 2
  // and 1 read back as 3.
  std::uint8_t scatter_flag = 0;
  std::uint8_t arrival_flag = 0;
  // Without a value, placement has found no spot for the infantry.
  std::optional<std::uint8_t> spot = 3;
  std::optional<std::string> arrival_error;

  void foot_mark_remove(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("unmark {}", id)); }
  util::Result<void> walk_stop_moving(Simulation&, std::uint64_t) override { return {}; }
  void queue_null_destination(Simulation&, std::uint64_t) override {}
  util::Result<std::int32_t> foot_can_enter_own_cell(Simulation&, std::uint64_t) override { return own_cell_entry; }
  StepResult<> complete_pending_order(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("order {}", id));
    return {};
  }
  bool is_moving(const Simulation&, std::uint64_t id) const override { return moving.contains(id); }
  StepResult<std::uint8_t> scatter(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("scatter {}", id));
    return scatter_flag;
  }
  // Besides logging, this moves the stored entity, so whatever reads the position afterwards sees
  // the new place.
  void foot_set_location_marked(Simulation& world, std::uint64_t id, const DriveCoord& at) override {
    log.push_back(fmt::format("marked at {},{},{}", at.x, at.y, at.z));
    world.substrate.store.get_mut(id)->position.put_location({at.x, at.y, at.z});
  }
  void foot_set_location(Simulation& world, std::uint64_t id, const DriveCoord& at) override {
    log.push_back(fmt::format("at {},{},{}", at.x, at.y, at.z));
    world.substrate.store.get_mut(id)->position.put_location({at.x, at.y, at.z});
  }
  void foot_mark_put(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("mark {}", id)); }
  void object_raw_receiver_at(Simulation&, FrameInputs&, std::uint64_t, const DriveCoord& at) override {
    log.push_back(fmt::format("raw {},{}", at.x, at.y));
  }
  StepResult<std::uint8_t> per_cell_process(Simulation& world, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("arrival {}", id));
    // The error returns before the expectation below is reached, so the test of a failed arrival
    // has to check the cleared tube state itself.
    if (arrival_error) return std::unexpected(FrameAdvanceError{*arrival_error, 0, id, 0});
    // The mover must have left the tube before its arrival is processed.
    EXPECT_FALSE(world.substrate.store.get(id)->low_bridge_tube_state);
    return arrival_flag;
  }
  std::optional<std::uint8_t> place_infantry_in_ground_cell(Simulation&, std::uint64_t, std::uint16_t x,
                                                            std::uint16_t y) override {
    log.push_back(fmt::format("place {},{}", x, y));
    return spot;
  }
  util::Result<void> foot_force_immediate_destination(Simulation&, std::uint64_t, const DriveCoord& at) override {
    log.push_back(fmt::format("walk to {},{}", at.x, at.y));
    return {};
  }
  void update_discovery_from_shroud(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("discovery {}", id));
  }
};

// Members are initialised in the order they are declared, so rules has to stand before inputs,
// which is built from it. Tests change the fields of services after construction and before
// turn().
struct World {
  Simulation world = Simulation::construct({.seed = 7});
  RuleSet rules;
  FakeTubeServices services;
  FrameInputs inputs{.rules = rules, .effects = FrameEffects{}, .tick_ms = 0, .frame_entities = {}};

  explicit World(bool map = true, std::vector<TubeFact> tubes = {kTube}) {
    // Leaves the simulation without terrain, and so without any tube list, for the case where no
    // map is installed.
    if (!map) return;
    ResolvedTerrainGrid grid = path_grid_support::grid_from_rows(std::vector<std::string_view>(8, "........"));
    grid.tube_facts = std::move(tubes);
    // Cells are stored row by row, eight to a row, so the exit (6, 3) is index 3 * 8 + 6 = 30. Its
    // level of 2 is the height that the tests expect the mover to have after coming out.
    grid.set_cell_level(3 * 8 + 6, 2);
    grid.cells.at_mut(3 * 8 + 6).tube_index = map::tube_facts::TubeId{0};
    world.install_resolved_terrain_for_new_map(std::move(grid));
  }

  // A mover at the end of the tube path, standing at the exit cell's centre.
  GameEntity& add(EntityCategory category, std::uint16_t tube_id = 0, LocomotorKind kind = LocomotorKind::Drive) {
    GameEntity e = object_at(kMover, category, 6 * 256 + 128, 3 * 256 + 128, 0);
    e.locomotor = LocomotorState{.kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
    // kTube has no path steps, so cursor 0 is already at the end and the next turn tries to leave.
    // The target's z of 24 differs from the mover's own 0, which lets the log show that the
    // vehicle takes the new height.
    e.low_bridge_tube_state = LowBridgeTubeMovementState{.tube_id = tube_id, .cursor = 0, .target = {0, 0, 24}};
    // The entity is moved into the store, so callers are handed the stored one and not the local
    // e.
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    return entity();
  }
  // A resting occupant of the mover's cell.
  void add_occupant(std::uint64_t id, EntityCategory category, bool locomotor) {
    GameEntity e = object_at(id, category, 6 * 256 + 128, 3 * 256 + 128, 0);
    if (locomotor) e.locomotor = LocomotorState{.kind = LocomotorKind::Drive};
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    // An occupant needs this entry as well as its place in the store. add() makes no such entry
    // for the mover, so without occupants nothing here blocks the exit.
    world.substrate.occupancy.add(6, 3, id, MovementLayer::Ground, std::nullopt, false);
  }
  GameEntity& entity() { return *world.substrate.store.get_mut(kMover); }
  StepResult<tt::TubeTurnReport> turn() { return tt::tube_object_turn(world, inputs, kMover, services); }
};

TEST(TubeTravel, ActiveTubeNeedsAStateBelow128) {
  struct Case {
    std::optional<std::uint16_t> tube_id;
    bool active;
  };
  // 127 is the last id that counts. 300 guards against narrowing the id to a byte: 300 - 256 = 44
  // would wrongly pass as active.
  for (const Case c : {Case{std::nullopt, false}, Case{0, true}, Case{127, true}, Case{128, false}, Case{255, false},
                       Case{300, false}}) {
    GameEntity e;
    if (c.tube_id)
      e.low_bridge_tube_state = LowBridgeTubeMovementState{.tube_id = *c.tube_id, .cursor = 0, .target = {}};
    EXPECT_EQ(tt::active_tube(e) != nullptr, c.active) << (c.tube_id ? *c.tube_id : -1);
  }
}

TEST(TubeTravel, ObjectOutsideATubeOrMapIsNotHandled) {
  World w;
  // Id 128 is the first that does not count as a tube. The pending order is still completed before
  // the turn gives up with an empty report.
  w.add(EntityCategory::Unit, 128);
  EXPECT_EQ(*w.turn(), tt::TubeTurnReport{});
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"order 5"}));

  World no_map(false);
  // Tube id 0 would be active here; only the map is missing, and the tube state has to survive
  // that.
  no_map.add(EntityCategory::Unit);
  EXPECT_EQ(*no_map.turn(), tt::TubeTurnReport{});
  EXPECT_TRUE(no_map.entity().low_bridge_tube_state);
}

TEST(TubeTravel, TravellerMidTubeStaysIn) {
  TubeFact long_tube = kTube;
  long_tube.path_steps = {2, 2};
  World w(true, {long_tube});
  w.add(EntityCategory::Unit);
  // One cell east of where the mover stands: 1664 + 256 = 1920. With two path steps and the cursor
  // at 0 it has further to go, so no location, mark or arrival call is expected.
  w.entity().low_bridge_tube_state->target = {6 * 256 + 128 + 256, 3 * 256 + 128, 0};
  const auto report = w.turn();
  ASSERT_TRUE(report) << report.error().cause;
  EXPECT_EQ(*report, (tt::TubeTurnReport{.handled = true, .flags = 0, .out_of_tube = false}));
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"order 5", "discovery 5"}));
  EXPECT_TRUE(w.entity().low_bridge_tube_state);
}

TEST(TubeTravel, VehicleComesOutAtTheExitCell) {
  struct Case {
    bool navcom_exit;
    bool on_bridge;
    std::uint8_t level;
  };
  // The exit cell's level is 2. A mover that is on a bridge comes out four levels higher, at 2 + 4
  // = 6.
  for (const Case c : {Case{false, false, 2}, Case{true, false, 2}, Case{false, true, 6}}) {
    World w;
    w.add(EntityCategory::Unit);
    w.entity().on_bridge.value = c.on_bridge;
    if (c.navcom_exit) w.entity().navigation.nav_com = NavTargetRef::cell(6, 3);
    w.services.scatter_flag = 2;
    w.services.arrival_flag = 1;

    const auto report = w.turn();
    ASSERT_TRUE(report) << report.error().cause;
    // Scatter is only asked for when the navigation target is the exit cell itself. Then the flags
    // are 2 | 1 = 3, otherwise just the arrival's 1.
    EXPECT_EQ(*report,
              (tt::TubeTurnReport{.handled = true, .flags = std::uint8_t(c.navcom_exit ? 3 : 1), .out_of_tube = true}));
    std::vector<std::string> expected{"order 5", "marked at 1664,896,24", "mark 5"};
    if (c.navcom_exit) expected.push_back("scatter 5");
    expected.insert(expected.end(), {"arrival 5", "discovery 5"});
    EXPECT_EQ(w.services.log, expected);
    EXPECT_EQ(w.entity().position.z, c.level);
    EXPECT_FALSE(w.entity().low_bridge_tube_state);
    EXPECT_TRUE(w.entity().seldom->runtime_bridge_transition.pending_mismatch);
    EXPECT_EQ(w.entity().foot_speed.applied_fraction(), 65536u);
    // Faces the tube's exit direction: east, 2 x 8192 - 32768.
    EXPECT_EQ(w.entity().body_facing.reached(0), 49152);
  }
}

TEST(TubeTravel, TakenExitScattersIdleOccupantsAndWaits) {
  World w;
  w.add(EntityCategory::Unit);
  // Starting at full speed makes the 0 checked at the end a result of the turn and not a leftover.
  w.entity().foot_speed.set_speed_fraction(65536);
  w.add_occupant(11, EntityCategory::Unit, true);
  w.add_occupant(12, EntityCategory::Infantry, true);
  w.add_occupant(13, EntityCategory::Unit, true);       // moving
  w.add_occupant(14, EntityCategory::Unit, false);      // no locomotor
  w.add_occupant(15, EntityCategory::Structure, true);  // not a mover
  w.services.moving = {13};
  w.services.scatter_flag = 4;

  const auto report = w.turn();
  ASSERT_TRUE(report) << report.error().cause;
  // Two occupants each answer 4 and the report still shows 4, because the flags are combined as
  // bits; adding them would give 8.
  EXPECT_EQ(*report, (tt::TubeTurnReport{.handled = true, .flags = 4, .out_of_tube = false}));
  // In the cell's list order.
  std::vector<std::string> expected{"order 5"};
  // The expected order is read from the occupancy list, so the test does not depend on whether new
  // occupants join at its front or back.
  for (const auto& occupant : w.world.substrate.occupancy.get(6, 3)->occupants()) {
    if (occupant.entity_id == 11 || occupant.entity_id == 12)
      expected.push_back(fmt::format("scatter {}", occupant.entity_id));
  }
  expected.push_back("discovery 5");
  EXPECT_EQ(w.services.log, expected);
  EXPECT_EQ(w.entity().foot_speed.applied_fraction(), 0u);
  EXPECT_TRUE(w.entity().low_bridge_tube_state);
}

TEST(TubeTravel, BadTubeIdAndFailedArrivalAreErrors) {
  // The map has tube 0 alone, yet every id below 128 counts as active. These ids therefore get as
  // far as the lookup and fail there, instead of being treated as outside a tube.
  for (const std::uint16_t tube_id : {1, 40, 127}) {
    World lost;
    lost.add(EntityCategory::Unit, tube_id);
    const auto gone = lost.turn();
    ASSERT_FALSE(gone) << tube_id;
    EXPECT_EQ(gone.error().cause, "tube mover lost its tube");
    EXPECT_EQ(gone.error().entity_id, kMover);
    EXPECT_TRUE(lost.entity().low_bridge_tube_state);
  }

  World failing;
  failing.add(EntityCategory::Unit);
  failing.services.arrival_error = "arrival broke";
  const auto failed = failing.turn();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().cause, "arrival broke");
  // What was done before the error stays done.
  EXPECT_EQ(failing.entity().position.rx, 6);
  EXPECT_FALSE(failing.entity().low_bridge_tube_state);
}

TEST(TubeTravel, InfantryComesOutOnItsSpot) {
  struct Case {
    std::optional<std::uint8_t> spot;
    bool navcom_exit;
    std::int32_t x;
    std::int32_t y;
    // The ground there: the cell's level x 104.
    std::int32_t z;
  };
  // Spot 3 lies at (64, 192) within the cell, so x = 1536 + 64 = 1600 and y = 768 + 192 = 960, and
  // z = 2 * 104 = 208. Without a spot the location becomes 0,0,0, but the rest of the sequence
  // still runs.
  for (const Case c : {Case{3, false, 6 * 256 + 64, 3 * 256 + 192, 208},
                       Case{3, true, 6 * 256 + 64, 3 * 256 + 192, 208}, Case{std::nullopt, false, 0, 0, 0}}) {
    World w;
    w.add(EntityCategory::Infantry, 0, LocomotorKind::Walk);
    // The animation starts switched on and the speed at 0, so the turn has to change both to meet
    // the checks below.
    w.entity().locomotor->runtime_payload.get_if<WalkRuntime>()->animation_moving = true;
    w.entity().foot_speed.set_speed_fraction(0);
    if (c.navcom_exit) w.entity().navigation.nav_com = NavTargetRef::cell(6, 3);
    w.services.spot = c.spot;
    w.services.scatter_flag = 2;
    w.services.arrival_flag = 1;

    const auto report = w.turn();
    ASSERT_TRUE(report) << report.error().cause;
    EXPECT_EQ(*report,
              (tt::TubeTurnReport{.handled = true, .flags = std::uint8_t(c.navcom_exit ? 3 : 1), .out_of_tube = true}));
    // Unlike a vehicle, infantry gets its location first and its mark in a separate, later call.
    // Scatter comes after the mark, and arrival after both.
    std::vector<std::string> expected{"order 5",
                                      "place 6,3",
                                      fmt::format("at {},{},{}", c.x, c.y, c.z),
                                      fmt::format("walk to {},{}", c.x, c.y),
                                      "mark 5",
                                      fmt::format("raw {},{}", c.x, c.y)};
    if (c.navcom_exit) expected.push_back("scatter 5");
    expected.insert(expected.end(), {"arrival 5", "discovery 5"});
    EXPECT_EQ(w.services.log, expected);
    EXPECT_TRUE(w.entity().seldom->sub_cell.held);
    // When placement gives no spot, the sub-cell is still held, with spot 0.
    EXPECT_EQ(w.entity().seldom->sub_cell.spot, c.spot ? 3 : 0);
    EXPECT_EQ(w.entity().position.z, 2);
    EXPECT_FALSE(w.entity().locomotor->runtime_payload.get_if<WalkRuntime>()->animation_moving);
    // A vehicle leaves at full speed in either case. Infantry ends at 0 if the exit cell was its
    // navigation target, since it has already got there.
    EXPECT_EQ(w.entity().foot_speed.applied_fraction(), c.navcom_exit ? 0u : 65536u);
  }
}

TEST(TubeTravel, RefusedInfantryWaitsLikeATakenExit) {
  World w;
  w.add(EntityCategory::Infantry, 0, LocomotorKind::Walk);
  w.entity().foot_speed.set_speed_fraction(65536);
  // No occupant is added, so this answer alone holds the mover back. Nobody is asked to scatter
  // and the flags stay 0.
  w.services.own_cell_entry = 1;
  const auto report = w.turn();
  ASSERT_TRUE(report) << report.error().cause;
  EXPECT_EQ(*report, (tt::TubeTurnReport{.handled = true, .flags = 0, .out_of_tube = false}));
  EXPECT_EQ(w.entity().foot_speed.applied_fraction(), 0u);
  EXPECT_TRUE(w.entity().low_bridge_tube_state);
}

}  // namespace
