/*
 * Drives the track point code over a small world and checks where a unit ends up, what its track
 * progress records and which services were called. A runner owns the world, the rules and a
 * scripted set of services; a test places one unit on a track row, sets the answers it needs, then
 * spends a movement budget or calls the placement step directly. The services and the foot mark
 * host append to one shared log, so comparing that log checks both the calls and their order.
 * Setup must come before the run, because the answers are read while it proceeds.
 */
#include "sim/world_movers/track_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "path_grid_support.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/drive_track.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/movement/foot_mark.h"
#include "sim/occupancy/occupancy_grid.h"
#include "track_marks_support.h"

namespace {

using namespace track_marks_support;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::entity_store::HotRow;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::track_process::TrackProgress;
using sim::movement::locomotor::LocomotorState;
using sim::movement::locomotor::MovementLayer;
using sim::occupancy::kTrackBit;
using sim::world::frame_effects::FrameEffects;
using sim::world::frame_error::FrameAdvanceError;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
namespace tp = sim::world::track_points;
namespace dt = sim::locomotion::drive_track;

// This id is the 4 in expected log lines such as "arrival 4 1" and "idle 4", so changing it means
// changing those strings as well.
constexpr std::uint64_t kUnit = 4;
// The head-to coordinate: the centre of cell (5, 5).
constexpr DriveCoord kHead{1408, 1408, 0};

class FakeFootMarks final : public sim::movement::foot_mark::FootMarkHost {
 public:
  // Borrowed, not owned, and dereferenced without a check: it must point at a live log before a
  // discovery is reported.
  std::vector<std::string>* log = nullptr;
  bool on_ground_display_layer(const GameEntity&) const override { return true; }
  void discover_at_cell(std::uint64_t, std::uint16_t x, std::uint16_t y) override {
    log->push_back(fmt::format("discover {},{}", x, y));
  }
  void foot_mark_raw(std::uint64_t, bool) override {}
  void recalc_track_cell(std::uint64_t) override {}
  void release_locomotor_occupation(std::uint64_t) override {}
  void stop_receiving_animation(std::uint64_t) override {}
};

// Scripted answers for the questions the track code puts to the rest of the game. The calls whose
// order matters write a line to the log before answering; the others answer silently so that
// expected logs stay short.
class FakePointServices final : public FakeMarkServices, public tp::TrackPointsServices {
 public:
  FakeFootMarks marks;
  std::vector<std::string> log;
  // What the per-cell arrival answers, and what it does to the world first.
  StepResult<std::uint8_t> arrival = std::uint8_t{0};
  // Lets a test change the world in the middle of a run, for example by putting the unit in limbo,
  // to check that the track code looks at the unit again after the arrival instead of relying on
  // what it read before.
  std::function<void(Simulation&)> arrival_effect;
  StepResult<std::uint8_t> verdict = std::uint8_t{0};
  // Read back by the destination check. It stays false unless a test is about arriving, so a unit
  // standing on its head coordinate does not count as having reached its goal by default.
  StepResult<bool> reached = false;
  bool idle = true;
  bool wall = false;
  bool crusher = false;

  // The mark host writes into this object's own log, which interleaves discoveries with the other
  // calls. The pointer is tied to this instance: a copy would still write into the log of the
  // object it was copied from.
  FakePointServices() { marks.log = &log; }

