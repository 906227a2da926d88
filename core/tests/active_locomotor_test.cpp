/*
 * Runs the active locomotor step on a world holding at most one object and checks which services
 * it calls, in what order, and what Outcome comes back. A fake plays the services and logs calls
 * as text lines, so a test adds an object of some kind, sets the fake's fields, steps, and
 * compares log and Outcome. A log line named in `failing` makes that service return the fake's
 * error; one named in `queuing` leaves follow-ups for the step to apply. The last tests cover the
 * conversions and wrappers used by the object turn and the serial stage.
 */
#include "sim/world_movers/active_locomotor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frame_test_support.h"
#include "live_object_support.h"
#include "locomotor_step_support.h"
#include "sim/diagnostics/frame_profile.h"
#include "sim/movement/parallel_pass.h"
#include "test_support/capture_log.h"
#include "util/log.h"

namespace {

using locomotor_step::Fake;
using rules::locomotor_type::LocomotorKind;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::tunnel_movement::TunnelRuntime;
using sim::locomotion::tunnel_movement::TunnelState;
using sim::movement::locomotor::LocomotorState;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
namespace al = sim::world::active_locomotor;
using Outcome = al::ActiveLocomotorOutcome;
using Lines = std::vector<std::string>;

// The expected text "Tunnel 6 arrival PerCellProcess" further down spells this id out, so the two
// must change together.
constexpr std::uint64_t kId = 6;

// Builds the payload for the same kind it stores, because code that asks the payload for its
// kind's runtime, as Fixture::tunnel does, relies on the two agreeing.
LocomotorState locomotor(LocomotorKind kind) {
  LocomotorState loco;
  loco.kind = kind;
  loco.runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0);
  return loco;
}

// One world, its inputs and the fake services for a single test case. Loops build a new Fixture
// per case so that neither log lines nor entity state carry over. add must run before entity or
// tunnel, which dereference the lookup result without a check.
struct Fixture {
  Simulation world = Simulation::construct({.seed = 5});
  FrameInputs inputs{frame_test::empty_rules(), {}, 0, {}};
  Fake fake;

  Fixture() { fake.install(world); }
  GameEntity& add(LocomotorKind kind, EntityCategory category = EntityCategory::Unit) {
    GameEntity& e = live_object::add(world, kId, category);
    e.locomotor = locomotor(kind);
    return e;
  }
  GameEntity& entity() { return *world.substrate.store.get_mut(kId); }
  // Valid only after add(LocomotorKind::Tunnel): for another kind get_if finds no TunnelRuntime
  // and the dereference has nothing to point at.
  TunnelRuntime& tunnel() { return *entity().locomotor->runtime_payload.get_if<TunnelRuntime>(); }
  al::StepResult<Outcome> step() { return al::process_active_locomotor(world, inputs, kId, fake.hosts()); }
};

// A skipped object still gives a successful step, but with a default Outcome, so processed stays
// 0. The empty log shows that the skip is decided before the first logged service, "module
// motion".
TEST(ActiveLocomotor, SkippedObjectsAreNotProcessed) {
  struct Case {
    const char* name;
    void (*setup)(Fixture&);
  };
  const std::vector<Case> cases{
      {"not stored", [](Fixture&) {}},
      {"no locomotor", [](Fixture& f) { f.add(LocomotorKind::Drive).locomotor.reset(); }},
      {"dying", [](Fixture& f) { f.add(LocomotorKind::Walk).death.dying = true; }},
      {"in limbo", [](Fixture& f) { f.add(LocomotorKind::Walk).lifecycle.in_limbo = true; }},
      {"falling", [](Fixture& f) { f.add(LocomotorKind::Walk).fall.write().falling = true; }},
  };
  for (const Case& c : cases) {
    Fixture f;
    c.setup(f);
    auto stepped = f.step();
    ASSERT_TRUE(stepped) << c.name;
    EXPECT_EQ(*stepped, Outcome{}) << c.name;
    EXPECT_TRUE(f.fake.log.lines.empty()) << c.name;
  }
}

// The counterpart of the "falling" case above: the same Walk object with the same falling flag is
// processed once mark_quiet has set its row flag.
TEST(ActiveLocomotor, AFallingObjectWithItsRowFlagSetIsProcessed) {
  Fixture f;
  f.add(LocomotorKind::Walk).fall.write().falling = true;
  f.world.substrate.store.mark_quiet(kId);
  auto stepped = f.step();
  ASSERT_TRUE(stepped);
  EXPECT_EQ(stepped->processed, 1);
}

