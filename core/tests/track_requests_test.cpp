/*
 * Checks what a unit without a running track does with its turn: ask for a path, arm the first
 * step, or give up. A World fixture holds one unit and scripted services that write each call to a
 * log, so most tests compare both the returned value and the exact list of side effects. A turn
 * enters through track_process_movement, goes on to arming or to continue_track_path_request after
 * a search, and from there to the cell ahead and the allies in it. The closing tests cover the
 * helpers for chasing, turning, waypoints and reading the track state.
 */
#include "sim/world_movers/track_requests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rules/mission_data.h"
#include "sim/occupancy/cell_reference.h"
#include "track_world_support.h"

namespace {

using namespace track_world;
namespace tr = sim::world::track_requests;
using rules::mission_data::MissionType;
using sim::components::NavTargetRef;
using sim::locomotion::track_process::TrackProgress;

// Direction 2 leads from the unit's cell (5, 5) to (6, 5), the cell ahead in the tests below.
constexpr std::uint8_t kEast = 2;

std::int32_t number(MissionType mission) { return static_cast<std::int32_t>(mission); }

// The unit starts in cell (5, 5), faces east and is bound for cell (9, 5), so the path is straight
// and the goal is four cells off.
struct Requests : World {
  Requests() {
    face(kEast);
    unit().navigation.nav_com = NavTargetRef{NavTargetRef::Cell{9, 5}};
  }
  util::Result<bool> process(bool entry = true) {
    return tr::track_process_movement(world, context(entry), services, null);
  }
  // Enters right after a path search, with found as its result, so the retry rules can be tested
  // without running a search.
  util::Result<std::uint8_t> continue_request(bool found) {
    return tr::continue_track_path_request(world, inputs, kUnit, found, services, null);
  }
};

TEST(TrackRequests, AnEmptyPathAtRestIdlesOnlyAMoveMission) {
  for (const auto mission : {MissionType::Move, MissionType::Guard}) {
    Requests f;
    // Without a destination there is nothing to path to. Placing the unit at the x and y of its
    // head then makes it count as at rest.
    f.unit().locomotor->store_track_destination(false, std::nullopt);
    f.unit().locomotor->store_track_head(false, DriveCoord{1, 2, 3});
    f.unit().position.put_world_xy({1, 2});
    f.unit().mission.current = number(mission);
    auto moved = f.process();
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, mission == MissionType::Move);
    EXPECT_EQ(f.services.log, mission == MissionType::Move ? Log{"idle"} : Log{});
    // The head is dropped for both missions, although only Move reports an action and goes idle.
    EXPECT_FALSE(f.unit().locomotor->track_head(false).value());
  }
}

TEST(TrackRequests, AParalysedUnitOrOneWithMissilesOutDoesNotArm) {
  for (const bool paralysed : {true, false}) {
    Requests f;
    // A step is ready in the path, so nothing but the paralysis or the launched missiles can hold
    // the unit back.
    f.path({kEast});
    f.frame(50);
    if (paralysed) {
      // The timer starts at the current frame 50 and runs for 3 frames, so it is still active in
      // this turn.
      f.unit().parasite.paralysis = sim::timer::CdTimer::started(50, 3);
    } else {
      f.services.launched = true;
    }
    auto moved = f.process();
    ASSERT_TRUE(moved);
    EXPECT_FALSE(*moved);
    EXPECT_TRUE(f.services.log.empty()) << paralysed;
  }
}