  const sim::pathfinding::core::PathGrid* bridges() const override { return nullptr; }
  sim::movement::foot_mark::FootMarkHost& foot_mark_host() override { return marks; }
  StepResult<std::uint8_t> per_cell_process(Simulation& world, FrameInputs&, std::uint64_t id,
                                            std::uint8_t track_arrival) override {
    log.push_back(fmt::format("arrival {} {}", id, track_arrival));
    // Runs after the log line and before the answer is returned, so the caller sees the changed
    // world together with the result.
    if (arrival_effect) arrival_effect(world);
    return arrival;
  }
  StepResult<std::uint8_t> foot_can_enter(const Simulation&, std::uint64_t, std::int32_t x, std::int32_t y,
                                          std::uint8_t facing, std::int32_t) override {
    log.push_back(fmt::format("enter {},{} facing {}", x, y, facing));
    return verdict;
  }
  StepResult<> uncloak_contacts_at_cell(Simulation&, FrameInputs&, std::uint64_t, std::int32_t x,
                                        std::int32_t y) override {
    log.push_back(fmt::format("uncloak {},{}", x, y));
    return {};
  }
  void request_gate_open_for_cell(Simulation&, std::uint64_t, std::int32_t x, std::int32_t y) override {
    log.push_back(fmt::format("gate {},{}", x, y));
  }
  void scatter_blocked_track_list(Simulation&, std::uint64_t, std::int32_t x, std::int32_t y) override {
    log.push_back(fmt::format("scatter {},{}", x, y));
  }
  bool pickup_crate(Simulation&, FrameInputs&, std::int32_t, std::int32_t, std::uint64_t) override { return true; }
  bool enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("idle {}", id));
    return idle;
  }
  StepResult<bool> track_reached_destination(const Simulation&, std::uint64_t, bool) override { return reached; }
  bool cell_overlay_is_wall(const Simulation&, std::uint16_t, std::uint16_t) const override { return wall; }
  bool is_crusher(const Simulation&, std::uint64_t) const override { return crusher; }
  void set_vehicle_crush(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("crush flag {}", id)); }
  void clear_at_rest(Simulation&, std::uint64_t) override {}
  void tilt_forward(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("tilt {}", id)); }
};

// One world with everything a run needs. The rules are declared before the inputs because members
// are initialised in declaration order and the inputs are built from the rules.
struct Runner {
  Simulation world = Simulation::construct({.seed = 3});
  RuleSet rules;
  FakePointServices services;
  FrameInputs inputs{.rules = rules, .effects = FrameEffects{}, .tick_ms = 0, .frame_entities = {}};

  Runner() {
    // Sixteen rows of sixteen identical cells. The tests work around rows 4 to 8, well inside the
    // map, so the edges play no part.
    world.install_resolved_terrain_for_new_map(
        path_grid_support::grid_from_rows(std::vector<std::string_view>(16, "................")));
    // The first type added, which is why tests adjust the unit's movement rules through
    // objects[0].
    add_type(rules, ObjectCategory::Vehicle, "Rover");
  }

  // A drive unit at the coordinate on the row at the cursor, heading for
  // kHead, with a destination.
  GameEntity& add_unit(DriveCoord at, std::uint32_t row, std::uint32_t cursor, std::int32_t residual = 0,
                       bool occupation = false) {
    GameEntity e = object_at(kUnit, EntityCategory::Unit, at.x, at.y, at.z);
    e.type_ref = world.interner.intern("Rover");
    e.mission.current = 5;
    e.locomotor = LocomotorState{.kind = LocomotorKind::Drive,
                                 .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 0)};
    // The track state has to be installed before progress, head and destination are stored into it
    // below.
    e.locomotor->ensure_installed_track_state();
    e.locomotor->store_track_progress(false, TrackProgress{.turn_index = row, .cursor = cursor, .residual = residual});
    // Head and destination start out equal. Tests that need a track without a destination clear
    // the second one afterwards.
    e.locomotor->store_track_head(false, kHead);
    e.locomotor->store_track_destination(false, kHead);
    HotRow hot;
    hot.foot_occupation_enabled = occupation;
    world.substrate.store.insert_with_hot(std::move(e), hot);
    // The local entity has been moved from by now, so tests that adjust the unit further must do
    // it through this reference to the stored one.
    return *world.substrate.store.get_mut(kUnit);
  }

  // Spends the budget on top of the residual the unit already carries. With residual_only set the
  // budget is left out and only the partial step is made.
  StepResult<tp::TrackRunReport> run(std::int32_t budget, bool residual_only = false) {
    return tp::try_run_track_points_observed(world, services, {kUnit, false, residual_only}, budget, inputs, false);
  }
  const GameEntity& unit() const { return *world.substrate.store.get(kUnit); }
  // Dereferences without a check, so it may be used only when the unit exists and has track state.
  TrackProgress progress() const { return *unit().locomotor->track_progress(false); }
  // Height is reported as zero whatever the unit has, so comparisons against a coordinate cover x
  // and y only.
  DriveCoord where() const {
    const auto xy = sim::movement::ground_pose::position_world_xy(unit().position);
    return {xy.x, xy.y, 0};
  }
};

// Row 0 drives raw track 1 northward: point k lies 245 - 11k leptons south
// of the head; the unit starts one cell south of it.
DriveCoord straight_point(std::uint32_t k) { return {kHead.x, kHead.y + 245 - 11 * static_cast<std::int32_t>(k), 0}; }

