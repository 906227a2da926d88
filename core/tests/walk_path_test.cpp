/*
 * Pins down how a walk ends, by a plain stop, a failed path or an arrival, and what crossing to a
 * new coordinate changes. A failed path runs in stages, from the receiver through the work after
 * it to the stop; a stage that queues follow-ups on the host hands the rest over as a tail instead
 * of running on. Tests set up a walker, call one function and read its state back from the store.
 * Several compare the host's whole call list, because the order of calls is part of what is
 * checked.
 */
#include "sim/locomotion/walk_path.h"

#include <gtest/gtest.h>

#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "sim/locomotion/walk_host.h"
#include "walk_fake_host.h"
#include "walk_test_support.h"

namespace {

using namespace sim::locomotion::walk_path;
using namespace walk_fake;
using sim::locomotion::walk_host::finish_walk_navigation;
using sim::locomotion::walk_host::run_walk_boundary;

// With a head still held, a stop drops the destination and nothing else, for both kinds alike. The
// second round starts without a head, and there the two kinds part ways.
TEST(WalkPath, StopKeepsTheMovingFlagsWhileAHeadIsHeld) {
  WalkBench bench;
  const auto mech = insert(bench.store, walker(1, LocomotorKind::Mech, {128, 128, 0}));
  const auto foot = insert(bench.store, walker(2, LocomotorKind::Walk, {128, 128, 0}));
  for (const auto id : {mech, foot}) {
    auto& walk = walk_of(bench.store, id);
    walk = {DriveCoord{200, 200, 0}, DriveCoord{900, 900, 0}, true, true};
    ASSERT_TRUE(walk_stop_moving(bench.world, id).has_value());
    EXPECT_EQ(walk_of(bench.store, id), (WalkRuntime{DriveCoord{200, 200, 0}, std::nullopt, true, true}));
  }
  EXPECT_FALSE(bench.host.called("deploy_stop"));

  for (const auto id : {mech, foot}) {
    walk_of(bench.store, id) = {std::nullopt, DriveCoord{900, 900, 0}, true, true};
    ASSERT_TRUE(walk_stop_moving(bench.world, id).has_value());
  }
  // A mech keeps its last flag, while a walker falls back to the default state. Only the walker
  // asks for the pending-deploy stop, so the log holds one entry for the two stops.
  EXPECT_EQ(walk_of(bench.store, mech), (WalkRuntime{std::nullopt, std::nullopt, false, true}));
  EXPECT_EQ(walk_of(bench.store, foot), (WalkRuntime{}));
  EXPECT_EQ(bench.host.calls, (std::vector<std::string>{"deploy_stop"}));

  auto bare = walker(3, LocomotorKind::Walk, {128, 128, 0});
  bare.locomotor.reset();
  const auto no_locomotor = insert(bench.store, std::move(bare));
  EXPECT_EQ(walk_stop_moving(bench.world, 99).error().message(), "Walk Stop receiver retired");
  EXPECT_EQ(walk_stop_moving(bench.world, no_locomotor).error().message(), "Walk Stop requires a locomotor");
}

// The deploy actions outrank prone: a prone walker in kDoDeployedIdle still gets kDoDeployed. The
// last row shows that the action is played before the missing runtime state is noticed, so an
// error does not mean that nothing was done.
TEST(WalkPath, StopDriverPlaysTheStandingActionAndChecksItsCell) {
  struct Case {
    std::int32_t doing;
    bool runtime;
    bool prone;
    std::int32_t action;
    std::string error;
  };
  for (const Case& c : {Case{3, true, true, kDoProne, ""}, Case{kDoDeployedIdle, true, true, kDoDeployed, ""},
                        Case{kDoDeploy, true, false, kDoDeployed, ""}, Case{31, true, false, kDoReady, ""},
                        Case{-1, false, false, kDoReady, "failed-path receiver requires Infantry runtime state"}}) {
    WalkBench bench;
    const auto grid =
        map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(2, 2, path_grid_support::open_cells(2, 2));
    bench.world.terrain = &grid;
    // This answer ends up as cell_entry_blocked; storing it is what needs the infantry runtime
    // state.
    bench.host.can_enter = 3;
    auto w = walker(1, LocomotorKind::Walk, {128, 128, 0});
    w.mission_leaf = sim::mission::leaf::InfantryMissionLeaf{.doing = c.doing};
    if (c.runtime) {
      w.infantry.emplace();
      w.infantry->is_prone = c.prone;
    }
    const auto id = insert(bench.store, std::move(w));
    const auto result = infantry_stop_driver(bench.world, id);
    EXPECT_EQ(bench.host.action_seen, c.action) << c.doing;
    if (c.error.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error().message();
      EXPECT_TRUE(bench.store.get(id)->infantry->cell_entry_blocked);
      EXPECT_TRUE(bench.host.called("locomotor_stop"));
    } else {
      EXPECT_EQ(result.error().message(), c.error);
    }
  }

  // A failed cell check is only logged; the stop goes on.
  WalkBench bench;
  const auto grid =
      map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(2, 2, path_grid_support::open_cells(2, 2));
  bench.world.terrain = &grid;
  bench.host.can_enter = std::unexpected(util::Error("no cell"));
  auto w = walker(1, LocomotorKind::Walk, {128, 128, 0});
  w.mission_leaf = sim::mission::leaf::InfantryMissionLeaf{};
  const auto id = insert(bench.store, std::move(w));
  // This walker has no infantry runtime state and still passes, since a failed check leaves no
  // answer to store.
  EXPECT_TRUE(infantry_stop_driver(bench.world, id).has_value());
  EXPECT_TRUE(bench.host.called("locomotor_stop"));
  // Without map cells, and for other receivers.
  bench.world.terrain = nullptr;
  EXPECT_EQ(infantry_stop_driver(bench.world, id).error().message(), "failed-path receiver requires map cells");
  // Terrain stays null from here on, so the next messages also show that the type and the Doing
  // are checked before the map cells.
  bench.host.infantry_type = false;
  EXPECT_EQ(infantry_stop_driver(bench.world, id).error().message(), "failed-path receiver requires the Infantry type");
  bench.host.infantry_type = true;
  bench.store.get_mut(id)->mission_leaf = sim::mission::leaf::UnitMissionLeaf{};
  EXPECT_EQ(infantry_stop_driver(bench.world, id).error().message(), "failed-path receiver requires Infantry Doing");
  EXPECT_EQ(infantry_stop_driver(bench.world, 99).error().message(), "retired failed-path receiver");
}

TEST(WalkPath, FailedWalkStagesRunAtOnceOrBehindQueuedFollowUps) {
  WalkBench bench;
  const auto id = insert(bench.store, walker(1, LocomotorKind::Walk, {128, 128, 0}));
  walk_of(bench.store, id).destination = DriveCoord{300, 128, 0};
  // Reachable, and the receiver queues: the rest waits behind it.
  bench.host.queues = {"failed_receiver"};
  ASSERT_TRUE(finish_failed_walk_process(bench.world, id).has_value());
  // The receiver raised the host's count during the call, which is the sign to append the
  // remaining work and return.
  ASSERT_EQ(bench.host.tails.size(), 1u);
  EXPECT_EQ(bench.host.tails[0].second, FailedWalkStage::AfterReceiver);
  EXPECT_FALSE(bench.host.called("null_destination"));
  EXPECT_EQ(failed_walk_stage_name(FailedWalkStage::AfterReceiver), "AfterReceiver");
  EXPECT_EQ(failed_walk_stage_name(FailedWalkStage::Stop), "Stop");

  // The tail resumes: 172 leptons is close, so the destination is dropped.
  bench.host.calls.clear();
  // The count already stands at 2, one for the receiver and one for the tail, yet the stop runs at
  // once: only a rise during the stage itself makes it wait.
  ASSERT_TRUE(finish_failed_walk_tail(bench.world, id, FailedWalkStage::AfterReceiver).has_value());
  EXPECT_TRUE(bench.host.called("null_destination"));
  EXPECT_EQ(walk_of(bench.store, id).destination, std::nullopt) << "stopped at once";

  // Not reachable and nothing queued: straight to the stop.
  walk_of(bench.store, id).destination = DriveCoord{300, 128, 0};
  bench.host.zone_reachable = false;
  bench.host.queues.clear();
  ASSERT_TRUE(finish_failed_walk_process(bench.world, id).has_value());
  // Still the single tail from the first run, as nothing was queued this time.
  EXPECT_EQ(bench.host.tails.size(), 1u);
  EXPECT_EQ(walk_of(bench.store, id).destination, std::nullopt);
  EXPECT_EQ(finish_failed_walk_stop(bench.world, 99).error().message(), "retired failed Walk actor");
}

TEST(WalkPath, FarFailuresCountDownRetriesThenScold) {
  WalkBench bench;
  // The distance of 172 is under this limit, so the tether alone keeps the first two rounds on the
  // far branch.
  bench.world.close_enough = 173;
  auto w = walker(1, LocomotorKind::Walk, {128, 128, 0});
  // The first round uses up this retry without a scold; the second finds 0 left and scolds.
  w.navigation.path_runtime.retries_left = 1;
  w.seldom->tether.partner = 7;
  w.in_playfield.value = true;
  w.attack_target.target = sim::combat::attack_target::CellTarget{};
  const auto id = insert(bench.store, std::move(w));
  // 172 leptons away: close, but tethered, so far.
  walk_of(bench.store, id).destination = DriveCoord{300, 128, 0};
  ASSERT_TRUE(finish_failed_walk_after_receiver(bench.world, id).has_value());
  EXPECT_EQ(bench.store.get(id)->navigation.path_runtime.retries_left, 0u);
  EXPECT_FALSE(bench.host.called("scold"));
  EXPECT_EQ(walk_of(bench.store, id).destination, std::nullopt);

  walk_of(bench.store, id).destination = DriveCoord{300, 128, 0};
  bench.host.calls.clear();
  bench.host.can_reach = false;
  bench.host.queues = {"leave_target"};
  ASSERT_TRUE(finish_failed_walk_after_receiver(bench.world, id).has_value());
  // After the scold each goal is tested by itself, hence can_reach twice: an unreachable
  // navigation cell costs the destination, an unreachable target cell costs the target. No
  // deploy_stop follows, because leave_target queued a follow-up and the stop went into a tail.
  EXPECT_EQ(bench.host.calls, (std::vector<std::string>{"scold", "can_reach", "null_destination", "target_coordinate",
                                                        "can_reach", "leave_target"}));
  ASSERT_EQ(bench.host.tails.size(), 1u);
  EXPECT_EQ(bench.host.tails[0].second, FailedWalkStage::Stop);
  EXPECT_EQ(walk_of(bench.store, id).destination, (DriveCoord{300, 128, 0})) << "the stop waits for its follow-up";

  // Untethered and within CloseEnough: the close branch.
  bench.store.get_mut(id)->seldom->tether.partner.reset();
  bench.host.calls.clear();
  bench.host.queues.clear();
  ASSERT_TRUE(finish_failed_walk_after_receiver(bench.world, id).has_value());
  // No retry is left and can_reach is still false, but the close branch asks about neither. It
  // ends in the walker's stop without a head, which logs deploy_stop.
  EXPECT_EQ(bench.host.calls, (std::vector<std::string>{"null_destination", "deploy_stop"}));
}

// The walk's destination (260, 260) lies in cell (1, 1), as does a navigation point of (300, 300);
// x = 600 is in column 2. A height gap of 207 still counts as arrived, 208 does not.
TEST(WalkPath, ArrivalNeedsTheDestinationCellAndHeight) {
  struct Case {
    DriveCoord navigation;
    bool arrived;
  };
  for (const Case c : {Case{{300, 300, 0}, true}, Case{{300, 300, 208}, false}, Case{{300, 300, -207}, true},
                       Case{{600, 300, 0}, false}}) {
    WalkBench bench;
    const auto id = insert(bench.store, walker(1, LocomotorKind::Walk, {128, 128, 0}));
    // The walker stands in cell (0, 0) in each row, so the rows that arrive do not depend on its
    // own position.
    walk_of(bench.store, id) = {DriveCoord{280, 280, 0}, DriveCoord{260, 260, 0}, true, true};
    bench.host.navigation = c.navigation;
    ASSERT_TRUE(finish_walk_navigation(bench.world, id).has_value());
    EXPECT_EQ(bench.host.called("null_destination"), c.arrived) << c.navigation.x << " " << c.navigation.z;
    EXPECT_EQ(walk_of(bench.store, id).head.has_value(), !c.arrived);
  }
  // A mech compares its own cell, not its navigation coordinate's.
  WalkBench bench;
  const auto mech = insert(bench.store, walker(1, LocomotorKind::Mech, {300, 300, 0}));
  walk_of(bench.store, mech).destination = DriveCoord{260, 260, 0};
  // This point lies in cell (3, 3), away from the destination; the mech arrives because it stands
  // at (300, 300), in cell (1, 1).
  bench.host.navigation = DriveCoord{900, 900, 0};
  ASSERT_TRUE(finish_walk_navigation(bench.world, mech).has_value());
  EXPECT_TRUE(bench.host.called("null_destination"));
}

// Bridge answer 0 puts the walker on the bridge and its layer with it. The spot comes from the new
// coordinate: x = 456 is offset 200 in column 1, and with y = 200 that is spot 4.
TEST(WalkPath, BoundaryMovesMarksBridgeStandingAndSpot) {
  WalkBench bench;
  auto w = walker(1, LocomotorKind::Walk, {128, 128, 0});
  w.navigation.path_runtime.path_blocked = true;
  w.navigation.path_runtime.scold_latch = 1;
  const auto id = insert(bench.store, std::move(w));
  bench.host.bridge_answer = 0;
  run_walk_boundary(bench.world, id, {256 + 200, 200, 0});
  const auto* e = bench.store.get(id);
  EXPECT_TRUE(e->on_bridge.value);
  EXPECT_EQ(e->locomotor->layer, MovementLayer::Bridge);
  EXPECT_EQ(e->seldom->sub_cell, (sim::movement::infantry_action::InfantrySpot{true, 4}));
  EXPECT_FALSE(e->navigation.path_runtime.path_blocked);
  EXPECT_EQ(e->navigation.path_runtime.scold_latch, 0);
  EXPECT_TRUE(e->lifecycle.cell_marked);
  // The order matters: mark_remove is given no coordinate, so it has to run before the new
  // location is set.
  EXPECT_EQ(bench.host.calls,
            (std::vector<std::string>{"mark_remove", "set_location", "bridge_state", "mark_after", "place_down"}));
  EXPECT_EQ(bench.host.location_seen, (DriveCoord{256 + 200, 200, 0}));

  // Marked already: no second placement; answer 1 takes it off the bridge.
  bench.host.calls.clear();
  bench.host.bridge_answer = 1;
  run_walk_boundary(bench.world, id, {256 + 60, 200, 0});
  EXPECT_FALSE(bench.store.get(id)->on_bridge.value);
  // The fake's mark_remove leaves cell_marked set from the first crossing, which is why mark_after
  // and place_down are missing here.
  EXPECT_EQ(bench.host.calls, (std::vector<std::string>{"mark_remove", "set_location", "bridge_state"}));
  // An unknown id is ignored; the function returns nothing, so coming back is all there is to see.
  run_walk_boundary(bench.world, 99, {0, 0, 0});
}

}  // namespace