TEST(TrackRequests, TheRequestKindFollowsTheContextFlags) {
  struct Case {
    bool entry;
    bool second_stage;
    std::string line;
  };
  const std::vector<Case> cases{
      {true, false, "defer 0/0"}, {false, false, "defer 2/0"}, {true, true, "defer 3/1"}, {false, true, "defer 3/0"}};
  for (const Case& c : cases) {
    Requests f;
    // The batch accepts the deferred request, so arming ends with false and no search is logged
    // after the defer line.
    f.services.batch_takes = true;
    auto context = f.context(c.entry);
    context.second_stage = c.second_stage;
    auto armed = tr::track_no_queue_arm(f.world, context, f.services, f.null);
    ASSERT_TRUE(armed);
    EXPECT_FALSE(*armed);
    EXPECT_EQ(f.services.log, (Log{c.line}));
  }
  Requests f;
  f.unit().locomotor->store_track_destination(false, std::nullopt);
  // A missing destination is reported as an error and not as false, which keeps it apart from a
  // turn that simply did not arm.
  EXPECT_EQ(tr::track_no_queue_arm(f.world, f.context(), f.services, f.null).error().message(),
            "no-queue arm without destination");
}

TEST(TrackRequests, AFoundPathIsArmedInTheSameTurnAndARefusedStepGetsTenRetries) {
  Requests f;
  f.frame(20);
  // The request is offered to the batch first and then searched on the spot, which is why the log
  // holds a defer line followed by a find line.
  f.services.path_found = true;
  f.services.found_path = {kEast, kEast, kEast};
  auto armed = f.process();
  ASSERT_TRUE(armed) << armed.error().message();
  EXPECT_TRUE(*armed);
  EXPECT_EQ(f.services.log.front(), "defer 0/0");
  EXPECT_EQ(f.services.log[1], "find 0/0");
  // The cell ahead lies outside the (absent) playfield: refused, not asked.
  EXPECT_EQ(f.unit().navigation.path_runtime.retries_left, 10u);
  EXPECT_EQ(f.unit().navigation.path_runtime.movement_timer,
            sim::timer::CdTimer::started(20, f.rules.general.path_delay_ticks()));
  // The row combines eight directions from and to: 2 * 8 + 2 = 18 for east to east. It stays
  // selected even though the step was refused.
  EXPECT_EQ(f.unit().locomotor->track_progress(false)->turn_index, kEast * 9u);

  // While movement_timer runs nothing is searched again.
  f.services.log.clear();
  // With the path empty a new search would be due, so the empty log shows that the timer alone
  // holds it back.
  f.path({});
  ASSERT_FALSE(*f.process());
  EXPECT_TRUE(f.services.log.empty());
}

TEST(TrackRequests, EachFailedSearchSpendsARetryAndTheLastOneStopsAndScolds) {
  struct Case {
    std::uint32_t retries;
    std::uint32_t left;
    Log log;
  };
  // Spending the last retry is still silent; only a failure that finds 0 left drops the
  // destination and scolds. Starting from 10, that is the eleventh failure. The count stays at 0
  // instead of wrapping around.
  const std::vector<Case> cases{
      {10, 9, {}},
      {1, 0, {}},
      {0, 0, {"null destination", "scold"}},
  };
  for (const Case& c : cases) {
    Requests f;
    f.unit().navigation.path_runtime.retries_left = c.retries;
    auto code = f.continue_request(false);
    ASSERT_TRUE(code) << code.error().message();
    EXPECT_EQ(*code, tr::kDoneThisTurn);
    EXPECT_EQ(f.unit().navigation.path_runtime.retries_left, c.left);
    EXPECT_EQ(f.services.log, c.log) << c.retries;
    // No track may stay selected after a failed search, whether or not retries are left.
    EXPECT_EQ(f.unit().locomotor->track_progress(false)->turn_index, TrackProgress::kNone);
  }
}