// Pins the full service order per kind with the fake's defaults. In a "road" line the first number
// differs by kind and the second is 0 because nothing is piggybacked. Rocket is the one kind here
// that goes from "module motion" to its own branch without "complete order".
TEST(ActiveLocomotor, EachKindRunsItsBranch) {
  struct Case {
    LocomotorKind kind;
    Lines log;
    Outcome expected;
  };
  const Outcome processed{.processed = 1};
  const Outcome ground{.ground_value_present = 1, .ground_value = 8, .processed = 1, .cell_flag = 1};
  const Outcome rocket{.processed = 1, .gone = 1};
  const std::vector<Case> cases{
      {LocomotorKind::Drive, {"module motion", "complete order", "slope", "gates", "road 0 0"}, ground},
      {LocomotorKind::Walk, {"module motion", "complete order", "slope", "road 2 0"}, ground},
      {LocomotorKind::Ship, {"module motion", "complete order", "slope", "gates", "road 5 0"}, ground},
      {LocomotorKind::Mech, {"module motion", "complete order", "mech head", "slope", "road 9 0"}, ground},
      {LocomotorKind::Hover, {"module motion", "complete order", "hover", "hover tail"}, processed},
      {LocomotorKind::Fly, {"module motion", "complete order", "flight", "horizontal", "fly phase"}, processed},
      {LocomotorKind::Jumpjet, {"module motion", "complete order", "cruise"}, processed},
      {LocomotorKind::Teleport, {"module motion", "complete order", "teleport"}, processed},
      {LocomotorKind::Rocket, {"module motion", "rocket", "rocket outcome 3"}, rocket},
      {LocomotorKind::Tunnel, {"module motion", "complete order"}, processed},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(c.kind);
    // Set for all kinds, yet only Drive, Walk, Ship and Mech call the road service, so only their
    // Outcome carries ground value 8 and cell flag 1.
    f.fake.road = {1, 8, 1};
    // Handed on by the step to the service that works out the rocket's outcome, which is why the
    // log reads "rocket outcome 3".
    f.fake.rocket_byte = 3;
    f.fake.rocket_outcome = rocket;
    auto stepped = f.step();
    const int kind = static_cast<int>(c.kind);
    ASSERT_TRUE(stepped) << kind;
    EXPECT_EQ(*stepped, c.expected) << kind;
    EXPECT_EQ(f.fake.log.lines, c.log) << kind;
  }
}

// Notes whether the step's services run in the locomotor area.
struct AreaWatch : Fake {
  bool in_area = false;
  void complete_pending_order(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    // Asking for the area that is already current switches nothing, so a result of not switched
    // means the step had entered the locomotor area before calling this service.
    in_area = !sim::frame_profile::area(al::kLocomotorArea).switched();
    Fake::complete_pending_order(world, inputs, id);
  }
};

TEST(ActiveLocomotor, TheStepRunsInItsProfileAreaAndRestoresThePrevious) {
  Fixture f;
  f.add(LocomotorKind::Walk);
  AreaWatch watch;
  watch.install(f.world);
  sim::frame_profile::AreaClock clock;
  clock.switching = true;
  // Starts in a different area from the one the step uses, so that both the switch and the return
  // to the previous area can be observed.
  clock.current = sim::frame_profile::kObjectPassArea;
  sim::frame_profile::install_area_clock(clock);
  auto stepped = al::process_active_locomotor(f.world, f.inputs, kId, watch.hosts());
  // Taken before the first assertion: ASSERT_TRUE returns from the test on failure, and the clock
  // would then stay installed for the tests after it.
  const sim::frame_profile::AreaClock after = sim::frame_profile::take_area_clock();
  ASSERT_TRUE(stepped);
  EXPECT_TRUE(watch.in_area);
  EXPECT_EQ(after.current, sim::frame_profile::kObjectPassArea);
}

