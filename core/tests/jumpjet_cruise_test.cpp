/*
 * Exercises the flight step of a single jumpjet against scripted services. Each test builds a
 * small world with one owner in a chosen phase, then either runs a whole step or calls one of the
 * host's callbacks directly, and compares the services' log, order included. The runtime exists
 * twice during a step: a working copy held by the caller and the one installed in the owner's
 * locomotor. Service calls that may read or change it must see the working state, and what they
 * leave there has to come back, so several tests check both copies.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "path_grid_support.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/jumpjet_movement.h"
#include "sim/locomotion/jumpjet_orders.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/rng/sim_rng.h"
#include "sim/world_movers/jumpjet_cruise.h"

#include "sim/pathfinding/passability.h"
#include "track_marks_support.h"

namespace {

using namespace track_marks_support;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::components::NavTargetRef;
using sim::locomotion::jumpjet_movement::JumpjetRuntime;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::locomotor::LocomotorState;
using sim::movement::locomotor::MovementLayer;
using sim::world::frame_effects::FrameEffects;
using sim::world::frame_error::FrameAdvanceError;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
namespace jc = sim::world::jumpjet_cruise;
using jc::CellXy;

constexpr std::uint64_t kOwner = 4;
constexpr std::uint64_t kFactory = 40;

// The middle of a cell at an exact height: cell 3 gives 3 x 256 + 128 = 896.
DriveCoord centre(std::int32_t x, std::int32_t y, std::int32_t z) { return {x * 256 + 128, y * 256 + 128, z}; }

// Reaches the runtime inside the store, not a test's working copy. The owner must exist and carry
// a jumpjet payload, since nothing is checked on the way.
JumpjetRuntime& installed(Simulation& world) {
  return *world.substrate.store.get_mut(kOwner)->locomotor->runtime_payload.get_if<JumpjetRuntime>();
}

// Records the calls that matter; answers come from its fields.
class FakeCruiseServices final : public FakeMarkServices, public jc::JumpjetCruiseServices {
 public:
  std::vector<std::string> log;
  // The cells the owner was placed down in.
  std::vector<std::string> placed;
  // Can hold an error as well as a code, so a test can make the entry check itself fail.
  util::Result<std::int32_t> entry = 0;
  std::int32_t passability = 0;
  // Answers both preflight calls, the one for the represented object and the one for the
  // destination.
  bool preflight = true;
  std::optional<std::string> arrival_error;
  bool arrival_flag = false;
  // Set in the owner's installed runtime by the arrival and the destination.
  std::int32_t world_height = 777;
  // Makes the owner lose its jumpjet late in the step, in the shroud deselect call, to test what
  // still happens after that.
  bool drop_jumpjet_at_tail = false;
  std::vector<sim::intern::InternedId> houses;

  const sim::pathfinding::core::PathGrid* bridges() const override { return nullptr; }
  std::optional<util::native_x87::NativeF64Bits> speed_factor(const Simulation&, std::uint64_t) const override {
    return std::nullopt;
  }
  util::Result<std::int32_t> mover_can_enter(Simulation&, std::uint64_t, CellXy) override { return entry; }
  std::int32_t cell_passability(const Simulation&, CellXy) const override { return passability; }
  std::optional<DriveCoord> target_coords(const Simulation&, std::uint64_t) const override { return std::nullopt; }
  void planning_start_actor(Simulation&, FrameInputs&, std::uint64_t) override { log.push_back("plan"); }
  bool on_ground_display_layer(const Simulation&, const GameEntity&) const override { return true; }
  void discover_at_cell(Simulation&, std::uint64_t, std::uint16_t x, std::uint16_t y) override {
    placed.push_back(fmt::format("{},{}", x, y));
  }
  void stop_receiving_animation(Simulation&, std::uint64_t) override {}
  // Really moves the owner, because the host's location is read back from the entity.
  void foot_set_location(Simulation& world, std::uint64_t id, const DriveCoord& at) override {
    world.substrate.store.get_mut(id)->position.put_location({at.x, at.y, at.z});
  }
  void recalculate_track_cell(Simulation&, std::uint64_t) override {}
  void refresh_airborne_sensor(Simulation&, FrameInputs&, std::uint64_t) override {}
  void submit_entity_display(Simulation&, std::uint64_t) override {}
  StepResult<bool> dropped_impact(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  StepResult<> dropped_sink(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void jumpjet_stop_moving(Simulation&, FrameInputs&, std::uint64_t) override { log.push_back("stop"); }
  void assign_null_destination(Simulation&, FrameInputs&, std::uint64_t) override { log.push_back("null"); }
  StepResult<> release_locomotor(Simulation&, FrameInputs&, std::uint64_t holder) override {
    log.push_back(fmt::format("release {}", holder));
    return {};
  }
  // Logs the phase found in the installed runtime. If the host did not put its working copy there
  // before the call, the log would show the old phase.
  bool preflight_represented(Simulation& world, std::uint64_t) override {
    log.push_back(fmt::format("preflight phase {}", installed(world).phase));
    return preflight;
  }
  bool preflight_destination(Simulation&, std::uint64_t) override { return preflight; }
  void apply_destination(Simulation& world, FrameInputs&, std::uint64_t id, const NavTargetRef& target) override {
    const auto* cell = std::get_if<sim::components::NavCell>(&target.value);
    log.push_back(cell ? fmt::format("destination {},{}", cell->rx, cell->ry) : "destination object");
    // Changes the height behind the host's back, as a real destination order may change the
    // runtime. The host must then pick up the new value.
    if (auto* runtime = world.substrate.store.get_mut(id)->locomotor->runtime_payload.get_if<JumpjetRuntime>()) {
      runtime->params.height = world_height;
    }
  }
  StepResult<bool> per_cell_process(Simulation& world, FrameInputs&, std::uint64_t) override {
    log.push_back(fmt::format("arrival phase {}", installed(world).phase));
    // The height is written before the error is returned, so a test can tell whether changes
    // survive a failed arrival.
    installed(world).params.height = world_height;
    if (arrival_error) return std::unexpected(FrameAdvanceError{*arrival_error, 0, kOwner, 0});
    return arrival_flag;
  }
  void refresh_object_sight(Simulation&, std::uint64_t) override { log.push_back("sight"); }
  void pickup_crate(Simulation&, FrameInputs&, CellXy cell, std::uint64_t) override {
    log.push_back(fmt::format("crate {},{}", cell.x, cell.y));
  }
  util::Result<void> infantry_do_action(Simulation&, FrameInputs&, std::uint64_t, std::int32_t action) override {
    log.push_back(fmt::format("action {}", action));
    // Always fails after logging. The step has to carry on regardless, as the air death test
    // expects a successful outcome.
    return std::unexpected(util::Error("no sequence"));
  }
  void deselect_over_player_shroud(Simulation& world, FrameInputs&, std::uint64_t id) override {
    // Only the kind changes; the jumpjet payload stays in place. Code that looked at the payload
    // alone would still take the owner for a jumpjet.
    if (drop_jumpjet_at_tail) world.substrate.store.get_mut(id)->locomotor->kind = LocomotorKind::Walk;
  }
  std::vector<sim::intern::InternedId> discovery_houses(const Simulation&) const override { return houses; }
  // The fake tells houses apart by number: 3 has discovered the owner already, the shroud query
  // fails for 4 and says shrouded for 5, and only 6 gets an event from its discovery.
  bool discovered_by(const Simulation&, std::uint64_t, sim::intern::InternedId house) const override {
    return house.value == 3;
  }
  util::Result<bool> coordinate_shrouded(const Simulation&, sim::intern::InternedId house,
                                         const DriveCoord&) const override {
    if (house.value == 4) return std::unexpected(util::Error("no shroud"));
    return house.value == 5;
  }
  std::optional<std::int32_t> discover_techno(Simulation&, std::uint64_t, sim::intern::InternedId house) override {
    log.push_back(fmt::format("discover {}", house.value));
    return house.value == 6 ? std::optional<std::int32_t>(12) : std::nullopt;
  }
  void queue_discovery_event(Simulation&, std::uint64_t, std::int32_t event) override {
    log.push_back(fmt::format("event {}", event));
  }
  void transmit_radio_message(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t contact,
                              std::int32_t message) override {
    log.push_back(fmt::format("radio {} {}", contact, message));
  }
  util::Result<void> scatter(Simulation&, FrameInputs&, std::uint64_t) override {
    log.push_back("scatter");
    return {};
  }
};

struct World {
  Simulation world = Simulation::construct({.seed = 11});
  RuleSet rules;
  FakeCruiseServices services;
  // Built from the rules, which must therefore be declared before it. Types a test adds to the
  // rules afterwards are still seen through these inputs.
  FrameInputs inputs{.rules = rules, .effects = FrameEffects{}, .tick_ms = 0, .frame_entities = {}};

  // By default the map is 8 x 8 open cells. Passing false leaves the world without terrain, for
  // the answers that depend on it.
  explicit World(bool map = true) {
    if (map) {
      world.install_resolved_terrain_for_new_map(
          path_grid_support::grid_from_rows(std::vector<std::string_view>(8, "........")));
    }
  }

  // A jumpjet at the coordinate (height exact) in the phase, moving to the
  // destination.
  GameEntity& add(EntityCategory category, DriveCoord at, std::uint32_t phase, DriveCoord destination) {
    GameEntity e = object_at(kOwner, category, at.x, at.y, at.z);
    // The payload has to match the kind, since installed() reads the jumpjet runtime from it
    // straight after the insert.
    e.locomotor = LocomotorState{.kind = LocomotorKind::Jumpjet,
                                 .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Jumpjet, 0)};
    // The entity is moved into the store first and its runtime filled in there, so the changes
    // land in the installed copy.
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    JumpjetRuntime& runtime = installed(world);
    runtime.phase = phase;
    runtime.moving = true;
    runtime.destination = destination;
    return entity();
  }
  GameEntity& entity() { return *world.substrate.store.get_mut(kOwner); }
  // Runs one step on the caller's working copy. The test reads the result from that copy, while
  // the installed one serves the calls made on the way.
  util::Result<jc::CruiseOutcome> step(JumpjetRuntime& runtime) {
    return jc::cruise_process(world, runtime, kOwner, inputs, services);
  }
};

TEST(JumpjetCruise, TouchdownRunsTheArrivalAndSettlesTheOwner) {
  World w;
  w.services.arrival_flag = true;
  // Phase 4 at ground height over its own destination leaves nothing to fly, so this one step must
  // touch down.
  w.add(EntityCategory::Unit, centre(3, 3, 0), 4, centre(3, 3, 0));
  w.entity().crash.crashing = false;
  // The owner holds the air slot of its cell beforehand, so the empty slot after the step proves
  // that landing gave it up.
  ASSERT_TRUE(w.world.substrate.set_cell_air_slot({3, 3}, true, kOwner));
  // Takes a copy of the installed runtime. From here on the two can differ.
  JumpjetRuntime runtime = *jc::jumpjet_cruise_runtime(w.world, kOwner);

  auto outcome = w.step(runtime);
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(*outcome, (jc::CruiseOutcome{.landed = true, .touched_down = true, .arrival_reported = true}));
  // The arrival saw the working runtime, the step kept what it left.
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"arrival phase 4", "null", "sight", "crate 3,3"}));
  // 777 was written by the arrival into the installed runtime, so the step must have copied it
  // back before it set the phase to 0 and stopped the movement.
  EXPECT_EQ(runtime.params.height, 777);
  EXPECT_EQ(runtime.phase, 0u);
  EXPECT_FALSE(runtime.moving);
  EXPECT_FALSE(w.world.substrate.air_slots.holder(3, 3));
  EXPECT_TRUE(w.entity().lift->may_end);
}

TEST(JumpjetCruise, AFailedTouchdownArrivalEndsTheStepWithItsError) {
  World w;
  w.services.arrival_error = "arrival broke";
  w.add(EntityCategory::Unit, centre(3, 3, 0), 4, centre(3, 3, 0));
  JumpjetRuntime runtime = *jc::jumpjet_cruise_runtime(w.world, kOwner);

  auto outcome = w.step(runtime);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message(), "arrival broke");
  // Even when the arrival fails, what it changed is kept. The landing itself is not: the phase
  // stays 4, and none of the later calls for destination, sight or crate is made.
  EXPECT_EQ(runtime.params.height, 777);
  EXPECT_EQ(runtime.phase, 4u);
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"arrival phase 4"}));
}

TEST(JumpjetCruise, AnAirDeathStartsOnlyForInfantryThatKeepsItsJumpjet) {
  const struct {
    EntityCategory category;
    bool drop;
    std::vector<std::string> log;
  } cases[] = {
      {EntityCategory::Infantry, false, {"action 34"}},
      {EntityCategory::Infantry, true, {}},
      {EntityCategory::Unit, false, {}},
  };
  for (const auto& c : cases) {
    World w;
    // The kind is switched to Walk in the tail of the step. As this case expects no action, the
    // death action must be decided after the tail and by the kind the owner has then.
    w.services.drop_jumpjet_at_tail = c.drop;
    w.add(c.category, centre(2, 2, 300), 3, centre(6, 6, 0));
    w.entity().crash.crashing = true;
    JumpjetRuntime runtime = *jc::jumpjet_cruise_runtime(w.world, kOwner);
    auto outcome = w.step(runtime);
    ASSERT_TRUE(outcome) << outcome.error().message();
    // All three cases enter the falling phase. Category and locomotor decide only whether the
    // action is played.
    EXPECT_EQ(runtime.phase, 5u);
    EXPECT_FALSE(outcome->air_slot_released);
    EXPECT_EQ(w.services.log, c.log) << c.drop;
  }
}

TEST(JumpjetCruise, TheMovementStepReportsAnEndedCrashAndPutsTheRuntimeBack) {
  World w;
  // Phase 5 at height 0: the fall has reached the ground, so one step ends the crash and moves on
  // to phase 6.
  w.add(EntityCategory::Unit, centre(2, 2, 0), 5, centre(2, 2, 0));
  ASSERT_TRUE(w.world.substrate.set_cell_air_slot({2, 2}, true, kOwner));
  // This is the outer movement step, which fetches the runtime itself. The phase is therefore
  // checked in the installed copy, as there is no working copy in the test.
  auto step = jc::jumpjet_cruise(w.world, w.inputs, kOwner, w.services);
  ASSERT_TRUE(step);
  // There are two layers: the result tells whether the step failed, the optional inside it whether
  // the owner was a jumpjet at all.
  ASSERT_TRUE(*step);
  EXPECT_TRUE((*step)->crashed);
  EXPECT_EQ((*step)->cell_step_ran, 0);
  EXPECT_EQ(installed(w.world).phase, 6u);
  EXPECT_FALSE(w.world.substrate.air_slots.holder(2, 2));

  World other;
  other.add(EntityCategory::Unit, centre(2, 2, 0), 5, centre(2, 2, 0));
  // The jumpjet payload is still there, but the kind decides. The step reports nothing to do,
  // which is not an error.
  other.entity().locomotor->kind = LocomotorKind::Drive;
  auto none = jc::jumpjet_cruise(other.world, other.inputs, kOwner, other.services);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST(JumpjetCruise, DestinationCellsRunOnTheInstalledRuntime) {
  for (const bool preflight : {true, false}) {
    World w;
    w.services.preflight = preflight;
    w.add(EntityCategory::Infantry, centre(2, 2, 300), 3, centre(6, 6, 0));
    jc::CruiseHost host(w.world, w.inputs, w.services, kOwner);
    JumpjetRuntime runtime = *jc::jumpjet_cruise_runtime(w.world, kOwner);
    // The working copy is at phase 2 while the installed one is at 3, so the logged phase shows
    // which of them the services were given.
    runtime.phase = 2;
    host.set_destination_cell({5, 1}, runtime);
    std::vector<std::string> expected{"preflight phase 2"};
    if (preflight) expected.push_back("destination 5,1");
    EXPECT_EQ(w.services.log, expected);
    // After a refusal no destination is applied and no 777 written, so the two copies must simply
    // agree on the height they had.
    EXPECT_EQ(runtime.params.height, preflight ? 777 : installed(w.world).params.height);
    // The working phase stays installed after the call, whether the destination was accepted or
    // refused.
    EXPECT_EQ(installed(w.world).phase, 2u);
  }
}

TEST(JumpjetCruise, EntryAndWheelAnswers) {
  World w;
  w.add(EntityCategory::Infantry, centre(2, 2, 300), 3, centre(6, 6, 0));
  {
    jc::CruiseHost host(w.world, w.inputs, w.services, kOwner);
    w.services.entry = 5;
    EXPECT_EQ(host.can_enter_cell({1, 1}), 5);
    // An entry check that fails counts as code 0, the same as a free answer; the error does not
    // reach the caller.
    w.services.entry = std::unexpected(util::Error("no entry test"));
    EXPECT_EQ(host.can_enter_cell({1, 1}), 0);
    // Verdicts 0 and 1 let a wheel pass. From 2 on the cell is not clear, with 7 standing for the
    // higher codes.
    for (const auto& [verdict, clear] : {std::pair{0, true}, {1, true}, {2, false}, {7, false}}) {
      w.services.passability = verdict;
      EXPECT_EQ(host.wheel_clear({1, 1}), clear) << verdict;
    }
  }
  World bare(false);
  bare.add(EntityCategory::Infantry, centre(2, 2, 300), 3, centre(6, 6, 0));
  jc::CruiseHost host(bare.world, bare.inputs, bare.services, kOwner);
  // Without terrain the cell is not clear, although the fake's passability of 0 would have said it
  // was.
  EXPECT_FALSE(host.wheel_clear({1, 1}));
}

TEST(JumpjetCruise, WheelClearQueryIsTheSelectorBytes) {
  // The fake services return a fixed passability whatever the query, so a changed query would go
  // unnoticed in the test above. The fields are pinned here instead.
  const auto q = jc::wheel_clear_query();
  EXPECT_TRUE(q.ignore_infantry);
  EXPECT_TRUE(q.ignore_marks);
  EXPECT_TRUE(q.bridge_aware);
  EXPECT_EQ(q.speed_type, rules::locomotor_type::SpeedType::Wheel);
  EXPECT_EQ(q.zone_check, 0u);
  EXPECT_EQ(q.expected_zone, -1);
  EXPECT_FALSE(q.layer_level.has_value());
  EXPECT_EQ(q.movement_zone, rules::locomotor_type::MovementZone::Normal);
}

TEST(JumpjetCruise, MovingToAnotherCellTakesTheOwnerOutOfItsOldCell) {
  World w;
  GameEntity& e = w.add(EntityCategory::Unit, centre(2, 2, 0), 3, centre(6, 6, 0));
  // Starts unmarked, so that the first mark has to do the placing.
  e.lifecycle.cell_marked = false;
  jc::CruiseHost host(w.world, w.inputs, w.services, kOwner);
  host.mark(true);
  EXPECT_TRUE(w.entity().lifecycle.cell_marked);
  EXPECT_TRUE(w.world.substrate.occupancy.contains_entity(2, 2, kOwner));
  EXPECT_EQ(w.services.placed, (std::vector<std::string>{"2,2"}));
  // Marking again while marked places nothing.
  host.mark(true);
  EXPECT_EQ(w.services.placed.size(), 1u);

  // Within the cell the owner only moves.
  host.set_location({2 * 256 + 148, 2 * 256 + 128, 40});
  EXPECT_TRUE(w.world.substrate.occupancy.contains_entity(2, 2, kOwner));
  // Leaving the cell removes the owner from its old occupancy even though the caller made no
  // unmark call. Left behind, the owner would block a cell it is no longer in.
  host.set_location(centre(3, 2, 40));
  EXPECT_FALSE(w.world.substrate.occupancy.contains_entity(2, 2, kOwner));
  EXPECT_EQ(host.location(), centre(3, 2, 40));

  // A crash relocation also enters the owner in the new cell, with no separate mark call.
  host.crash_relocate(centre(4, 2, 30));
  EXPECT_TRUE(w.world.substrate.occupancy.contains_entity(4, 2, kOwner));
  EXPECT_FALSE(w.world.substrate.occupancy.contains_entity(3, 2, kOwner));
  EXPECT_EQ(host.location(), centre(4, 2, 30));
}

TEST(JumpjetCruise, AnOrderedGroundedJumpjetJoinsTheAirTrackerAndTakesOff) {
  World w;
  // On the ground in phase 0 but already ordered to move, which is what makes the step start a
  // take-off.
  w.add(EntityCategory::Infantry, centre(2, 2, 0), 0, centre(6, 6, 0));
  JumpjetRuntime runtime = *jc::jumpjet_cruise_runtime(w.world, kOwner);
  auto outcome = w.step(runtime);
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(runtime.phase, 1u);
  // Both sides of the tracker are checked: the store's list of airborne objects and the cell the
  // owner itself remembers. They have to agree, or the owner could not be found again under its
  // cell.
  EXPECT_EQ(w.world.substrate.store.airborne_ids(), (std::vector<std::uint64_t>{kOwner}));
  EXPECT_EQ(w.entity().air_tracker_cell(), (sim::world::substrate::AirCell{2, 2}));
  EXPECT_FALSE(outcome->landed);
}

TEST(JumpjetCruise, LiftOffIsToldOnlyWhenLeavingALiveFactory) {
  const struct {
    bool weapons_factory;
    bool barracks;
    bool alive;
    bool told;
  } cases[] = {
      {true, false, true, true},
      {false, true, true, true},
      {false, false, true, false},
      {true, false, false, false},
  };
  for (const auto& c : cases) {
    World w;
    GameEntity& e = w.add(EntityCategory::Infantry, centre(2, 2, 300), 1, centre(6, 6, 0));
    add_type(w.rules, ObjectCategory::Infantry, "HOPPER").movement.jump_jet = true;
    e.type_ref = w.world.interner.intern("HOPPER");
    // The factory is known to the owner only as a radio contact, and that is how the host finds
    // it.
    e.seldom->radio_contacts.write().slots = {kFactory};
    auto& factory_type = add_type(w.rules, ObjectCategory::Building, "YARD");
    // Either of the two flags is enough to count as a factory. The last case has the flag but a
    // building that is no longer alive, so nobody is told.
    factory_type.building_services.weapons_factory = c.weapons_factory;
    factory_type.role.elm_barracks = c.barracks;
    GameEntity factory = object_at(kFactory, EntityCategory::Structure, 256, 256, 0);
    factory.type_ref = w.world.interner.intern("YARD");
    factory.lifecycle.object_alive = c.alive;
    w.world.substrate.store.insert_with_hot(std::move(factory), sim::entity_store::HotRow{});
    jc::CruiseHost host(w.world, w.inputs, w.services, kOwner);
    JumpjetRuntime runtime = *jc::jumpjet_cruise_runtime(w.world, kOwner);
    host.factory_contact_notify(runtime);
    // Message 8 goes to contact 40 first. The owner has no archived destination here, so it
    // scatters next.
    const std::vector<std::string> told{"radio 40 8", "scatter"};
    EXPECT_EQ(w.services.log, c.told ? told : std::vector<std::string>{}) << c.weapons_factory << c.barracks << c.alive;
  }
}

TEST(JumpjetCruise, FinishingATouchdownEndsTheLandingBookkeeping) {
  for (const bool deploy_to_land : {true, false}) {
    World w;
    GameEntity& e = w.add(EntityCategory::Unit, centre(2, 2, 0), 0, {});
    add_type(w.rules, ObjectCategory::Vehicle, "LANDER").movement.deploy_to_land = deploy_to_land;
    e.type_ref = w.world.interner.intern("LANDER");
    // All the flags are raised beforehand, because a flag that was never set would make the checks
    // below pass without any work done.
    e.crash.crashing = true;
    e.seldom->drop_credit.being_manipulated = true;
    e.seldom->deploy_attachment.landing_for_deploy = true;
    jc::CruiseHost host(w.world, w.inputs, w.services, kOwner);
    JumpjetRuntime runtime = *jc::jumpjet_cruise_runtime(w.world, kOwner);
    host.finish_touchdown(runtime);
    EXPECT_EQ(w.services.log, (std::vector<std::string>{"crate 2,2"}));
    EXPECT_TRUE(w.entity().lift->may_end);
    EXPECT_FALSE(w.entity().crash.crashing);
    EXPECT_FALSE(w.entity().seldom->drop_credit.being_manipulated);
    // The flag is cleared only for a type that deploys to land. For other types it is left as it
    // was, here still true.
    EXPECT_EQ(w.entity().landing_for_deploy(), !deploy_to_land);
  }
}

TEST(JumpjetCruise, APiggybackArrivalReleasesTheLiftSource) {
  World w;
  w.add(EntityCategory::Unit, centre(2, 2, 0), 4, centre(2, 2, 0));
  jc::CruiseHost host(w.world, w.inputs, w.services, kOwner);
  JumpjetRuntime runtime = *jc::jumpjet_cruise_runtime(w.world, kOwner);
  // Without a lift source there is nothing to release, and the call must do nothing.
  host.piggyback_arrival(runtime);
  EXPECT_TRUE(w.services.log.empty());
  // The source is the object holding the locomotor, and its id is what the release call must
  // receive.
  w.entity().lift.write().source = 77;
  host.piggyback_arrival(runtime);
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"release 77"}));
}

TEST(JumpjetCruise, DrawsComeFromTheScenarioGenerator) {
  World w;
  w.add(EntityCategory::Infantry, centre(2, 2, 300), 3, centre(6, 6, 0));
  jc::CruiseHost host(w.world, w.inputs, w.services, kOwner);
  // A copy of the scenario generator predicts the draws. Comparing the states afterwards also
  // rules out extra draws that the values alone would not show.
  sim::rng::SimRng expected = w.world.scenario_rng;
  const sim::rng::SimRng main = w.world.process_main_rng;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(host.random_range(0, 7), expected.next_range_i32_inclusive(0, 7));
  EXPECT_EQ(w.world.scenario_rng.state(), expected.state());
  // The process generator must stay untouched: a draw from it would leave the scenario's sequence
  // short by one and change all that follows.
  EXPECT_EQ(w.world.process_main_rng.state(), main.state());
}

TEST(JumpjetCruise, VisibilityTailDiscoversForDueHousesOnly) {
  World w;
  w.add(EntityCategory::Infantry, centre(2, 2, 300), 3, centre(6, 6, 0));
  w.entity().owner = sim::intern::InternedId{1};
  // 1 the owner's own, 3 discovered already, 4 a failed shroud query (not
  // shrouded), 5 shrouded, 6 due with an event.
  for (const std::uint32_t house : {1u, 3u, 4u, 5u, 6u}) w.services.houses.push_back(sim::intern::InternedId{house});
  jc::CruiseHost host(w.world, w.inputs, w.services, kOwner);
  JumpjetRuntime runtime = *jc::jumpjet_cruise_runtime(w.world, kOwner);
  host.visibility_tail(runtime);
  // House 4 is discovered because a failed query does not count as shrouded, but it gets no event,
  // since its discovery returned none. The houses are handled in list order, each event right
  // after its discovery.
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"discover 4", "discover 6", "event 12"}));
}

TEST(JumpjetCruise, LiftOffTakesADifferentArchivedDestinationOrScatters) {
  using sim::combat::attack_target::CellTarget;
  using sim::combat::attack_target::TargetKind;
  // An archived cell is taken up only if it differs from the current destination. The same cell,
  // or no archive at all, leads to a scatter and drops the destination. An owner whose type is no
  // jumpjet is left alone, destination included.
  const struct {
    bool jump_jet;
    std::optional<TargetKind> archive;
    std::optional<NavTargetRef> nav_com;
    std::vector<std::string> log;
    bool nav_com_kept;
  } cases[] = {
      {true, TargetKind{CellTarget{4, 5}}, NavTargetRef::cell(4, 5), {"radio 40 8", "scatter"}, false},
      {true, TargetKind{CellTarget{4, 5}}, NavTargetRef::cell(6, 6), {"radio 40 8", "destination 4,5"}, true},
      {true, std::nullopt, NavTargetRef::cell(6, 6), {"radio 40 8", "scatter"}, false},
      {false, TargetKind{CellTarget{4, 5}}, NavTargetRef::cell(6, 6), {}, true},
  };
  for (const auto& c : cases) {
    World w;
    GameEntity& e = w.add(EntityCategory::Infantry, centre(2, 2, 300), 1, centre(6, 6, 0));
    add_type(w.rules, ObjectCategory::Infantry, "HOPPER").movement.jump_jet = c.jump_jet;
    e.type_ref = w.world.interner.intern("HOPPER");
    e.seldom->radio_contacts.write().slots = {kFactory};
    e.seldom->base_defense_response.archive_target = c.archive;
    e.navigation.nav_com = c.nav_com;
    // This contact has no factory type, and the message is still sent. The test for a live factory
    // belongs to the host's factory_contact_notify, not to this function.
    w.world.substrate.store.insert_with_hot(object_at(kFactory, EntityCategory::Structure, 256, 256, 0),
                                            sim::entity_store::HotRow{});
    jc::jumpjet_lift_off_notify(w.world, w.inputs, kOwner, w.services);
    EXPECT_EQ(w.services.log, c.log) << c.jump_jet;
    // The fake does not touch nav_com when a destination is applied, so its loss can only come
    // from the function under test.
    EXPECT_EQ(w.entity().navigation.nav_com.has_value(), c.nav_com_kept);
  }
}

TEST(JumpjetCruiseDeathTest, TheOwnerAndItsInstalledRuntimeMustStay) {
  World w;
  w.add(EntityCategory::Unit, centre(2, 2, 0), 3, centre(6, 6, 0));
  JumpjetRuntime runtime = *jc::jumpjet_cruise_runtime(w.world, kOwner);
  jc::CruiseHost host(w.world, w.inputs, w.services, kOwner);
  // The owner still exists but is no longer a jumpjet, so the working copy has no installed
  // runtime to go to.
  w.entity().locomotor->kind = LocomotorKind::Walk;
  // The dying call runs in a child process, so the world here is unchanged and can be used for the
  // second check.
  EXPECT_DEATH(host.set_destination_cell({1, 1}, runtime), "Jumpjet owner call retains its installed instance");
  // Removal must come last, since the check above needs an owner that is present with the wrong
  // kind.
  w.world.substrate.store.remove(kOwner);
  EXPECT_DEATH(host.owner_kind(), "Jumpjet Process owner exists");
}

}  // namespace