// A point is bought only while more than seven remains, not when exactly seven does. What is left
// is stored as the residual and joins the next run's budget.
TEST(TrackPoints, TheBudgetBuysPointsAtSevenEachAndLeavesTheRestForTheResidualStep) {
  struct Case {
    std::int32_t budget;
    std::int32_t residual;
    bool residual_only;
    std::uint32_t points;
    std::uint32_t cursor;
    std::int32_t left;
  };
  // With 15, two points cost 14 and leave 1. With 7 nothing is bought and all 7 stay. A budget of
  // 3 on a residual of 5 makes 8, which buys one point and leaves 1. In the residual-only case the
  // 100 is ignored and the 5 is kept.
  const std::vector<Case> cases = {
      {7, 0, false, 0, 0, 7},  {15, 0, false, 2, 2, 1},    {8, 0, false, 1, 1, 1},
      {100, 5, true, 0, 0, 5}, {100, 0, false, 14, 14, 2}, {3, 5, false, 1, 1, 1},
  };
  for (const Case& c : cases) {
    Runner r;
    r.add_unit({kHead.x, kHead.y + 256, 0}, 0, 0, c.residual);
    const auto report = r.run(c.budget, c.residual_only);
    ASSERT_TRUE(report) << c.budget;
    EXPECT_EQ(*report, (tp::TrackRunReport{c.points, false, 0})) << c.budget;
    EXPECT_EQ(r.progress().cursor, c.cursor) << c.budget;
    EXPECT_EQ(r.progress().residual, c.left) << c.budget;
  }
}

// Points and the residual step within one cell write the unit through few
// write accesses; every write is still recorded: the unit wakes and is
// listed once in each touch log.
TEST(TrackPoints, ARunWithinOneCellWakesTheUnitAndListsItOnce) {
  Runner r;
  r.add_unit({kHead.x, kHead.y + 256, 0}, 0, 0);
  auto& store = r.world.substrate.store;
  // Inserting the unit counts as setup, so both logs are emptied and a new pass epoch is begun
  // before the unit is put to sleep. What the checks find afterwards then comes from the run
  // alone.
  store.touch_logs()[0].take();
  store.touch_logs()[1].take();
  store.advance_pass_epoch();
  store.mark_quiet(kUnit);
  const auto report = r.run(15);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->points, 2u);
  EXPECT_EQ(r.progress().residual, 1);
  // Points 0 and 1 lie at y 1653 and 1642, both in row 6 (1536 to 1791), so no cell change
  // contributes to the touches counted below.
  EXPECT_EQ(r.unit().position.ry, 6);
  for (std::size_t log = 0; log < 2; ++log) {
    const auto touched = store.touch_logs()[log].take();
    ASSERT_NE(touched.listed(), nullptr) << log;
    EXPECT_EQ(*touched.listed(), std::vector<std::uint64_t>{kUnit}) << log;
  }
  // Index 0 is the slot of the only entity in the store.
  EXPECT_EQ(store.sleep_cell(0).quiet, 0);
  EXPECT_EQ(store.sleep_cell(0).write_stamp, store.pass_epoch());
}

// The budget is spent either way, which is what ends the loop when the cursor stands still.
TEST(TrackPoints, AClosedPointMovesTheCursorOnlyWhileTheTrackHasADestination) {
  for (const bool destination : {true, false}) {
    Runner r;
    r.add_unit({kHead.x, kHead.y + 256, 0}, 0, 0);
    if (!destination) r.world.substrate.store.get_mut(kUnit)->locomotor->store_track_destination(false, std::nullopt);
    const auto report = r.run(15);
    ASSERT_TRUE(report) << destination;
    EXPECT_EQ(report->points, 2u) << destination;
    // Without one each round pays the same point again.
    EXPECT_EQ(r.progress().cursor, destination ? 2u : 0u) << destination;
  }
}