// Two steps on one Fixture, so the log holds both. The first ends after "drop pod", without asking
// for a module motion. The second ends after "module motion", whose values 1 and 1 become
// cell_flag and cell_step_ran. Neither reaches "complete order" or the Drive branch.
TEST(ActiveLocomotor, DropPodsAndModuleMotionsTakeTheWholeStep) {
  Fixture f;
  f.add(LocomotorKind::Drive);
  f.fake.drop_pod = true;
  f.fake.module = al::ModuleMotion{1, 1};
  // The drop pod counts only while Onyx plays.
  f.fake.onyx = true;
  auto pod = f.step();
  ASSERT_TRUE(pod);
  EXPECT_EQ(*pod, Outcome{.processed = 1});
  f.fake.onyx = false;
  auto pushed = f.step();
  ASSERT_TRUE(pushed);
  EXPECT_EQ(*pushed, (Outcome{.processed = 1, .cell_flag = 1, .cell_step_ran = 1}));
  EXPECT_EQ(f.fake.log.lines, (Lines{"drop pod", "module motion"}));
}

// With a slope sample due and serial_path 0, the step counts the object and samples its slope but
// makes no "road" call, so it is not moved a second time. With serial_path 1 the same mark has no
// such effect and the full Walk sequence runs.
TEST(ActiveLocomotor, ABatchMovedGroundObjectIsOnlySampledAndCounted) {
  for (const bool serial : {false, true}) {
    Fixture f;
    f.add(LocomotorKind::Walk);
    f.world.serial_path = serial ? 1 : 0;
    f.world.substrate.store.mark_slope_sample_due(kId);
    auto stepped = f.step();
    ASSERT_TRUE(stepped);
    EXPECT_EQ(*stepped, Outcome{.processed = 1});
    const Lines sampled{"module motion", "count batch", "slope"};
    const Lines moved{"module motion", "complete order", "slope", "road 2 0"};
    EXPECT_EQ(f.fake.log.lines, serial ? moved : sampled);
  }
}

// Freezing stops the step after "module motion", before orders and movement, but the object still
// counts as processed. The three kinds stand for the ground, flight and cruise branches.
TEST(ActiveLocomotor, FrozenObjectsAreProcessedWithoutMoving) {
  for (const LocomotorKind kind : {LocomotorKind::Drive, LocomotorKind::Fly, LocomotorKind::Jumpjet}) {
    Fixture f;
    f.add(kind);
    f.fake.frozen = true;
    auto stepped = f.step();
    ASSERT_TRUE(stepped);
    EXPECT_EQ(*stepped, Outcome{.processed = 1});
    EXPECT_EQ(f.fake.log.lines, (Lines{"module motion"}));
  }
}

// The mark goes on after the pending order and its follow-ups, and comes off right after the road
// move, so the order is completed unmarked. The road line ends in 1 instead of 0 because a
// locomotor is stashed underneath.
TEST(ActiveLocomotor, APiggybackWalkerIsMarkedOnlyDuringItsMovement) {
  Fixture f;
  f.add(LocomotorKind::Walk).locomotor->piggyback =
      sim::movement::locomotor::StashedLocomotor(locomotor(LocomotorKind::Drive));
  f.fake.queuing = {"complete order"};
  ASSERT_TRUE(f.step());
  EXPECT_EQ(f.fake.log.lines,
            (Lines{"module motion", "complete order", "follow-ups", "mark on", "slope", "road 2 1", "mark off"}));
}

// The mark must not outlive the step, even on the error path: "mark off" has to be the last line
// although the road service failed and its error is returned.
TEST(ActiveLocomotor, TheMarkIsClearedWhenTheMovementFails) {
  Fixture f;
  f.add(LocomotorKind::Walk).locomotor->piggyback =
      sim::movement::locomotor::StashedLocomotor(locomotor(LocomotorKind::Walk));
  f.fake.failing = "road 2 1";
  auto stepped = f.step();
  ASSERT_FALSE(stepped);
  EXPECT_EQ(stepped.error(), f.fake.error);
  EXPECT_EQ(f.fake.log.lines.back(), "mark off");
}