TEST(TrackRequests, WithinCloseEnoughAMoveStopsInsteadOfAskingTheCellAhead) {
  struct Case {
    MissionType mission;
    bool asks_ahead;
  };
  const std::vector<Case> cases{{MissionType::Move, false},
                                {MissionType::AreaGuard, false},
                                {MissionType::Guard, true},
                                {MissionType::Enter, true}};
  for (const Case& c : cases) {
    Requests f;
    // The goal is the centre of the next cell, 256 leptons from the unit, which is within close
    // enough here.
    f.unit().locomotor->store_track_destination(false, DriveCoord{6 * 256 + 128, 5 * 256 + 128, 0});
    f.unit().mission.current = number(c.mission);
    // The cell ahead lies outside the (absent) playfield, so asking it
    // spends a retry.
    f.unit().navigation.path_runtime.retries_left = 5;
    auto code = f.continue_request(false);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, tr::kDoneThisTurn);
    // A count that stays at 5 shows that the unit stopped before the cell ahead was considered.
    // For Guard and Enter the refusal brings it down to 4.
    EXPECT_EQ(f.unit().navigation.path_runtime.retries_left, c.asks_ahead ? 4u : 5u) << number(c.mission);
    EXPECT_EQ(f.services.log, c.asks_ahead ? Log{} : Log{"null destination"}) << number(c.mission);
  }
}

TEST(TrackRequests, AGoalInAnotherZoneGetsANullDestination) {
  Requests f;
  // The search failed as well, but a goal in an unreachable zone ends the order at once instead of
  // using up retries.
  f.services.zones_ok = false;
  auto code = f.continue_request(false);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, tr::kDoneThisTurn);
  EXPECT_EQ(f.services.log, (Log{"null destination"}));
  f.world.substrate.store.remove(kUnit);
  // A unit that has left the store gives its own code and not an error, so callers must handle it
  // apart from kDoneThisTurn.
  EXPECT_EQ(*f.continue_request(false), tr::kActorGone);
}

// Bounds that take in every cell of the small map.
::map::playfield::PlayfieldBounds everything() { return {0, -1000, -1000, 5000, 5000}; }

TEST(TrackRequests, TheCellAheadOpensGatesAndHandsOccupiedCellsToTheAllyAnswer) {
  struct Case {
    bool in_playfield;
    std::uint8_t answer;
    Log log;
  };
  const std::vector<Case> cases{
      {false, 3, {}},
      {true, 3, {"ahead 6 5 2", "gate 6 5"}},
      {true, 0, {"ahead 6 5 2"}},
      // A friendly tank stands in the cell: it is asked to scatter.
      {true, 6, {"ahead 6 5 2", "scatter 6 5"}},
  };
  for (const Case& c : cases) {
    Requests f;
    // Without bounds the cell lies outside the playfield and the services are not even asked, so
    // the scripted answer of 3 has no effect in the first case.
    if (c.in_playfield) f.world.playfield_bounds = everything();
    ASSERT_EQ(
        sim::occupancy::cell_is_in_playfield_height_aware(6, 5, f.world.playfield_bounds, &*f.world.resolved_terrain),
        c.in_playfield);
    live_object::add(f.world, 8, EntityCategory::Unit);
    // Occupancy is kept apart from the entity store, so the unit has to be entered in the cell as
    // well to be found there.
    f.world.substrate.occupancy.add(6, 5, 8, sim::movement::locomotor::MovementLayer::Ground, std::nullopt, false);
    f.services.ahead_answer = c.answer;
    auto answered = tr::answer_track_ahead_cell(f.world, f.inputs, kUnit, {6, 5}, kEast, f.services, f.null);
    ASSERT_TRUE(answered) << answered.error().message();
    // False in each case, since opening a gate or asking for a scatter does not end the order. The
    // log tells the cases apart.
    EXPECT_FALSE(*answered);
    EXPECT_EQ(f.services.log, c.log) << int(c.answer);
  }
}

