/*
 * Puts one hover unit through its movement steps (power-off, shove spin, arrival, cell-centre
 * step, frame move and altitude) and checks the status, the state left behind and the calls made.
 * A World holds a Simulation, its rules, a fake service host and the frame inputs. A test adds the
 * hover with a destination and path directions, sets the fake's answers and the frame number, runs
 * a step, then reads back the hover runtime, the path queue and the log. The destination, head,
 * speed and path cursor stay in the entity store, so repeated calls on one World build on each
 * other.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "path_grid_support.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/rng/sim_rng.h"
#include "sim/world/substrate.h"
#include "sim/world_movers/hover_process.h"
#include "track_marks_support.h"

namespace {

using namespace track_marks_support;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::components::FootPathQueue;
using sim::locomotion::runtime_payload::HoverRuntime;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::locomotor::LocomotorState;
using sim::world::frame_effects::FrameEffects;
using sim::world::frame_error::FrameAdvanceError;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
using util::native_x87::NativeF64Bits;
namespace hp = sim::world::hover_process;
namespace mh = sim::movement::hover;

// The id is spelled out in expected log lines such as "arrival 9" and "null 9", so those strings
// have to change with it.
constexpr std::uint64_t kHover = 9;
// This is a bit pattern, not a number to calculate with; it goes through NativeF64Bits::from_bits
// where a test needs a hover that already has speed.
constexpr std::uint64_t kOneBits = HoverRuntime::kOne;

// A cell is 256 leptons wide and its centre lies 128 in, so centre(3, 3, 0) gives (896, 896, 0).
// The height is passed through unscaled.
DriveCoord centre(std::int32_t x, std::int32_t y, std::int32_t z) { return {x * 256 + 128, y * 256 + 128, z}; }

// Gives no coordinate for a target, and for a structure the centre of the building's own cell at
// height 0: a building at cell (2, 1) gives (640, 384, 0).
class FakeCoordinates final : public sim::movement::foot_coordinate::NavCoordinateHost {
 public:
  std::optional<DriveCoord> target_get_coords(std::uint64_t) override { return std::nullopt; }
  util::Result<DriveCoord> structure_navigation_coordinate(const GameEntity& building,
                                                           std::optional<std::uint64_t>) override {
    return DriveCoord{std::int32_t{building.position.rx} * 256 + 128, std::int32_t{building.position.ry} * 256 + 128,
                      0};
  }
};

// Records the calls that matter; answers come from its fields.
class FakeHoverServices final : public FakeMarkServices, public hp::HoverProcessServices {
 public:
  // Tests compare this list as a whole, so the order of calls and the absence of further ones are
  // checked too. Logging another method here can break expected lists that do not mention it.
  std::vector<std::string> log;
  // Returned for whatever cell is asked about. With 0 the hover may take the step;
  // CellCentreAnswersByVerdict runs through the codes that keep it out.
  std::int32_t verdict = 0;
  std::int32_t speed = 0;
  // Only the answer of a path search. The fake writes no directions, so even after a successful
  // request there are no new steps for the hover to follow.
  bool found = true;
  bool arrival_flag = false;
  // The tube test sets this to 0, with which the hover stops with status 7 and loses its
  // destination.
  std::int32_t tube_answer = 1;
  FakeCoordinates coordinates;

  const sim::pathfinding::core::PathGrid* bridges() const override { return nullptr; }
  sim::movement::foot_coordinate::NavCoordinateHost& nav_coordinate_host() override { return coordinates; }
  std::int32_t foot_speed(const Simulation&, std::uint64_t) const override { return speed; }
  StepResult<bool> per_cell_process(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("arrival {}", id));
    return arrival_flag;
  }
  StepResult<bool> foot_find_path(Simulation&, FrameInputs&, const hp::HoverFindPath& request) override {
    log.push_back(fmt::format("find path level {}", request.blockage_level));
    return found;
  }
  // Clears the destination in the store as well as logging the call, so a test can check both. The
  // null check leaves a unit without a hover runtime alone.
  void assign_null_destination(Simulation& world, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("null {}", id));
    if (HoverRuntime* h = hp::hover_mut(world.substrate, id)) h->destination.reset();
  }
  util::Result<std::int32_t> enter_tube(Simulation&, std::uint64_t) override {
    log.push_back("tube");
    return tube_answer;
  }
  bool pickup_crate(Simulation&, FrameInputs&, std::int32_t, std::int32_t, std::uint64_t) override { return true; }
  util::Result<void> uncloak_contacts_at_cell(Simulation&, std::uint64_t, std::int32_t x, std::int32_t y) override {
    log.push_back(fmt::format("uncloak {},{}", x, y));
    return {};
  }
  void request_gate_open_for_cell(Simulation&, std::uint64_t, std::int32_t x, std::int32_t y) override {
    log.push_back(fmt::format("gate {},{}", x, y));
  }
  void override_movement_blocker_at(Simulation&, std::uint64_t, std::int32_t x, std::int32_t y) override {
    log.push_back(fmt::format("override {},{}", x, y));
  }
  void scatter_blocked_track_list(Simulation&, std::uint64_t, sim::world::hover_process::NativeCellIdentity) override {
    log.push_back("scatter");
  }
  void foot_mark_remove(Simulation&, std::uint64_t) override {}
  // Writes the stored position directly, so that the frame move tests can read the new coordinate
  // back. The id has to be in the store, because the result of get_mut is used unchecked.
  void foot_set_location(Simulation& world, std::uint64_t id, const DriveCoord& at) override {
    world.substrate.store.get_mut(id)->position.put_location({at.x, at.y, at.z});
  }
  void techno_mark_after_object(Simulation&, std::uint64_t) override {}
  void foot_place_down(Simulation&, std::uint64_t) override {}
  // Ignores the cell, the direction and the height, so one verdict holds for each query made
  // during a step.
  util::Result<std::int32_t> foot_can_enter_with_facts(const Simulation&, std::uint64_t,
                                                       sim::world::hover_process::NativeCellIdentity, std::uint8_t,
                                                       const DriveCoord&, std::int32_t) override {
    return verdict;
  }
  bool cell_in_playfield(const Simulation&, std::int16_t, std::int16_t) const override { return true; }
  std::optional<std::uint64_t> nearest_cell_object(const Simulation&, sim::world::hover_process::NativeCellIdentity,
                                                   bool) const override {
    return std::nullopt;
  }
  bool owners_allied(const Simulation&, std::uint64_t, std::uint64_t) const override { return false; }
  util::Result<bool> foot_path_zone_precheck(Simulation&, std::uint64_t, const DriveCoord&) override { return true; }
  bool owner_is_dead(const Simulation&, std::uint64_t) const override { return false; }
  void play_foot_path_scold(Simulation&, std::uint64_t) override {}
  void drop_unfireable_target(Simulation&, std::uint64_t) override {}
  bool trim_path_for_object_navcom(Simulation&, std::uint64_t, const DriveCoord&) override { return true; }
  bool foot_can_fire_at_target(const Simulation&, std::uint64_t) const override { return false; }
  void drop_as_bomb(Simulation&, std::uint64_t) override {}
};

// One simulation with at most one hover in it, under the id kHover. Tests build a new World for
// each case, so random draws, logs and path cursors do not carry over.
struct World {
  // The fixed seed makes the random draws of a power-off repeatable from run to run.
  Simulation world = Simulation::construct({.seed = 7});
  RuleSet rules;
  FakeHoverServices services;
  // Members are initialised in the order they are declared, so rules has to stay above inputs,
  // which is built from it.
  FrameInputs inputs{.rules = rules, .effects = FrameEffects{}, .tick_ms = 0, .frame_entities = {}};

  // Passing false leaves the simulation without terrain. That serves the tests of the "requires
  // map cells" error and the one that installs its own uneven grid.
  explicit World(bool map = true) {
    if (map) {
      world.install_resolved_terrain_for_new_map(
          path_grid_support::grid_from_rows(std::vector<std::string_view>(16, "................")));
    }
  }

  // A hover at the lepton coordinate (the height exact), going to the
  // destination with the path.
  GameEntity& add(DriveCoord at, bool powered = true, std::optional<DriveCoord> destination = std::nullopt,
                  std::vector<std::uint8_t> path = {}) {
    GameEntity e = object_at(kHover, EntityCategory::Unit, at.x, at.y, at.z);
    // The payload must be made for the same kind as the locomotor, since hover() dereferences what
    // hover_mut finds for this unit without a check.
    e.locomotor = LocomotorState{.kind = LocomotorKind::Hover,
                                 .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Hover, 0)};
    e.locomotor->powered = powered;
    e.navigation.path_replay.directions = std::move(path);
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    // The destination belongs to the hover runtime, which is reached through the store, so it can
    // only be set once the entity has been inserted.
    hover().destination = destination;
    return entity();
  }
  // Looked up afresh on each call, so tests need not hold a reference across a step. The hover
  // must have been added first, as the result is dereferenced unchecked.
  GameEntity& entity() { return *world.substrate.store.get_mut(kHover); }
  HoverRuntime& hover() { return *hp::hover_mut(world.substrate, kHover); }
  // Sets the frame number without simulating anything. A timer started at 40 for 20 frames is
  // therefore still running once a test sets frame 50.
  void at_frame(std::uint32_t frame) { world.session.binary_frame = frame; }
  StepResult<std::uint8_t> process(bool retry = false) {
    // Cleared before each run, so the flags a test reads come from the last call alone and not
    // from an earlier one.
    flags = {};
    return hp::hover_process_movement(world, inputs, kHover, retry, flags, services);
  }
  hp::MoveFlags flags;
};

TEST(WorldHoverProcess, PowerOffStartsAShoveSpinOutsideSleepAndEnter) {
  struct Case {
    std::int32_t mission;
    bool spins;
  };
  // Missions 0 and 7 are the two that suppress the spin. 5 and -1 stand for the rest, -1 showing
  // that a negative mission value still spins.
  for (const Case c : {Case{0, false}, Case{7, false}, Case{5, true}, Case{-1, true}}) {
    World w;
    w.add(centre(3, 3, 0));
    w.entity().mission.current = c.mission;
    // A copy of the generator, taken before the power-off, predicts its draws without advancing
    // the real one.
    sim::rng::SimRng expected = w.world.process_main_rng;
    // The draws must come in this order: first the step count from 20 to 30, then a number from 0
    // to 99 that picks the side. Below 50 the count is negated, so 24 with a side of 10 gives -24.
    const std::int32_t m = expected.next_range_i32_inclusive(20, 30);
    const std::int32_t side = expected.next_range_i32_inclusive(0, 99);

    EXPECT_TRUE(hp::hover_power_off(w.world, w.world.process_main_rng, kHover));
    EXPECT_FALSE(w.entity().locomotor->powered) << c.mission;
    EXPECT_EQ(w.hover().shove_turning, c.spins) << c.mission;
    if (c.spins) {
      EXPECT_EQ(w.hover().shove_steps, side < 50 ? -m : m);
      // Equal states show that the spin took exactly these two draws. An extra or missing one
      // would shift the later random results of the match.
      EXPECT_EQ(w.world.process_main_rng.state(), expected.state());
    } else {
      EXPECT_EQ(w.hover().shove_steps, 0);
    }
  }
}

TEST(WorldHoverProcess, PowerOffDropsADestinationThatIsNotTheHead) {
  World w;
  w.add(centre(3, 3, 0), false, centre(6, 3, 0), {2, 2, 2});
  // The cursor stands on the second direction, so that is the entry the power-off has to
  // overwrite.
  w.entity().navigation.path_replay.cursor = 1;
  EXPECT_TRUE(hp::hover_power_off(w.world, w.world.process_main_rng, kHover));
  EXPECT_FALSE(w.hover().destination);
  // Only the entry under the cursor becomes 255. The step already taken and the one after it keep
  // their value 2, and the list keeps its length.
  EXPECT_EQ(w.entity().navigation.path_replay.directions, (std::vector<std::uint8_t>{2, 255, 2}));
  // Unpowered on the ground: no spin, no draw.
  EXPECT_FALSE(w.hover().shove_turning);

  World other;
  other.add(centre(3, 3, 0));
  // With a locomotor of another kind the power-off does not apply and answers false.
  other.entity().locomotor->kind = LocomotorKind::Drive;
  EXPECT_FALSE(hp::hover_power_off(other.world, other.world.process_main_rng, kHover));
}

TEST(WorldHoverProcess, ShoveSpinTurnsByTheLowByteAndStopsOnTheGround) {
  struct Case {
    bool powered;
    std::int32_t steps;
    std::int32_t steps_after;
    bool turning_after;
    std::uint16_t facing_after;
  };
  // Each call adds the step count to the high byte of the facing and then moves the count one
  // toward zero: 3 turns 0x1000 into 0x1300 and leaves 2. For -1 the low byte 0xFF wraps 0x10
  // round to 0x0F. The spin ends when the count reaches 0. An unpowered hover on the ground stops
  // at once, keeping its count and its facing.
  for (const Case c : {Case{true, 3, 2, true, 0x1300}, Case{true, -1, 0, false, 0x0F00},
                       Case{true, 1, 0, false, 0x1100}, Case{false, 3, 3, false, 0x1000}}) {
    World w;
    w.add(centre(3, 3, 0), c.powered);
    w.entity().body_facing.current = 0x1000;
    w.entity().body_facing.prev = 0x1000;
    w.hover().shove_turning = true;
    w.hover().shove_steps = c.steps;
    hp::hover_shove(w.world, kHover);
    EXPECT_EQ(w.hover().shove_steps, c.steps_after) << c.steps;
    EXPECT_EQ(w.hover().shove_turning, c.turning_after) << c.steps;
    EXPECT_EQ(w.entity().body_facing.current, c.facing_after) << c.steps;
  }
}

TEST(WorldHoverProcess, ArrivalNeedsTheCellAndAtMost207Leptons) {
  struct Case {
    std::int32_t height;
    bool arrived;
    bool asks_path;
  };
  // The hover is already over the destination cell, so height alone decides. 207 arrives and
  // clears the destination, 209 asks for a path, and exactly 208 does neither.
  for (const Case c : {Case{207, true, false}, Case{208, false, false}, Case{209, false, true}}) {
    World w;
    w.add(centre(3, 3, c.height), true, centre(3, 3, 0));
    ASSERT_TRUE(hp::hover_path_and_arrival(w.world, w.inputs, kHover, 0, w.services));
    EXPECT_EQ(!w.hover().destination, c.arrived) << c.height;
    // Searched for rather than compared as a whole list, because the arrival may log calls of its
    // own that this test does not pin down.
    const bool asked =
        std::find(w.services.log.begin(), w.services.log.end(), "find path level 0") != w.services.log.end();
    EXPECT_EQ(asked, c.asks_path) << c.height;
  }
}

TEST(WorldHoverProcess, PathRequestWaitsForTheRetryTimerAndSetsIt) {
  World w;
  w.add(centre(3, 3, 0), true, centre(8, 3, 0));
  w.at_frame(100);
  // Ten frames from 95 run out at 105. At frame 100 the request is still held back; at 105 it goes
  // out.
  w.entity().navigation.path_runtime.movement_timer = sim::timer::CdTimer::started(95, 10);
  ASSERT_TRUE(hp::hover_path_and_arrival(w.world, w.inputs, kHover, 0, w.services));
  EXPECT_TRUE(w.services.log.empty());

  w.at_frame(105);
  // The level passed in reaches the path search unchanged, hence "find path level 2" in the log.
  ASSERT_TRUE(hp::hover_path_and_arrival(w.world, w.inputs, kHover, 2, w.services));
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"find path level 2"}));
  // The request restarts the timer at the current frame with the delay from the rules, which keeps
  // a hover from searching again on the next frame.
  EXPECT_EQ(w.entity().navigation.path_runtime.movement_timer,
            sim::timer::CdTimer::started(105, w.rules.general.path_delay_ticks()));
}

TEST(WorldHoverProcess, HeadForTheGroundBelow312AndTheDeckFromIt) {
  struct Case {
    std::int32_t height;
    std::int32_t head_z;
  };
  // The hover's own height picks the level of the next cell: at 311 the head gets height 0, and
  // one lepton higher it gets 416. The first direction 2 leads east from (3, 3) to (4, 3) in both
  // cases.
  for (const Case c : {Case{311, 0}, Case{312, 416}}) {
    World w;
    w.add(centre(3, 3, c.height), true, centre(6, 3, 0), {2, 2, 2});
    w.services.verdict = 0;
    const auto status = w.process();
    ASSERT_TRUE(status) << status.error().cause;
    EXPECT_EQ(*status, hp::kStatusGoOn);
    ASSERT_TRUE(w.hover().head);
    EXPECT_EQ(*w.hover().head, centre(4, 3, c.head_z)) << c.height;
    // The arrival ran, the cursor moved on and the step cell is recorded.
    EXPECT_EQ(w.flags, (hp::MoveFlags{1, 0}));
    EXPECT_EQ(w.entity().navigation.path_replay.cursor, 1);
    EXPECT_EQ(w.entity().navigation.path_replay.reference_cell, (FootPathQueue::CellXY{4, 3}));
  }
}

TEST(WorldHoverProcess, BlockedHoverAsksWithLevel1UntilTheBlockageDelayPasses) {
  World w;
  w.add(centre(3, 3, 0), true, centre(6, 3, 0), {2, 2, 2});
  w.services.verdict = 2;
  w.at_frame(1000);
  // Five frames are left on this timer, so the first blocked step makes no path request. The final
  // log would otherwise hold three entries.
  w.entity().navigation.path_runtime.movement_timer = sim::timer::CdTimer::started(1000, 5);
  ASSERT_EQ(w.process(), std::uint8_t{2});
  EXPECT_FALSE(w.hover().head);
  EXPECT_TRUE(w.entity().navigation.path_runtime.path_blocked);

  // The retry timer has run out each time, so the path's live head is
  // dropped and a path is asked for at the level.
  for (const std::int32_t later : {w.rules.general.blockage_path_delay - 1, w.rules.general.blockage_path_delay}) {
    // Refilled in each round because the request drops the live head of the path, and without a
    // direction the hover would have no blocked cell to try.
    w.entity().navigation.path_replay.directions = {2, 2, 2};
    w.entity().navigation.path_runtime.movement_timer = {};
    w.at_frame(static_cast<std::uint32_t>(1000 + later));
    ASSERT_EQ(w.process(), std::uint8_t{2});
  }
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"find path level 1", "find path level 2"}));
}

TEST(WorldHoverProcess, CellCentreAnswersByVerdict) {
  struct Case {
    std::int32_t verdict;
    bool retry;
    std::uint8_t status;
    std::vector<std::string> log;
    // True when the speed is expected to be zero afterwards. Verdicts 4 and 5 without the retry
    // flag are the exceptions, while verdict 4 with the flag also ends at zero.
    bool halted = true;
  };
  // Each hover stands at (3, 3) with first direction 2, so the cell asked about is (4, 3). Without
  // the retry flag the status repeats the verdict.
  const std::vector<Case> cases = {
      {1, false, 1, {"uncloak 4,3"}},
      {7, false, 7, {"uncloak 4,3"}},
      {3, false, 3, {"gate 4,3"}},
      // The blocker is asked to move; the hover keeps its speed.
      {4, false, 4, {"override 4,3"}, false},
      {5, false, 5, {"override 4,3"}, false},
      {6, false, 6, {"scatter"}},
      // With the retry flag the path is restarted and a new one asked for;
      // the step run again finds no step left and answers 0.
      {7, true, 0, {"uncloak 4,3", "find path level 0"}},
      {4, true, 0, {"find path level 0"}},
  };
  for (const Case& c : cases) {
    World w;
    w.add(centre(3, 3, 0), true, centre(6, 3, 0), {2, 2, 2});
    // Starts with speed, as the check for a halt would otherwise pass on a hover that never moved.
    w.hover().speed_current = NativeF64Bits::from_bits(kOneBits);
    w.services.verdict = c.verdict;
    const auto status = w.process(c.retry);
    ASSERT_TRUE(status) << c.verdict;
    EXPECT_EQ(*status, c.status) << c.verdict;
    EXPECT_EQ(w.services.log, c.log) << c.verdict;
    EXPECT_FALSE(w.hover().head) << c.verdict;
    EXPECT_EQ(w.hover().speed_current.bits() == 0, c.halted) << c.verdict;
  }
}

TEST(WorldHoverProcess, CellCentreStopsOrFails) {
  {
    World w;
    w.add(centre(3, 3, 0), true, centre(6, 3, 0), {2});
    w.at_frame(50);
    // The paralysis runs from frame 40 to 60 and is still on at 50. The fake's verdict is 0, so
    // status 7 comes from the paralysis, and the empty log shows that no service call was recorded
    // first.
    w.entity().parasite.paralysis = sim::timer::CdTimer::started(40, 20);
    EXPECT_EQ(w.process(), std::uint8_t{7});
    EXPECT_TRUE(w.services.log.empty());
  }
  {
    World w;
    w.add(centre(3, 3, 0), true, centre(6, 3, 0), {2});
    // A code outside the known verdicts is an error naming the code, not a status, so it cannot
    // pass for an ordinary stop.
    w.services.verdict = 9;
    const auto status = w.process();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().cause, "Can_Enter_Cell code 9");
  }
  {
    World w(false);
    w.add(centre(3, 3, 0), true, centre(6, 3, 0), {2});
    const auto status = w.process();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().cause, "Hover ProcessMovement requires map cells");
  }
  {
    // The nearest reachable cell within CloseEnough of the destination and
    // inside the stop band: the hover stops there.
    World w;
    // Two cells from the destination, verdict 6 ends the journey with a null destination. In
    // CellCentreAnswersByVerdict the destination is three cells away, and the same verdict asks
    // for a scatter instead.
    w.add(centre(3, 3, 0), true, centre(5, 3, 0), {2, 2});
    w.services.verdict = 6;
    EXPECT_EQ(w.process(), std::uint8_t{7});
    EXPECT_FALSE(w.hover().destination);
    EXPECT_EQ(w.services.log, (std::vector<std::string>{"null 9"}));
  }
  {
    // Into a tube: the track is dropped with the destination.
    World w;
    // Direction 8 is the tube step. It goes through enter_tube instead of to a neighbouring cell,
    // and the answer 0 ends the move.
    w.add(centre(3, 3, 0), true, centre(6, 3, 0), {8, 2});
    w.services.tube_answer = 0;
    EXPECT_EQ(w.process(), std::uint8_t{7});
    EXPECT_FALSE(w.hover().destination);
    EXPECT_EQ(w.services.log, (std::vector<std::string>{"tube", "null 9"}));
  }
}

TEST(WorldHoverProcess, FrameMoveStepsTowardTheHead) {
  World w;
  w.add(centre(3, 3, 0), true, centre(6, 3, 0), {2, 2});
  w.hover().head = centre(4, 3, 0);
  w.hover().speed_current = NativeF64Bits::from_bits(kOneBits);
  w.hover().facing.current = 0x4000;  // east
  w.hover().facing.prev = 0x4000;
  w.services.speed = 20;
  // Called directly instead of through process(), so the flags are those the World was built with.
  const auto status = hp::hover_move(w.world, w.inputs, kHover, w.flags, w.services);
  ASSERT_TRUE(status) << status.error().cause;
  EXPECT_EQ(*status, hp::kStatusMoved);
  const auto xy = sim::movement::ground_pose::position_world_xy(w.entity().position);
  // The speed of 20 is covered in full along the x axis, from 896 to 916, while y stays at 896.
  EXPECT_EQ(xy.x, 3 * 256 + 128 + 20);
  EXPECT_EQ(xy.y, 3 * 256 + 128);
  // Toward the cell beyond the head; the retail angle of due east.
  EXPECT_EQ(w.entity().body_facing.current, 16383);
}

TEST(WorldHoverProcess, MoveToPathStepRunsTheCellCentreStepWithTheRetryFlag) {
  World w;
  w.add(centre(3, 3, 0), true, centre(6, 3, 0), {2, 2});
  // With verdict 0 the step succeeds at the first try, so the retry flag has nothing to do, and
  // the per-cell arrival is the only call logged.
  w.services.verdict = 0;
  const auto status = hp::hover_move_to_path_step(w.world, w.inputs, kHover, w.services);
  ASSERT_TRUE(status) << status.error().cause;
  EXPECT_EQ(*status, hp::kStatusGoOn);
  EXPECT_EQ(*w.hover().head, centre(4, 3, 0));
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"arrival 9"}));
}

namespace more {

using sim::occupancy::kTrackBit;

// Reads the stored bits as a number. Comparing the raw bits would order negative offsets the wrong
// way round.
double value(NativeF64Bits bits) { return std::bit_cast<double>(bits.bits()); }

TEST(WorldHoverProcess, AnEnteredCellIsMarkedAndTheReleasedHeadUnmarked) {
  World w;
  w.add(centre(3, 3, 0), true, centre(6, 3, 0), {2, 2});
  w.entity().in_playfield.value = true;
  ASSERT_EQ(w.process(), hp::kStatusGoOn);
  // Fetched anew before and after the release, because the cell's entry may be gone once its last
  // mark is cleared. A missing entry counts as unmarked.
  const auto* marked = w.world.substrate.raw_occupation.cells().get(4, 3);
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->ground & kTrackBit, kTrackBit);

  hp::hover_release_head(w.world, w.services, kHover, false);
  EXPECT_FALSE(w.hover().head);
  const auto* cleared = w.world.substrate.raw_occupation.cells().get(4, 3);
  EXPECT_TRUE(cleared == nullptr || (cleared->ground & kTrackBit) == 0);
}

TEST(WorldHoverProcess, RisingGroundOneStepAheadLiftsTheHover) {
  // Cell (4, 3) east of the hover is two levels up; (2, 3) west is flat.
  auto cells = path_grid_support::open_cells(16, 16);
  // Cells are stored row by row, so y * 16 + x finds (4, 3) at index 52.
  cells[3 * 16 + 4].level = 2;
  std::vector<double> bobs;
  // Directions 2, 6 and 8 are east, west and tube, and the bobs keep that order. All three hovers
  // start from the same cell and height, so a difference in bob can only come from the direction.
  for (const std::uint8_t step : {std::uint8_t{2}, std::uint8_t{6}, std::uint8_t{8}}) {
    World w(false);
    w.world.install_resolved_terrain_for_new_map(ResolvedTerrainGrid::from_cells(16, 16, cells));
    w.add(centre(3, 3, w.rules.general.hover_height), true, std::nullopt, {step});
    hp::hover_altitude(w.world, w.rules, nullptr, kHover);
    bobs.push_back(value(w.hover().bob_offset));
  }
  EXPECT_GT(bobs[0], bobs[1]);
  // A tube step looks at no ground ahead.
  EXPECT_EQ(bobs[2], bobs[1]);
}

TEST(WorldHoverProcess, FrameMoveAtTheHeadGoesOnByTheCellCentreStatus) {
  struct Case {
    const char* name;
    bool paralysed;
    std::int32_t verdict;
    bool moves;
    bool keeps_destination;
  };
  for (const Case c : {Case{"stopped", true, 0, true, false}, Case{"gate", false, 3, false, true}}) {
    World w;
    w.add(centre(3, 3, 0), true, centre(6, 3, 0), {2, 2});
    // The head is the cell the hover already stands on, so the move reaches it at once and has to
    // run the cell-centre step.
    w.hover().head = centre(3, 3, 0);
    w.hover().speed_current = NativeF64Bits::from_bits(kOneBits);
    w.hover().facing.current = 0x8000;
    w.hover().facing.prev = 0x8000;
    w.services.speed = 20;
    w.services.verdict = c.verdict;
    w.at_frame(50);
    // At frame 50 this paralysis has ten frames left, so the cell-centre step stops the hover and
    // drops its destination, although verdict 0 would let it in.
    if (c.paralysed) w.entity().parasite.paralysis = sim::timer::CdTimer::started(40, 20);
    const auto status = hp::hover_move(w.world, w.inputs, kHover, w.flags, w.services);
    ASSERT_TRUE(status) << c.name << ": " << status.error().cause;
    EXPECT_EQ(*status, hp::kStatusMoved) << c.name;
    const auto xy = sim::movement::ground_pose::position_world_xy(w.entity().position);
    // The step length was taken before the halt.
    EXPECT_EQ(xy.x != 3 * 256 + 128 || xy.y != 3 * 256 + 128, c.moves) << c.name << " " << xy.x << "," << xy.y;
    EXPECT_EQ(w.hover().destination.has_value(), c.keeps_destination) << c.name;
    EXPECT_FALSE(w.hover().head) << c.name;
    EXPECT_EQ(w.hover().speed_current.bits(), 0u) << c.name;
  }
}

TEST(WorldHoverProcess, TheHostPassesOnTheErrorOfAWorldStep) {
  World w(false);
  w.add(centre(3, 3, 0), true, centre(6, 3, 0), {2, 2});
  // The host joins the hover movement code to the world and the services. The missing map makes
  // the cell-centre step fail deep inside hover_move, and the error has to come back out through
  // the host.
  hp::WorldHoverHost host(w.world, w.inputs, w.services);
  mh::HoverWorld hw{w.world.substrate.store, nullptr, host, 0, 640};
  const auto moved = mh::hover_move(hw, kHover);
  ASSERT_FALSE(moved);
  // The whole message is compared, so the tick, the hover's id and the frame must survive the way
  // out along with the cause.
  const sim::world::frame_error::FrameAdvanceError expected{"Hover ProcessMovement requires map cells",
                                                            w.world.session.tick, kHover, w.world.session.binary_frame};
  EXPECT_EQ(moved.error().message(), expected.message());
}

}  // namespace more

}  // namespace