// The move result is {1, 1, done}. When done is true, the two ones reach the Outcome and the tail
// is skipped; when it is false, they are dropped and "hover tail" still runs. Without a move, done
// plays no part, as in the first case.
TEST(ActiveLocomotor, HoverMovesCarryTheirCellStep) {
  struct Case {
    bool moves;
    bool done;
    Lines tail;
    Outcome expected;
  };
  const std::vector<Case> cases{
      {false, true, {"hover", "hover tail"}, {.processed = 1}},
      {true, true, {"hover", "hover move"}, {.processed = 1, .cell_flag = 1, .cell_step_ran = 1}},
      {true, false, {"hover", "hover move", "hover tail"}, {.processed = 1}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(LocomotorKind::Hover);
    f.fake.hover_moves = c.moves;
    f.fake.hover_result = {1, 1, c.done};
    auto stepped = f.step();
    ASSERT_TRUE(stepped);
    EXPECT_EQ(*stepped, c.expected);
    Lines log{"module motion", "complete order"};
    log.insert(log.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(f.fake.log.lines, log);
  }
}

// What a crash does depends on kind and category. Aircraft and jumpet units end with gone set, and
// the unit also reports the crash flag as cell_flag. Jumpjet infantry leaves the tracker before
// its crash runs, then applies follow-ups, and gone stays 0.
TEST(ActiveLocomotor, CrashesTakeTheCrashPath) {
  struct Case {
    const char* name;
    LocomotorKind kind;
    EntityCategory category;
    Lines tail;
    Outcome expected;
  };
  const std::vector<Case> cases{
      {"aircraft", LocomotorKind::Fly, EntityCategory::Aircraft, {"flight", "fly crash"}, {.processed = 1, .gone = 1}},
      {"jumpjet unit",
       LocomotorKind::Jumpjet,
       EntityCategory::Unit,
       {"cruise", "jumpjet crash"},
       {.processed = 1, .cell_flag = 1, .gone = 1}},
      {"jumpjet infantry",
       LocomotorKind::Jumpjet,
       EntityCategory::Infantry,
       {"cruise", "tracker remove", "infantry crash", "follow-ups"},
       {.processed = 1}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(c.kind, c.category);
    // Both crash sources are set whatever the kind: the living Fly object reads the flight result,
    // the Jumpjet reads the cruise result.
    f.fake.flight.crashed = true;
    f.fake.cruise = al::FlightStep{.crashed = true};
    f.fake.jumpjet_crash_flag = 1;
    f.fake.queuing = {"infantry crash"};
    auto stepped = f.step();
    ASSERT_TRUE(stepped) << c.name;
    EXPECT_EQ(*stepped, c.expected) << c.name;
    Lines log{"module motion", "complete order"};
    log.insert(log.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(f.fake.log.lines, log) << c.name;
  }
  // An impact's error ends the step.
  for (const auto& [kind, failing] :
       {std::pair{LocomotorKind::Fly, "fly crash"}, std::pair{LocomotorKind::Jumpjet, "jumpjet crash"}}) {
    Fixture f;
    f.add(kind, kind == LocomotorKind::Fly ? EntityCategory::Aircraft : EntityCategory::Unit);
    f.fake.flight.crashed = true;
    f.fake.cruise = al::FlightStep{.crashed = true};
    f.fake.failing = failing;
    auto stepped = f.step();
    ASSERT_FALSE(stepped) << failing;
    EXPECT_EQ(stepped.error(), f.fake.error) << failing;
  }
}

// Follow-ups are applied between services, not gathered at the end. When the horizontal service
// reports false, the pass directly after it is left out, and what it queued waits for the one
// after "fly phase".
TEST(ActiveLocomotor, AFlyerAppliesFollowUpsAfterEachFlightService) {
  for (const bool horizontal : {false, true}) {
    Fixture f;
    f.add(LocomotorKind::Fly, EntityCategory::Aircraft);
    f.fake.horizontal = horizontal;
    f.fake.queuing = {"flight", "horizontal", "fly phase"};
    auto stepped = f.step();
    ASSERT_TRUE(stepped);
    EXPECT_EQ(*stepped, Outcome{.processed = 1});
    const Lines with{"module motion", "complete order", "flight",    "follow-ups",
                     "horizontal",    "follow-ups",     "fly phase", "follow-ups"};
    const Lines without{"module motion", "complete order", "flight",    "follow-ups",
                        "horizontal",    "fly phase",      "follow-ups"};
    EXPECT_EQ(f.fake.log.lines, horizontal ? with : without);
  }
}

// The cruise asks for a cell step but also reports that it ran, so no "per cell" line follows and
// its two flags go straight into the Outcome. Layers 2 and 3 differ, which brings the "submit
// display" call.
TEST(ActiveLocomotor, AJumpjetKeepsItsCruiseCellStepAndResubmitsAChangedLayer) {
  Fixture f;
  f.add(LocomotorKind::Jumpjet);
  f.fake.cruise = al::FlightStep{.wants_cell_step = true, .cell_flag = 1, .cell_step_ran = 1};
  f.fake.display_layer = 2;
  f.fake.layer_now = 3;
  auto stepped = f.step();
  ASSERT_TRUE(stepped);
  EXPECT_EQ(*stepped, (Outcome{.processed = 1, .cell_flag = 1, .cell_step_ran = 1}));
  EXPECT_EQ(f.fake.log.lines, (Lines{"module motion", "complete order", "cruise", "submit display"}));
}

// With object_alive false a Fly object takes the cruise branch instead of "flight". Here the
// cruise asks for a cell step that has not run, so the step makes the "per cell 1" call itself and
// takes cell_flag from its result.
TEST(ActiveLocomotor, ADeadFlyerRunsTheCellStepItsCruiseAsksFor) {
  Fixture f;
  f.add(LocomotorKind::Fly).lifecycle.object_alive = false;
  f.fake.cruise = al::FlightStep{.wants_cell_step = true};
  f.fake.cell_flag = 1;
  f.fake.display_layer = 2;
  auto stepped = f.step();
  ASSERT_TRUE(stepped);
  EXPECT_EQ(*stepped, (Outcome{.processed = 1, .cell_flag = 1, .cell_step_ran = 1}));
  EXPECT_EQ(f.fake.log.lines, (Lines{"module motion", "complete order", "cruise", "per cell 1"}));
}

// A chrono warp replaces even the pending order. Otherwise an unlatched object short of its
// destination departs, arrives and runs its cell step; one that has reached it only has the
// destination cleared; a latched one does neither.
TEST(ActiveLocomotor, TeleportsWarpByTheirLatchAndDestination) {
  struct Case {
    const char* name;
    bool chrono;
    bool latched;
    bool reached;
    Lines tail;
    Outcome expected;
  };
  const Outcome ran_cell{.processed = 1, .cell_flag = 1, .cell_step_ran = 1};
  const std::vector<Case> cases{
      {"chrono warp", true, false, false, {"chrono warp"}, ran_cell},
      {"warp",
       false,
       false,
       false,
       {"complete order", "depart", "teleport", "timer check", "arrive", "per cell 1", "crate", "null destination",
        "follow-ups", "warp in"},
       ran_cell},
      {"reached",
       false,
       false,
       true,
       {"complete order", "teleport", "timer check", "null destination", "follow-ups"},
       {.processed = 1}},
      {"latched", false, true, false, {"complete order", "teleport", "timer check"}, {.processed = 1}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(LocomotorKind::Teleport);
    f.fake.chrono = c.chrono;
    f.fake.latched = c.latched;
    f.fake.reached = c.reached;
    // Makes "timer check" appear after "teleport"; the plain Teleport case in
    // EachKindRunsItsBranch leaves it unset and logs no check.
    f.fake.timer_due = true;
    f.fake.cell_flag = 1;
    f.fake.queuing = {"null destination"};
    auto stepped = f.step();
    ASSERT_TRUE(stepped) << c.name;
    EXPECT_EQ(*stepped, c.expected) << c.name;
    Lines log{"module motion"};
    log.insert(log.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(f.fake.log.lines, log) << c.name;
  }
}

// Each row is one step from a given state. Below ground (height -1), both dig-in states go to
// DugIn without calling a service or waiting for the timer. DiggingIn at height 0 gets there once
// its timer is out. In the other rows the state stays put, since the fake services do not advance
// it.
TEST(ActiveLocomotor, TunnelStatesStepAsTheTableSays) {
  struct Case {
    const char* name;
    TunnelState state;
    std::int32_t height;
    bool timer_out;
    Lines steps;
    TunnelState after;
    std::uint8_t cell_step_ran;
  };
  const std::vector<Case> cases{
      {"pre dig in below ground", TunnelState::PreDigIn, -1, true, {}, TunnelState::DugIn, 0},
      {"pre dig in", TunnelState::PreDigIn, 0, true, {"pre dig in"}, TunnelState::PreDigIn, 0},
      {"digging in below ground", TunnelState::DiggingIn, -1, true, {}, TunnelState::DugIn, 0},
      {"digging in, timer running", TunnelState::DiggingIn, 0, false, {}, TunnelState::DiggingIn, 0},
      {"digging in, timer out",
       TunnelState::DiggingIn,
       0,
       true,
       {"full speed", "dig effects true true", "detach"},
       TunnelState::DugIn,
       0},
      {"dug in", TunnelState::DugIn, 0, true, {"dug in"}, TunnelState::DugIn, 0},
      {"digging", TunnelState::Digging, 0, true, {"digging"}, TunnelState::Digging, 0},
      {"pre dig out", TunnelState::PreDigOut, 0, true, {"pre dig out"}, TunnelState::PreDigOut, 0},
      {"digging out, timer running", TunnelState::DiggingOut, 0, false, {}, TunnelState::DiggingOut, 0},
      {"digging out",
       TunnelState::DiggingOut,
       0,
       true,
       {"per cell 1", "tunnel stop", "follow-ups", "end move"},
       TunnelState::DiggingOut,
       1},
      {"dug out, timer running", TunnelState::DugOut, 0, false, {}, TunnelState::DugOut, 0},
      {"dug out", TunnelState::DugOut, 0, true, {"end move"}, TunnelState::DugOut, 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(LocomotorKind::Tunnel);
    f.tunnel().state = c.state;
    // The timer that comes with a new payload already counts as out, so only the running cases
    // need one started.
    if (!c.timer_out) f.tunnel().dig_timer = sim::timer::CdTimer::started(0, 30);
    f.fake.height = c.height;
    f.fake.queuing = {"tunnel stop"};
    auto stepped = f.step();
    ASSERT_TRUE(stepped) << c.name;
    EXPECT_EQ(*stepped, (Outcome{.processed = 1, .cell_step_ran = c.cell_step_ran})) << c.name;
    Lines log{"module motion", "complete order"};
    log.insert(log.end(), c.steps.begin(), c.steps.end());
    // These two calls close the step in all states, including those where nothing else happened.
    log.insert(log.end(), {"deselect", "smoke"});
    EXPECT_EQ(f.fake.log.lines, log) << c.name;
    EXPECT_EQ(f.tunnel().state, c.after) << c.name;
  }
}

// The debug records of the tunnel's target since the last take.
std::vector<std::string> tunnel_debug_lines() {
  std::vector<std::string> out;
  for (test_log::Line& line : test_log::capture().take()) {
    if (line.level == util::log::Level::Debug && line.target == al::kTunnelLogTarget) {
      out.push_back(std::move(line.message));
    }
  }
  return out;
}

// Its cell step takes the object off the map before failing.
struct Limbo : Fake {
  al::StepResult<std::uint8_t> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                std::uint8_t mode) override {
    // Set before the base call, so the object is already off the map when the step receives the
    // failure.
    world.substrate.store.get_mut(id)->lifecycle.in_limbo = true;
    return Fake::per_cell_process(world, inputs, id, mode);
  }
};

// An arrival's cell step error is the exception to errors travelling up: the step succeeds,
// cell_step_ran is still 1 and the error goes to the debug log. An object still on the map
// finishes its stop and end of move; one in limbo skips both, but "deselect" and "smoke" run
// either way.
TEST(ActiveLocomotor, AFailingTunnelArrivalIsLoggedAndDropped) {
  for (const bool limbo : {false, true}) {
    (void)test_log::capture().take();
    Fixture f;
    Limbo leaving;
    Fake& fake = limbo ? leaving : f.fake;
    // The Fixture installed its own fake, so the chosen one is installed here, and the step is
    // called directly because Fixture::step passes f.fake's hosts.
    fake.install(f.world);
    f.add(LocomotorKind::Tunnel);
    f.tunnel().state = TunnelState::DiggingOut;
    fake.failing = "per cell 1";
    fake.error = locomotor_step::failure("no cell");
    fake.queuing = {"tunnel stop"};
    auto stepped = al::process_active_locomotor(f.world, f.inputs, kId, fake.hosts());
    ASSERT_TRUE(stepped) << limbo;
    EXPECT_EQ(*stepped, (Outcome{.processed = 1, .cell_step_ran = 1})) << limbo;
    const Lines on_map{"module motion", "complete order", "per cell 1", "tunnel stop",
                       "follow-ups",    "end move",       "deselect",   "smoke"};
    const Lines off_map{"module motion", "complete order", "per cell 1", "deselect", "smoke"};
    EXPECT_EQ(fake.log.lines, limbo ? off_map : on_map) << limbo;
    const std::vector<std::string> lines = tunnel_debug_lines();
    ASSERT_FALSE(lines.empty()) << limbo;
    EXPECT_EQ(lines.back(), "Tunnel 6 arrival PerCellProcess: " + fake.error.message()) << limbo;
  }
}

// The error must come back equal to the one the service gave, from early, middle and late points
// of the step.
TEST(ActiveLocomotor, ServiceErrorsTravelUpUnchanged) {
  struct Case {
    LocomotorKind kind;
    std::string failing;
  };
  const std::vector<Case> cases{
      {LocomotorKind::Drive, "module motion"}, {LocomotorKind::Walk, "road 2 0"}, {LocomotorKind::Walk, "follow-ups"},
      {LocomotorKind::Hover, "hover move"},    {LocomotorKind::Fly, "flight"},    {LocomotorKind::Jumpjet, "cruise"},
      {LocomotorKind::Teleport, "per cell 1"}, {LocomotorKind::Rocket, "rocket"}, {LocomotorKind::Tunnel, "digging"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(c.kind);
    f.fake.failing = c.failing;
    // This and the next settings open the way to the failing call: a hover must move to reach
    // "hover move", a teleport must be unlatched to reach "per cell 1", and something must be
    // queued for follow-ups to run.
    f.fake.hover_moves = true;
    f.fake.latched = false;
    f.fake.queuing = {"complete order"};
    if (c.kind == LocomotorKind::Tunnel) f.tunnel().state = TunnelState::Digging;
    // Follow-ups take their error from their own field, so naming them in `failing` is not enough.
    if (c.failing == "follow-ups") f.fake.follow_ups.error = f.fake.error;
    auto stepped = f.step();
    ASSERT_FALSE(stepped) << c.failing;
    EXPECT_EQ(stepped.error(), f.fake.error) << c.failing;
  }
}

// A ground value of 0 with its present flag set must stay a real 0, distinct from the nullopt of
// an empty Outcome. A cell_flag of 2 has to read as changed, so the conversion must not compare
// with 1.
TEST(ActiveLocomotor, TheTurnAndThePassReadTheOutcome) {
  const Outcome outcome{.ground_value_present = 1, .ground_value = 0, .processed = 1, .cell_flag = 2, .gone = 1};
  const sim::world::object_turn::MovementOutcome turn = al::turn_movement_outcome(outcome);
  EXPECT_TRUE(turn.processed);
  EXPECT_TRUE(turn.gone);
  EXPECT_TRUE(turn.cell_changed);
  EXPECT_EQ(turn.ground_value, 0u);
  EXPECT_EQ(al::turn_movement_outcome(Outcome{}).ground_value, std::nullopt);
  const sim::world::frame_hosts::LocomotorStepOutcome pass = al::serial_step_outcome(outcome);
  EXPECT_EQ(pass.processed, 1);
  EXPECT_EQ(pass.gone, 1);
  EXPECT_TRUE(pass.cell_changed);
  EXPECT_FALSE(al::serial_step_outcome(Outcome{.processed = 1}).cell_changed);
}

// A gate that holds nobody, which leaves the due check to depend on the object's own state.
struct NoHold : sim::movement::parallel_pass::MoveGateHost {
  bool temporal_warp_holds(const GameEntity&) const override { return false; }
  bool zavido_frozen(const GameEntity&) const override { return false; }
};

// An id that is not stored is not due, a living walker is, and a dying one is not, even with the
// last argument true. The object is then revived, because a dying one would be skipped by the step
// itself.
TEST(ActiveLocomotor, TheSerialStageStepsOnlyDueMovers) {
  Fixture f;
  NoHold gate;
  const sim::world::frame_hosts::MoveCandidate candidate{.id = kId};
  EXPECT_FALSE(al::serial_step_due(f.world, gate, candidate, false));
  f.add(LocomotorKind::Walk);
  f.fake.road = {1, 5, 0};
  EXPECT_TRUE(al::serial_step_due(f.world, gate, candidate, false));
  f.entity().death.dying = true;
  EXPECT_FALSE(al::serial_step_due(f.world, gate, candidate, true));
  f.entity().death.dying = false;
  auto stepped = al::serial_locomotor_step(f.world, f.inputs, candidate, f.fake.hosts());
  ASSERT_TRUE(stepped);
  EXPECT_EQ(stepped->processed, 1);
  // A second full step on the same object, this time by id; the fake's road result {1, 5, 0} is
  // given again and arrives as ground value 5.
  auto turned = al::turn_movement_step(f.world, f.inputs, kId, f.fake.hosts());
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->ground_value, 5u);
}

}  // namespace