TEST(TrackRequests, TheAllyAnswerScattersFriendsOrStopsCloseToTheGoal) {
  struct Case {
    bool enemy;
    bool train;
    bool close;
    std::int32_t height;
    bool stopped;
    Log log;
  };
  // Only a friend that is not a train is asked to scatter. Being close to the goal comes first:
  // the unit then stops and the friend is left alone.
  const std::vector<Case> cases{
      {false, false, false, 0, false, {"scatter 6 5"}},
      {true, false, false, 0, false, {}},
      {false, true, false, 0, false, {}},
      {false, false, true, 0, true, {"null destination"}},
      // High above the cell the bridge layer is searched, where nobody is.
      {false, false, false, 300, false, {}},
  };
  for (const Case& c : cases) {
    Requests f;
    rules::object_type::ObjectType train;
    train.movement.is_train = true;
    f.rules.objects.push_back(std::move(train));
    // Types are looked up by name, so the train needs a handle under the name that type_ref will
    // hold.
    f.rules.type_handles.insert_or_assign("TRAIN", f.rules.issue<rules::ruleset::TypeHandle>(1));
    GameEntity& other =
        live_object::add(f.world, 8, EntityCategory::Unit, c.enemy ? f.world.interner.intern("ENEMY") : f.unit().owner);
    other.type_ref = f.world.interner.intern(c.train ? "TRAIN" : "TANK");
    f.world.substrate.occupancy.add(6, 5, 8, sim::movement::locomotor::MovementLayer::Ground, std::nullopt, false);
    if (c.close) f.unit().locomotor->store_track_destination(false, DriveCoord{6 * 256 + 128, 5 * 256 + 128, 0});
    // The occupant is entered in the ground layer, so raising the unit to 300 makes the search
    // look past it.
    f.unit().position.exact_z_leptons = c.height;
    auto answered = tr::answer_track_ally_cell(f.world, f.inputs, kUnit, {6, 5}, f.services, f.null);
    ASSERT_TRUE(answered) << answered.error().message();
    EXPECT_EQ(*answered, c.stopped);
    EXPECT_EQ(f.services.log, c.log) << c.enemy << c.train << c.close << c.height;
  }
  Requests f;
  f.world.resolved_terrain.reset();
  EXPECT_EQ(tr::answer_track_ally_cell(f.world, f.inputs, kUnit, {6, 5}, f.services, f.null).error().message(),
            "Drive/Ship ally arm requires map cells");
}

TEST(TrackRequests, ChasingAMovingUnitCutsThePathByTheDistanceInCells) {
  struct Case {
    std::int32_t cells;
    bool trimmed;
  };
  // The limit is the distance and not the path length: 24 cells from cursor 2 would be index 26,
  // still within the 40 steps, yet nothing is cut.
  const std::vector<Case> cases{{0, true}, {5, true}, {23, true}, {24, false}, {40, false}};
  for (const Case& c : cases) {
    Requests f;
    f.path(std::vector<std::uint8_t>(40, kEast));
    f.unit().navigation.path_replay.cursor = 2;
    live_object::add(f.world, 9, EntityCategory::Unit);
    f.unit().navigation.nav_com = NavTargetRef{NavTargetRef::Object{9}};
    const DriveCoord chased{(5 + c.cells) * 256 + 128, 5 * 256 + 128, 0};
    // This form only answers and leaves the path alone, so it is asked before the call that writes
    // the cut.
    EXPECT_EQ(tr::trim_path_for_object_navcom_needed(f.world.substrate.store, kUnit, chased), c.trimmed) << c.cells;
    EXPECT_EQ(tr::trim_path_for_object_navcom(f.world.substrate, kUnit, chased), c.trimmed) << c.cells;
    const auto& directions = f.unit().navigation.path_replay.directions;
    for (std::size_t i = 0; i < directions.size(); ++i) {
      // The end marker 255 goes to the cursor plus the distance: 5 cells from cursor 2 cut index
      // 7, and a target in the unit's own cell cuts at the cursor itself.
      const bool cut = c.trimmed && i == static_cast<std::size_t>(2 + c.cells);
      EXPECT_EQ(directions[i], cut ? 255 : kEast) << c.cells << " " << i;
    }
  }
  // Only a live Unit or Infantry NavCom is chased.
  Requests f;
  f.path({kEast});
  live_object::add(f.world, 9, EntityCategory::Structure);
  const DriveCoord near{6 * 256, 5 * 256, 0};
  f.unit().navigation.nav_com = NavTargetRef{NavTargetRef::Object{9}};
  EXPECT_FALSE(tr::trim_path_for_object_navcom_needed(f.world.substrate.store, kUnit, near));
  // No entity has the id 10, so a target that is gone counts as not chased and the path is left as
  // it is.
  f.unit().navigation.nav_com = NavTargetRef{NavTargetRef::Object{10}};
  EXPECT_FALSE(tr::trim_path_for_object_navcom(f.world.substrate, kUnit, near));
}