// The hop puts the unit on the next point itself, not on the interpolated position, and leaves the
// cursor alone because that point has not been paid for.
TEST(TrackPoints, APartialStepHopsOnlyOutOfAThirdCellAndOnlyWithFourOrMore) {
  // Three cells south of the head, the next point (cursor 0) in the cell
  // next to the head: the interpolated position lies in a third cell.
  struct Case {
    std::int32_t residual;
    DriveCoord expected;
  };
  // y is 2176, in row 8, while point 0 at y 1653 is in row 6, so the way between them passes
  // through row 7. A residual of 3 fails on its size alone, since the geometry is the same in the
  // three cases.
  const DriveCoord far{kHead.x, kHead.y + 3 * 256, 0};
  for (const Case c : {Case{5, straight_point(0)}, Case{4, straight_point(0)}, Case{3, far}}) {
    Runner r;
    r.add_unit(far, 0, 0, c.residual);
    // A zero budget leaves just the residual, which is below the price of a point, so only the
    // partial step can move the unit.
    ASSERT_TRUE(r.run(0));
    EXPECT_EQ(r.where(), c.expected) << c.residual;
    EXPECT_EQ(r.progress().cursor, 0u);
  }
}

TEST(TrackPoints, PointsMoveTheUnitTurnItAndCarryItsMarksIntoTheNewCell) {
  Runner r;
  r.add_unit(straight_point(9), 0, 10).lifecycle.cell_marked = true;
  // The occupancy entry has to agree with the marked flag set above: the run must have a mark in
  // the old cell to take away before it sets one in the new cell.
  r.world.substrate.occupancy.add(5, 6, kUnit, MovementLayer::Ground, std::nullopt, false);
  // A quarter turn away from north, so that the zero expected below proves the points turned the
  // body.
  r.world.substrate.store.get_mut(kUnit)->body_facing.current = 0x4000;
  // Points 10 and 11: the second crosses into the head's cell.
  ASSERT_TRUE(r.run(15));
  EXPECT_EQ(r.progress().cursor, 12u);
  EXPECT_EQ(r.unit().position.rx, 5);
  EXPECT_EQ(r.unit().position.ry, 5);
  EXPECT_EQ(r.unit().body_facing.current, 0);
  EXPECT_TRUE(r.unit().lifecycle.cell_marked);
  EXPECT_FALSE(r.world.substrate.occupancy.contains_entity(5, 6, kUnit));
  EXPECT_TRUE(r.world.substrate.occupancy.contains_entity(5, 5, kUnit));
  // Point 10 at y 1543 is still in row 6 and point 11 at y 1532 is in row 5, so there is one cell
  // entry and one discovery.
  EXPECT_EQ(r.services.log, std::vector<std::string>{"discover 5,5"});
}

// Limbo suppresses the marks but not the movement. A dead unit still pays for one point, yet its
// cursor stays at 1 and the remaining budget buys nothing more.
TEST(TrackPoints, AUnitInLimboIsNotMarkedAndADeadOneStopsAfterItsPoint) {
  Runner limbo;
  limbo.add_unit(straight_point(10), 0, 11).lifecycle.in_limbo = true;
  ASSERT_TRUE(limbo.run(8));
  EXPECT_EQ(limbo.unit().position.ry, 5);
  EXPECT_FALSE(limbo.unit().lifecycle.cell_marked);
  EXPECT_FALSE(limbo.world.substrate.occupancy.contains_entity(5, 5, kUnit));

  Runner dead;
  dead.add_unit(straight_point(0), 0, 1).lifecycle.object_alive = false;
  const auto report = dead.run(100);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->points, 1u);
  EXPECT_EQ(dead.progress().cursor, 1u);
}

// Covers two ways of having nothing to run: a unit without a locomotor, and an id that is not in
// the store. Both are a normal empty result, not an error.
TEST(TrackPoints, NoTrackStateGivesTheEmptyReport) {
  Runner r;
  r.world.substrate.store.insert_with_hot(object_at(kUnit, EntityCategory::Unit, 300, 300, 0), HotRow{});
  EXPECT_EQ(r.run(100), StepResult<tp::TrackRunReport>(tp::TrackRunReport{}));
  Runner none;
  EXPECT_EQ(none.run(100), StepResult<tp::TrackRunReport>(tp::TrackRunReport{}));
}

