/*
 * Checks one step of ground movement and the handling of a cell admission code against a fake set
 * of services. The fake logs the service calls as lines, so a test can compare the exact order of
 * calls as well as the returned outcome. Its fields are set before the call: they choose the
 * answers, name the service that fails, and list in queuing the calls that leave follow-ups to
 * run. Movement tests first add the one unit to the Fixture, while admission tests need just its
 * id.
 */
#include "sim/world_movers/ground_movement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame_test_support.h"
#include "live_object_support.h"
#include "locomotor_step_support.h"

namespace {

using locomotor_step::Fake;
using rules::locomotor_type::LocomotorKind;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::movement::locomotor::LocomotorState;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
namespace gm = sim::world::ground_movement;
using Lines = std::vector<std::string>;

constexpr std::uint64_t kId = 4;

std::uint8_t number(LocomotorKind kind) { return static_cast<std::uint8_t>(kind); }

// Keeps world, inputs and fake together, since the fake is installed into the world and also
// passed to the calls under test.
struct Fixture {
  Simulation world = Simulation::construct({.seed = 5});
  FrameInputs inputs{frame_test::empty_rules(), {}, 0, {}};
  Fake fake;

  Fixture() { fake.install(world); }
  GameEntity& add(LocomotorKind kind) {
    GameEntity& e = live_object::add(world, kId, EntityCategory::Unit);
    LocomotorState loco;
    loco.kind = kind;
    // The payload is made for the same kind as the state, so the two agree.
    loco.runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(kind, 0);
    e.locomotor = std::move(loco);
    return e;
  }
  // Looks the unit up on each use and dereferences its locomotor, so add must have run first.
  LocomotorState& loco() { return *world.substrate.store.get_mut(kId)->locomotor; }
  gm::StepResult<gm::GroundMovementOutcome> move(LocomotorKind kind, std::uint8_t piggyback = 0) {
    return gm::process_ground_movement(world, inputs, kId, piggyback, number(kind), fake);
  }
};

// A head that stayed ends the step at once. Answer 1 runs the walk step, whose flag 6 becomes the
// third outcome value. The no-step answer goes on to slope and road, and the road's {1, 9, 2} is
// returned as it is.
TEST(GroundMovement, MechHeadAnswersDecideTheStep) {
  struct Case {
    std::uint8_t answer;
    gm::GroundMovementOutcome expected;
    Lines log;
  };
  const std::vector<Case> cases{
      {gm::kMechHeadStayed, {1, 0, 0}, {"mech head"}},
      {1, {1, 0, 6}, {"mech head", "walk step"}},
      {gm::kMechNoHeadStep, {1, 9, 2}, {"mech head", "slope", "road 9 0"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(LocomotorKind::Mech);
    f.fake.mech_head = c.answer;
    f.fake.walk_step_flag = 6;
    f.fake.road = {1, 9, 2};
    auto moved = f.move(LocomotorKind::Mech);
    ASSERT_TRUE(moved) << int(c.answer);
    EXPECT_EQ(*moved, c.expected) << int(c.answer);
    EXPECT_EQ(f.fake.log.lines, c.log) << int(c.answer);
  }
}

// The fake would answer that the head stayed, which would end the step. With the unknown piggyback
// value the head is not asked, and slope and road run instead.
TEST(GroundMovement, MechHeadIsSkippedForAnObjectTheCallerDidNotFind) {
  Fixture f;
  f.add(LocomotorKind::Mech);
  f.fake.mech_head = gm::kMechHeadStayed;
  ASSERT_TRUE(f.move(LocomotorKind::Mech, gm::kPiggybackUnknown));
  EXPECT_EQ(f.fake.log.lines, (Lines{"slope", "road 9 2"}));
}

TEST(GroundMovement, OnlyAliveActiveObjectsMove) {
  for (const bool deactivated : {false, true}) {
    Fixture f;
    GameEntity& e = f.add(LocomotorKind::Walk);
    // Each pass breaks one condition: first a dead object that is not deactivated, then a living
    // one that is. Both stop after the slope call with an empty outcome.
    e.lifecycle.object_alive = deactivated;
    f.fake.is_deactivated = deactivated;
    auto moved = f.move(LocomotorKind::Walk);
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, gm::GroundMovementOutcome{});
    EXPECT_EQ(f.fake.log.lines, (Lines{"slope"}));
  }
}

// A road line logs the locomotor number and then the piggyback value, so the walker gives 2 and 1.
TEST(GroundMovement, WalkersAndObjectsWithoutLocomotorTakeTheRoad) {
  Fixture f;
  f.add(LocomotorKind::Walk);
  f.fake.road = {1, 3, 1};
  auto moved = f.move(LocomotorKind::Walk, 1);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, (gm::GroundMovementOutcome{1, 3, 1}));
  // The unit still has its walk locomotor, but the number passed in decides, so the road is called
  // with 255.
  auto bare = gm::process_ground_movement(f.world, f.inputs, kId, 0, gm::kNoLocomotor, f.fake);
  ASSERT_TRUE(bare);
  EXPECT_EQ(f.fake.log.lines, (Lines{"slope", "road 2 1", "slope", "road 255 0"}));
}

TEST(GroundMovement, ATurningDriveRestsThenRunsItsCellStepOnceWhenTheTurnEnds) {
  Fixture f;
  f.add(LocomotorKind::Drive);
  f.fake.turning = true;
  f.fake.cell_flag = 1;
  auto first = f.move(LocomotorKind::Drive);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, gm::GroundMovementOutcome{});
  EXPECT_EQ(f.fake.log.lines, (Lines{"slope", "rest tail", "rest speed"}));
  // The latch records that a turn was under way, which lets the next call notice its end.
  EXPECT_EQ(f.loco().track_turn_latched(false), true);