TEST(TrackRequests, TurningInterpolatesARunningTurn) {
  using sim::movement::facing_class::FacingClass;
  struct Case {
    FacingClass before;
    std::int32_t frame;
    std::uint16_t to;
    FacingClass after;
  };
  // The fields are start frame, target, starting facing, duration and rate. Duration is the angle
  // divided by the rate: 16384 / 1024 = 16 frames from rest, and 32768 - 8192 = 24576 gives 24
  // frames for the turn begun half way.
  const std::vector<Case> cases{
      // Rate 0 turns at once and keeps the timer.
      {{std::nullopt, 100, 0, 0, 0}, 5, 300, {std::nullopt, 300, 100, 0, 0}},
      // From rest.
      {{std::nullopt, 0, 0, 0, 1024}, 4, 16384, {4u, 16384, 0, 16, 1024}},
      // Half way through a turn from 0 to 16384 the new turn starts at 8192.
      {{0u, 16384, 0, 16, 1024}, 8, 32768, {8u, 32768, 8192, 24, 1024}},
      // A finished turn starts from its end.
      {{0u, 16384, 0, 16, 1024}, 30, 0, {30u, 0, 16384, 16, 1024}},
      // The same target changes nothing.
      {{0u, 16384, 0, 16, 1024}, 8, 16384, {0u, 16384, 0, 16, 1024}},
  };
  for (const Case& c : cases) {
    Requests f;
    f.unit().body_facing = c.before;
    tr::track_do_turn(c.frame, f.world.substrate, kUnit, c.to);
    EXPECT_EQ(f.unit().body_facing, c.after) << c.frame << " " << c.to;
  }
}

TEST(TrackRequests, StopOrNextWaypointTakesAQueuedWaypointThroughIdle) {
  for (const bool queued : {true, false}) {
    Requests f;
    f.unit().locomotor->store_track_head(false, DriveCoord{1, 2, 3});
    if (queued) sim::movement::navcom::push_nav_queue_front(f.unit(), NavTargetRef{NavTargetRef::Cell{2, 2}});
    auto acted = tr::stop_or_take_next_waypoint(f.world, f.inputs, kUnit, f.services, f.null);
    ASSERT_TRUE(acted);
    EXPECT_EQ(*acted, queued);
    EXPECT_EQ(f.services.log, queued ? Log{"idle"} : Log{"null destination"});
    // The queued waypoint is left to the idle call, with the old target cleared beforehand.
    // Without one, the service only logs the null destination, so the target set by the fixture is
    // still there.
    EXPECT_EQ(f.unit().navigation.nav_com.has_value(), !queued) << queued;
    EXPECT_FALSE(f.unit().locomotor->track_head(false).value());
  }
}

TEST(TrackRequests, TheTrackStateReadsTheSelectedFlavour) {
  Requests f;
  f.unit().locomotor->store_track_progress(false, TrackProgress{3, 4, false, 5});
  const auto state = tr::track_state(f.world.substrate, kUnit, false);
  ASSERT_TRUE(state);
  // The values are the stored progress, the goal in cell (9, 5) and the centre of the unit's own
  // cell (5, 5).
  EXPECT_EQ(*state, (tr::TrackState{TrackProgress{3, 4, false, 5}, DriveCoord{9 * 256 + 128, 5 * 256 + 128, 0},
                                    DriveCoord{5 * 256 + 128, 5 * 256 + 128, 0}}));
  // Asking for the other flavour gives an empty result, as does an unknown id; neither falls back
  // to the state that exists.
  EXPECT_FALSE(tr::track_state(f.world.substrate, kUnit, true));
  EXPECT_FALSE(tr::track_state(f.world.substrate, 99, false));
}

}  // namespace