// Ending 3 leptons from the head gives 5 back, while ending 13 away, more than this track's usual
// step of 11, costs 1 extra. Either way the unit is set exactly on the head and the track is
// cleared.
TEST(TrackPoints, TheTerminalRefundFollowsTheDistanceToTheHead) {
  struct Case {
    std::int32_t distance;
    std::int32_t residual;
  };
  // A budget of 8 pays the end point with 1 left, then the refund.
  for (const Case c : {Case{3, 1 + 5}, Case{13, 1 - 1}}) {
    Runner r;
    // Row 0 has points 0 to 22, so cursor 23 is its end and the first point paid for is the
    // terminal one.
    r.add_unit({kHead.x, kHead.y + c.distance, 0}, 0, 23);
    r.services.idle = false;
    const auto report = r.run(8);
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, (tp::TrackRunReport{1, false, 0})) << c.distance;
    EXPECT_EQ(r.progress().residual, c.residual) << c.distance;
    EXPECT_EQ(r.progress().turn_index, TrackProgress::kNone);
    EXPECT_EQ(r.progress().cursor, 0u);
    EXPECT_EQ(r.where(), (DriveCoord{kHead.x, kHead.y, 0}));
    // The outer optional holds a value and the inner one is empty: the track state is still there
    // but has no head. A bare nullopt would compare against an empty outer optional instead.
    EXPECT_EQ(r.unit().locomotor->track_head(false),
              std::optional<std::optional<DriveCoord>>(std::in_place, std::nullopt));
  }
}

TEST(TrackPoints, ReachingTheDestinationOnAMoveIdlesAndStops) {
  Runner r;
  r.add_unit(straight_point(21), 0, 22).mission.current = 2;
  r.world.substrate.store.get_mut(kUnit)->navigation.nav_com =
      sim::components::NavTargetRef{sim::components::NavCell{5, 5}};
  r.services.reached = true;
  r.services.arrival = std::uint8_t{0x12};
  // Pays for point 22 and then the end, hence two points in the report. Both are in the head's own
  // cell, so the log has no discovery in it.
  const auto report = r.run(15);
  ASSERT_TRUE(report);
  // The arrival's answer is handed through unchanged as the last field of the report.
  EXPECT_EQ(*report, (tp::TrackRunReport{2, true, 0x12}));
  EXPECT_FALSE(r.unit().navigation.nav_com);
  EXPECT_EQ(r.unit().locomotor->track_destination(false),
            std::optional<std::optional<DriveCoord>>(std::in_place, std::nullopt));
  EXPECT_EQ(r.services.log, (std::vector<std::string>{"arrival 4 1", "idle 4"}));
}

TEST(TrackPoints, TheEndsArrivalDecidesTheStop) {
  // Taken off the track by the arrival: stop.
  Runner off;
  off.add_unit(straight_point(22), 0, 23);
  // The lambda fetches the unit from the world it is given, so it changes the stored entity that
  // the run looks at next.
  off.services.arrival_effect = [](Simulation& w) { w.substrate.store.get_mut(kUnit)->lifecycle.in_limbo = true; };
  const auto stopped = off.run(8);
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(stopped->stop);
  // An arrival error ends the run; the unit stays on the head.
  Runner failing;
  failing.add_unit(straight_point(22), 0, 23);
  failing.services.arrival = std::unexpected(FrameAdvanceError{"arrival broke"});
  const auto failed = failing.run(8);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().cause, "arrival broke");
  // The move onto the head comes before the arrival call and is not rolled back when that call
  // fails.
  EXPECT_EQ(failing.where(), (DriveCoord{kHead.x, kHead.y, 0}));
}

// Takes the log by value and filters the copy, so the runner's own log keeps its discoveries. The
// chain tests use it because crossing cells on a curve adds lines that have no bearing on the
// chain decision.
std::vector<std::string> without_discovery(std::vector<std::string> log) {
  std::erase_if(log, [](const std::string& line) { return line.starts_with("discover"); });
  return log;
}

// Row 1 drives raw track 3 (a curve ending north-east); an eastward next
// step turns after it, into raw track 6 of row 10.
struct ChainRunner : Runner {
  ChainRunner(std::uint8_t verdict, bool passive) {
    rules.objects[0].movement.passive = passive;
    services.verdict = verdict;
    const dt::TrackPoint& p = dt::raw_track_points(3)[36];
    add_unit({kHead.x + p.x, kHead.y + p.y, 0}, 1, 37);
    auto& path = world.substrate.store.get_mut(kUnit)->navigation.path_replay;
    path.directions = {2, 2, 255};
  }
};