  f.fake.log.lines.clear();
  f.fake.turning = false;
  f.fake.road = {1, 4, 0};
  auto ended = f.move(LocomotorKind::Drive);
  ASSERT_TRUE(ended);
  // The third value is 1 although the road answers 0, because the flag from the cell step is
  // carried into the outcome.
  EXPECT_EQ(*ended, (gm::GroundMovementOutcome{1, 4, 1}));
  EXPECT_EQ(f.fake.log.lines, (Lines{"slope", "per cell 0", "gates", "road 0 0"}));
  EXPECT_EQ(f.loco().track_turn_latched(false), false);

  // Not latched any more: no second cell step; closed gates rest.
  f.fake.log.lines.clear();
  f.fake.gates_open = false;
  auto rested = f.move(LocomotorKind::Drive);
  ASSERT_TRUE(rested);
  EXPECT_EQ(*rested, gm::GroundMovementOutcome{});
  EXPECT_EQ(f.fake.log.lines, (Lines{"slope", "gates", "rest tail", "rest speed"}));
}

TEST(GroundMovement, ATurnThatEndsOnADeadObjectStopsWithItsCellFlag) {
  Fixture f;
  f.add(LocomotorKind::Ship);
  f.loco().ensure_installed_track_state();
  // Sets the latch by hand, so this call is the one in which the turn ends. The first argument is
  // true for the ship where the drive tests pass false.
  f.loco().store_track_turn_latched(true, true);
  f.fake.cell_flag = 1;
  // The cell step kills the object.
  struct Killing : Fake {
    gm::StepResult<std::uint8_t> per_cell_process(Simulation& world, FrameInputs&, std::uint64_t id,
                                                  std::uint8_t mode) override {
      note("per cell " + std::to_string(mode));
      // Limbo during the cell step shows that the object is checked again afterwards: neither
      // gates nor road is called, yet the flag 1 is still returned.
      world.substrate.store.get_mut(id)->lifecycle.in_limbo = true;
      return 1;
    }
  } killing;
  auto moved = gm::process_ground_movement(f.world, f.inputs, kId, 0, number(LocomotorKind::Ship), killing);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, (gm::GroundMovementOutcome{0, 0, 1}));
  EXPECT_EQ(killing.log.lines, (Lines{"slope", "per cell 0"}));
}

TEST(GroundMovement, AnInstalledCompleteValidTrackGoesStraightToTheRoad) {
  struct Case {
    const char* name;
    bool head;
    bool destination;
    bool valid;
    Lines log;
  };
  // Short of any of the three, the turn goes on to the navigation test.
  const std::vector<Case> cases{
      {"complete and valid", true, true, true, {"slope", "road 0 0"}},
      {"no head", false, true, true, {"slope", "navcom stop", "follow-ups"}},
      {"no destination", true, false, true, {"slope", "navcom stop", "follow-ups"}},
      {"not valid", true, true, false, {"slope", "navcom stop", "follow-ups"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(LocomotorKind::Drive);
    f.loco().ensure_installed_track_state();
    if (c.head) f.loco().store_track_head(false, sim::components::DriveCoord{1, 2, 0});
    if (c.destination) f.loco().store_track_destination(false, sim::components::DriveCoord{3, 4, 0});
    f.loco().store_track_valid(false, c.valid);
    // A complete, valid track goes to the road even while turning, and without asking the gates.
    // In the other cases nav_at_cell ends the step at the navigation stop, so the log tells which
    // way was taken.
    f.fake.turning = true;
    f.fake.nav_at_cell = true;
    f.fake.queuing = {"navcom stop"};
    ASSERT_TRUE(f.move(LocomotorKind::Drive)) << c.name;
    EXPECT_EQ(f.fake.log.lines, c.log) << c.name;
  }
}

TEST(GroundMovement, ArrivedNavigationStopsTheTrackOrder) {
  struct Case {
    const char* name;
    bool row_flag;
    bool nav_at_cell;
    bool guarding;
    Lines log;
  };
  const std::vector<Case> cases{
      {"at own cell", false, true, false, {"slope", "navcom stop", "follow-ups"}},
      {"row flag hides the cell test", true, true, false, {"slope", "gates", "road 0 0"}},
      {"guarding at the destination", true, false, true, {"slope", "navcom stop", "follow-ups"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(LocomotorKind::Drive);
    // The row flag hides the own-cell test. The guarding case carries the same flag and still
    // stops, so the guarding test does not depend on it.
    if (c.row_flag) f.world.substrate.store.mark_quiet(kId);
    f.fake.nav_at_cell = c.nav_at_cell;
    f.fake.guarding = c.guarding;
    f.fake.queuing = {"navcom stop"};
    auto moved = f.move(LocomotorKind::Drive);
    ASSERT_TRUE(moved) << c.name;
    EXPECT_EQ(f.fake.log.lines, c.log) << c.name;
  }
}

TEST(GroundMovement, ServiceErrorsTravelUpUnchanged) {
  for (const std::string failing : {"per cell 0", "road 0 0", "follow-ups"}) {
    Fixture f;
    f.add(LocomotorKind::Drive);
    f.loco().ensure_installed_track_state();
    // The latch makes the cell step run, so its failure can be reached; the gates call queues the
    // follow-ups that the last case needs.
    f.loco().store_track_turn_latched(false, true);
    f.fake.failing = failing;
    f.fake.queuing = {"gates"};
    if (failing == "follow-ups") f.fake.follow_ups.error = f.fake.error;
    auto moved = f.move(LocomotorKind::Drive);
    ASSERT_FALSE(moved) << failing;
    EXPECT_EQ(moved.error(), f.fake.error) << failing;
  }
}

struct AdmissionCase {
  const char* name;
  std::uint8_t code;
  gm::AdmissionFacts facts;
  Lines log;
};

// Codes 4 and 5 look up the blocker and retry if that is allowed; without a retry, code 5
// overrides the blocker and then drops path, speed and head. A mech that crushes, with a crushable
// overlay, turns code 4 into an entry like code 0. Code 7 retries without needing retry_allowed.
TEST(GroundMovement, AdmissionCodesActAsTheTableSays) {
  const std::vector<AdmissionCase> cases{
      {"enter", 0, {}, {"sub cell", "fresh head"}},
      {"mech enters crushing", 0, {.mech = true}, {"sub cell", "crush ahead", "fresh head"}},
      {"uncloak and retry", 1, {}, {"refused", "lookup", "uncloak", "retry"}},
      {"blocked", 2, {}, {"refused", "blocked delay"}},
      {"gate", 3, {}, {"refused", "gate open", "wait 10"}},
      {"blocker retried", 4, {.retry_allowed = true}, {"refused", "lookup", "blocker", "retry"}},
      {"blocker overridden",
       5,
       {},
       {"refused", "lookup", "blocker", "override", "follow-ups", "clear path", "speed 0", "stop moving", "follow-ups",
        "clear head"}},
      {"mech crushes a blocker",
       4,
       {.mech = true, .type_crushes = true, .crushable_overlay = true},
       {"sub cell", "crush ahead", "fresh head"}},
      {"mech without a crushable overlay",
       5,
       {.mech = true, .type_crushes = true, .retry_allowed = true},
       {"refused", "lookup", "blocker", "retry"}},
      {"scatter retried", 6, {.retry_allowed = true}, {"refused", "lookup", "retry"}},
      {"scatter", 6, {}, {"refused", "lookup", "scatter or stop", "follow-ups"}},
      {"retry", 7, {}, {"refused", "retry"}},
  };
  for (const AdmissionCase& c : cases) {
    Fixture f;
    // These calls leave follow-ups, which run before the next step: code 5 logs them once after
    // the override and again after the stop.
    f.fake.queuing = {"override", "stop moving", "scatter or stop"};
    ASSERT_TRUE(gm::apply_admission(f.world, f.inputs, kId, c.code, c.facts, f.fake)) << c.name;
    EXPECT_EQ(f.fake.log.lines, c.log) << c.name;
  }
}

TEST(GroundMovement, AHeadWithoutSubCellClearsSpeedAndPendingHead) {
  Fixture f;
  // Without a sub cell the entry is given up before crushing or a fresh head, even for a mech.
  // Queued follow-ups still run before the speed and the pending head are cleared.
  f.fake.sub_cell_found = false;
  f.fake.queuing = {"sub cell"};
  ASSERT_TRUE(gm::apply_admission(f.world, f.inputs, kId, 0, {.mech = true}, f.fake));
  EXPECT_EQ(f.fake.log.lines, (Lines{"sub cell", "follow-ups", "speed 0", "clear head"}));
}

TEST(GroundMovement, AnAdmissionHostErrorEndsTheAdmission) {
  struct Case {
    std::uint8_t code;
    gm::AdmissionFacts facts;
    const char* failing;
    Lines log;
  };
  const Case cases[] = {
      {0, {}, "sub cell", {"sub cell"}},
      {1, {}, "refused", {"refused"}},
      {1, {}, "uncloak", {"refused", "lookup", "uncloak"}},
      {2, {}, "blocked delay", {"refused", "blocked delay"}},
      {5, {}, "override", {"refused", "lookup", "blocker", "override"}},
      {5, {}, "clear path", {"refused", "lookup", "blocker", "override", "clear path"}},
      {5, {}, "stop moving", {"refused", "lookup", "blocker", "override", "clear path", "speed 0", "stop moving"}},
      {6, {}, "scatter or stop", {"refused", "lookup", "scatter or stop"}},
      {6, {.retry_allowed = true}, "retry", {"refused", "lookup", "retry"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    Fixture f;
    // The failing call must be the last line of the log, which proves that no later step ran after
    // the error.
    f.fake.failing = c.failing;
    auto admitted = gm::apply_admission(f.world, f.inputs, kId, c.code, c.facts, f.fake);
    ASSERT_FALSE(admitted);
    EXPECT_EQ(admitted.error(), f.fake.error);
    EXPECT_EQ(f.fake.log.lines, c.log);
  }
}

TEST(GroundMovement, AnAdmissionCodeAboveSevenEndsTheFrame) {
  // 8 is the first value past the range and 255 the largest a byte can hold. Both end in an error
  // before a service is called, so the log stays empty.
  for (const std::uint8_t code : {8, 255}) {
    Fixture f;
    auto admitted = gm::apply_admission(f.world, f.inputs, kId, code, {}, f.fake);
    ASSERT_FALSE(admitted);
    EXPECT_EQ(admitted.error().cause, "Walk Foot+1AC answered outside0..7");
    EXPECT_TRUE(f.fake.log.lines.empty());
  }
}

}  // namespace