TEST(TrackPointsChain, AtTheChainPointAPassiveUnitChainsIntoTheNextCurve) {
  ChainRunner r(0, true);
  // Exactly one point: 14 minus 7 leaves 7, and seven is not enough for another.
  const auto report = r.run(14);
  ASSERT_TRUE(report);
  EXPECT_EQ(*report, (tp::TrackRunReport{1, false, 0}));
  EXPECT_EQ(r.progress().turn_index, 10u);
  EXPECT_EQ(r.progress().cursor, static_cast<std::uint32_t>(dt::kTrackSpans[6].chain_entry));
  // The head moves one cell east, from x 1408 to 1664, which is the centre of cell (6, 5). One
  // step of the path is used up, and the new head's cell receives the track bit.
  EXPECT_EQ(r.unit().locomotor->track_head(false), std::optional(std::optional(DriveCoord{1664, 1408, 0})));
  EXPECT_EQ(r.unit().navigation.path_replay.cursor, 1);
  // Entry is asked for before the arrival is processed, so a refusal leaves the path and the track
  // as they were.
  EXPECT_EQ(without_discovery(r.services.log), (std::vector<std::string>{"enter 6,5 facing 64", "arrival 4 1"}));
  EXPECT_EQ(r.world.substrate.raw_occupation.cells().get(6, 5)->ground, kTrackBit);
}

// Chaining needs both verdict 0 and a passive unit; the first case has the verdict without the
// flag. Verdicts 1, 3 and 6 each trigger their own request for the blocked cell, 5 triggers none,
// and in each case the unit stays on row 1 and moves on to cursor 38.
TEST(TrackPointsChain, OtherVerdictsGoOnAlongTheCurrentTrack) {
  struct Case {
    std::uint8_t verdict;
    bool passive;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {0, false, {"enter 6,5 facing 64"}},
      {1, true, {"enter 6,5 facing 64", "uncloak 6,5"}},
      {3, true, {"enter 6,5 facing 64", "gate 6,5"}},
      {6, true, {"enter 6,5 facing 64", "scatter 6,5"}},
      {5, true, {"enter 6,5 facing 64"}},
  };
  for (const Case& c : cases) {
    ChainRunner r(c.verdict, c.passive);
    const auto report = r.run(14);
    ASSERT_TRUE(report) << int{c.verdict};
    EXPECT_EQ(r.progress().turn_index, 1u) << int{c.verdict};
    EXPECT_EQ(r.progress().cursor, 38u) << int{c.verdict};
    EXPECT_EQ(without_discovery(r.services.log), c.log) << int{c.verdict};
  }
}

TEST(TrackPointsChain, ErrorsAndALostTrackEndTheRun) {
  ChainRunner failing(0, true);
  failing.services.verdict = std::unexpected(FrameAdvanceError{"entry broke"});
  const auto failed = failing.run(14);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().cause, "entry broke");

  // Taken off its track by the chain's arrival: the run ends without a stop.
  ChainRunner off(0, true);
  off.services.arrival = std::uint8_t{4};
  off.services.arrival_effect = [](Simulation& w) { w.substrate.store.get_mut(kUnit)->lifecycle.in_limbo = true; };
  // The budget would pay for 14 points, so the single point reported shows that losing the track
  // cut the run short. The arrival's 4 still reaches the report.
  const auto report = off.run(100);
  ASSERT_TRUE(report);
  EXPECT_EQ(*report, (tp::TrackRunReport{1, false, 4}));
}

TEST(TrackPoints, TheJumpPointOfACurveDropsTheRawMarkThere) {
  const dt::TrackPoint& p = dt::raw_track_points(3)[20];
  struct Case {
    std::int32_t budget;
    bool marked;
  };
  // The unit stands on point 20. A budget of 8 pays for point 21 only and the mark survives; 15
  // also pays for point 22, the jump point, and the mark goes.
  for (const Case c : {Case{8, true}, Case{15, false}}) {
    Runner r;
    r.add_unit({kHead.x + p.x, kHead.y + p.y, 0}, 1, 21);
    const dt::TrackPoint& jump = dt::raw_track_points(3)[22];
    const DriveCoord at{kHead.x + jump.x, kHead.y + jump.y, 0};
    // The track bit is the only thing in this cell's entry, so the test can read a missing entry
    // as the mark having been dropped.
    r.world.substrate.raw_occupation.cells()
        .get_or_insert_with(at.x / 256, at.y / 256, [] { return sim::occupancy::RawCellOccupation{}; })
        .ground = kTrackBit;
    ASSERT_TRUE(r.run(c.budget));
    EXPECT_EQ(r.world.substrate.raw_occupation.cells().get(at.x / 256, at.y / 256) != nullptr, c.marked) << c.budget;
  }
}

// The three hints move the unit into the same occupied cell and discover it; only the drive point
// goes on to crush and tilt.
TEST(TrackPlace, OnlyADrivePointIntoAMapCellCrushesOnEntry) {
  struct Case {
    std::uint8_t hint;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {tp::kDrivePoint, {"discover 5,5", "crush flag 4", "tilt 4"}},
      {tp::kShipPoint, {"discover 5,5"}},
      {tp::kNoTrackPoint, {"discover 5,5"}},
  };
  for (const Case& c : cases) {
    Runner r;
    r.rules.objects[0].movement.movement_zone = rules::locomotor_type::MovementZone::CrusherAll;
    r.add_unit({kHead.x, kHead.y + 256, 0}, 0, 0);
    r.world.substrate.store.get_mut(kUnit)->locomotor->store_drive_straight(true);
    // Placed at (1400, 1400), inside cell (5, 5), and added to the occupancy below so that the
    // entering unit finds a vehicle there. The wall and crusher answers stay false, so neither can
    // account for the tilt.
    r.world.substrate.store.insert_with_hot(object_at(9, EntityCategory::Unit, 1400, 1400, 0, 2), HotRow{});
    r.world.substrate.occupancy.add(5, 5, 9, MovementLayer::Ground, std::nullopt, false);
    // The 5, 6 is the cell being left; the new cell follows from the coordinate, where y 1428
    // falls in row 5.
    tp::track_place(r.world, r.services, kUnit, {kHead.x, kHead.y + 20, 0}, 5, 6, false, c.hint, r.inputs);
    EXPECT_EQ(r.services.log, c.log) << int{c.hint};
  }
}

TEST(TrackPlace, WithoutAVehicleAWallTiltsOnlyACrusherGoingStraight) {
  struct Case {
    bool wall;
    bool crusher;
    bool straight;
    bool tilts;
  };
  // The first case meets all three conditions and each of the others drops exactly one: crusher,
  // wall, then straight. The tilt therefore needs all of them together.
  for (const Case c : {Case{true, true, true, true}, Case{true, false, true, false}, Case{false, true, true, false},
                       Case{true, true, false, false}}) {
    Runner r;
    r.add_unit({kHead.x, kHead.y + 256, 0}, 0, 0);
    r.world.substrate.store.get_mut(kUnit)->locomotor->store_drive_straight(c.straight);
    r.services.wall = c.wall;
    r.services.crusher = c.crusher;
    tp::track_place(r.world, r.services, kUnit, {kHead.x, kHead.y + 20, 0}, 5, 6, false, tp::kDrivePoint, r.inputs);
    EXPECT_EQ(std::ranges::count(r.services.log, std::string("tilt 4")), c.tilts ? 1 : 0)
        << c.wall << c.crusher << c.straight;
  }
}

TEST(TrackPlace, ATrackPointIntoANewCellRunsTheTrainSmash) {
  Runner r;
  r.rules.objects[0].movement.is_train = true;
  add_c4_warhead(r.rules, "Charge");
  r.add_unit({kHead.x, kHead.y + 256, 0}, 0, 0);
  r.services.listed = {{30, true}};
  // This call also enters a new cell, from (5, 6) to (5, 5), but without a track point hint, so it
  // does no damage.
  tp::track_place(r.world, r.services, kUnit, {kHead.x, kHead.y + 20, 0}, 5, 6, false, tp::kNoTrackPoint, r.inputs);
  EXPECT_TRUE(r.services.damage.empty());
  // Starts from the cell the first call reached and goes to y 1152, in row 4. The entry is
  // otherwise of the same kind, so the damage comes from the drive point hint, and it lands in the
  // cell being entered.
  tp::track_place(r.world, r.services, kUnit, {kHead.x, kHead.y - 256, 0}, 5, 5, false, tp::kDrivePoint, r.inputs);
  EXPECT_EQ(r.services.damage, (std::vector<std::string>{"aoe 30 10000 at 5,4", "hit 4 20 10"}));
}

}  // namespace
