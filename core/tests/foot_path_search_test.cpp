/*
 * Runs foot_find_path on small text maps and checks what it leaves behind: the mover's direction
 * queue, its movement timer, the calls made on the services and the orders given to a chain of
 * followers. A Fixture owns the rules, world, services and frame inputs; tests add walkers with a
 * start and a destination cell, adjust the state, then call find, which builds a fresh request
 * from the world as it stands. Outcomes such as Refused and Unreachable are ordinary results,
 * while broken preconditions come back as errors. The last test covers the separate tail that runs
 * after a failed search.
 */
#include "sim/world_movers/foot_path_search.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "path_search_world.h"
#include "sim/movement/path_batch.h"

namespace {

namespace fps = sim::world::foot_path_search;
namespace ps = sim::world::path_searches;
namespace path_batch = sim::movement::path_batch;
using path_search_world::add_walker;
using path_search_world::Cell;
using path_search_world::centre;
using path_search_world::Services;
using path_search_world::walker_rules;
using path_search_world::world_on;
using sim::components::DriveCoord;
using sim::components::FootPathQueue;
using sim::movement::foot_path::FindPathOutcome;
using sim::world::Simulation;

// Columns are x and rows are y. The # cells wall off (7, 7) to (9, 7), so a goal such as (8, 7) is
// open ground that no path from outside can reach.
const std::vector<std::string_view> kOpen = {
    "..........",  //
    "..........",  //
    "..........",  //
    "..........",  //
    "..........",  //
    "..........",  //
    "......####",  //
    "......#...",  //
};

struct Fixture {
  explicit Fixture(const std::vector<std::string_view>& rows = kOpen)
      : rules(walker_rules()), world(world_on(rows)), services(world), inputs{rules, {}, 0, {}} {}

  fps::FootPathRequest request(std::uint64_t id, bool keep = false) const {
    const auto* e = world.substrate.store.get(id);
    // Assumes a walker whose Walk runtime already holds a destination; both are dereferenced
    // unchecked.
    const auto* walk = e->locomotor->runtime_payload.get_if<sim::locomotion::runtime_payload::WalkRuntime>();
    fps::FootPathRequest r;
    r.mover = id;
    // The snapshot and the destination are copied here, so a request has to be built after the
    // world has been set up, not before.
    r.plan.snapshot = sim::movement::movement_tick::snapshot_mover(world.substrate.store, id, true)->bytes();
    r.destination = *walk->destination;
    r.walk_existing_first = keep;
    return r;
  }
  std::expected<FindPathOutcome, util::Error> find(std::uint64_t id, bool keep = false) {
    return fps::foot_find_path(world, inputs, request(id, keep), services);
  }
  // Returns the live queue in the store, so a test can plant an existing path through it.
  FootPathQueue& queue(std::uint64_t id) { return world.substrate.store.get_mut(id)->navigation.path_replay; }
  // The cell the mover's queued path ends on, from its present cell.
  Cell path_end(std::uint64_t id) {
    const auto& q = queue(id);
    const auto xy = sim::movement::ground_pose::position_world_xy(world.substrate.store.get(id)->position);
    const auto cells = FootPathQueue::walk_words(q.directions, static_cast<std::int16_t>(xy.x / 256),
                                                 static_cast<std::int16_t>(xy.y / 256));
    // A queue without steps gives (-1, -1), which matches no cell on the map.
    return cells.empty() ? Cell{-1, -1} : cells.back();
  }
  // Links one unit to the next by id; nullopt ends the chain.
  void make_unit(std::uint64_t id, std::optional<std::uint64_t> follower) {
    auto* e = world.substrate.store.get_mut(id);
    e->category = map::entities::EntityCategory::Unit;
    e->set_unit_follower(follower);
  }

  // services is built from world and inputs from rules, so rules and world must be declared ahead
  // of them.
  rules::ruleset::RuleSet rules;
  Simulation world;
  Services services;
  sim::world::frame_inputs::FrameInputs inputs;
};

TEST(FootPathSearch, AFoundPathIsInstalledFromThePresentCell) {
  Fixture f;
  add_walker(f.world, 1, {1, 1}, {5, 4});
  f.world.session.binary_frame = 90;
  ASSERT_EQ(f.find(1), FindPathOutcome::Found);
  EXPECT_EQ(f.path_end(1), (Cell{5, 4}));
  EXPECT_EQ(f.queue(1).cursor, 0);
  EXPECT_EQ(f.queue(1).reference_cell, (Cell{1, 1}));
  const auto* e = f.world.substrate.store.get(1);
  EXPECT_TRUE(e->lifecycle.cell_marked);
  // A found path starts a timer of zero length at the current frame, so the mover has nothing to
  // wait for.
  EXPECT_EQ(e->navigation.path_runtime.movement_timer, sim::timer::CdTimer::started(90, 0));
  EXPECT_TRUE(f.services.logged("clear head", 1));
  EXPECT_TRUE(f.services.logged("path found", 1));
  EXPECT_EQ(f.services.refreshes, 1);
}

TEST(FootPathSearch, ARefusalWaitsOutThePathDelayAndStopsTheDriver) {
  Fixture f;
  add_walker(f.world, 1, {1, 1}, {8, 7});  // the sealed corner
  f.world.session.binary_frame = 30;
  ASSERT_EQ(f.find(1), FindPathOutcome::Refused);
  const auto* e = f.world.substrate.store.get(1);
  EXPECT_EQ(e->navigation.path_runtime.movement_timer,
            sim::timer::CdTimer::started(30, f.rules.general.path_delay_ticks()));
  // Guards the check above: with a delay of zero, a refusal would look the same as the timer left
  // by a found path.
  EXPECT_GT(f.rules.general.path_delay_ticks(), 0);
  EXPECT_TRUE(f.services.logged("stop driver", 1));
}

TEST(FootPathSearch, TheExtensionModulesMayReplaceOrRefuseAFoundPath) {
  Fixture f;
  add_walker(f.world, 1, {1, 1}, {5, 4});
  // Direction 4 steps one cell in +y, so two of them lead from (1, 1) to (1, 3) in place of the
  // goal.
  f.services.module_answer = std::optional<std::vector<std::int32_t>>{std::vector<std::int32_t>{4, 4}};
  ASSERT_EQ(f.find(1), FindPathOutcome::Found);
  EXPECT_EQ(f.path_end(1), (Cell{1, 3}));
  // Valid directions run from 0 to 7. One bad entry discards the whole answer: in {4, 8} the good
  // first step is dropped too.
  for (const auto& bad : {std::vector<std::int32_t>{4, 8}, std::vector<std::int32_t>{-1}}) {
    f.services.module_answer = std::optional<std::vector<std::int32_t>>{bad};
    ASSERT_EQ(f.find(1), FindPathOutcome::Found);
    EXPECT_EQ(f.path_end(1), (Cell{5, 4})) << "a module's bad direction leaves the search's own path";
  }
  // An answer with no path inside is a veto, unlike a malformed one, and ends like a failed
  // search.
  f.services.module_answer = std::optional<std::vector<std::int32_t>>{};
  ASSERT_EQ(f.find(1), FindPathOutcome::Refused);
  EXPECT_TRUE(f.services.logged("stop driver", 1));
}

TEST(FootPathSearch, KeepingTheCurrentStepSkipsTheHookAndThePathHead) {
  Fixture f;
  add_walker(f.world, 1, {1, 1}, {5, 1});
  // Direction 2 steps one cell in +x and 255 ends the list, so this path already leads towards the
  // goal.
  f.queue(1).directions = {2, 2, 255};
  f.queue(1).cursor = 0;
  // This answer would refuse the path if the modules were asked, so the Found below shows that
  // they are not.
  f.services.module_answer = std::optional<std::vector<std::int32_t>>{};
  ASSERT_EQ(f.find(1, true), FindPathOutcome::Found);
  EXPECT_FALSE(f.services.logged("path found", 1));
  EXPECT_FALSE(f.services.logged("clear head", 1));
  ASSERT_FALSE(f.queue(1).directions.empty());
  EXPECT_EQ(f.queue(1).directions[0], 2);
}

TEST(FootPathSearch, AnUnreachableGoalCutsTheQueueAtItsCursor) {
  struct Case {
    std::vector<std::uint8_t> directions;
    std::uint16_t cursor;
    std::vector<std::uint8_t> expected;
  };
  // The end mark 255 is written at the cursor. A cursor of 2 on two entries lengthens the list by
  // one; a cursor of 1 on three entries overwrites the middle one and leaves the entry after it in
  // place.
  const Case cases[] = {
      {{2, 2}, 2, {2, 2, 255}},
      {{2, 2, 2}, 1, {2, 255, 2}},
  };
  for (const Case& c : cases) {
    Fixture f;
    add_walker(f.world, 1, {1, 1}, {0, 0});  // the precheck refuses cell (0, 0)
    f.queue(1).directions = c.directions;
    f.queue(1).cursor = c.cursor;
    ASSERT_EQ(f.find(1), FindPathOutcome::Unreachable);
    EXPECT_EQ(f.queue(1).directions, c.expected) << c.cursor;
  }
}

TEST(FootPathSearch, ABatchedAnswerIsUsedInsteadOfASearch) {
  Fixture f;
  add_walker(f.world, 1, {1, 1}, {5, 4});
  // The order matters: open the batch, register mover 1, then have the batch answered, all before
  // find asks for the result.
  ps::batch_path_searches(f.world);
  path_batch::register_deferred_path_search(&*f.world.path_batch, 1, path_batch::kNoQueue, 0);
  const ps::PathSearchBudget budget;
  const sim::world::target_scans::BatchedWorkHost<int>::SideWork none;
  ASSERT_TRUE(ps::answer_path_searches_within<int>(f.world, f.rules, budget, none, f.services));
  // Read after the batch has been answered. A search run by find itself would raise the count, as
  // the first test shows with its single refresh.
  const int refreshes = f.services.refreshes;
  ASSERT_EQ(f.find(1), FindPathOutcome::Found);
  EXPECT_EQ(f.services.refreshes, refreshes);
  EXPECT_EQ(f.path_end(1), (Cell{5, 4}));
  // Using the answer clears its key but keeps the entry, so the same result cannot be taken for a
  // fresh one.
  EXPECT_FALSE(f.world.path_batch->ready.at(1).key);
}

TEST(FootPathSearch, BrokenInvariantsAreErrors) {
  Fixture f;
  add_walker(f.world, 1, {1, 1}, {5, 4});
  auto request = f.request(1);
  // The request is made for a live mover and then redirected, because the helper cannot build one
  // for an id that is not in the store.
  request.mover = 9;
  EXPECT_EQ(fps::foot_find_path(f.world, f.inputs, request, f.services).error().message(),
            "retired Find_Path requester");
  // A missing grid is reported as an error and not as a refusal, so it cannot be mistaken for a
  // blocked goal.
  f.services.grid_present = false;
  EXPECT_EQ(f.find(1).error().message(), "Find_Path core requires PathGrid; no native failure inferred");
}

// A leader at (2, 3) heading east to (5, 3), A at (0, 5) and B at (0, 6).
Fixture convoy(std::optional<std::uint64_t> b_follower = std::nullopt) {
  Fixture f;
  add_walker(f.world, 10, {2, 3}, {5, 3});
  add_walker(f.world, 11, {0, 5}, {0, 5});
  add_walker(f.world, 12, {0, 6}, {0, 6});
  // The chain runs 10, 11, 12. Passing 11 as b_follower closes it into a loop between 11 and 12.
  f.make_unit(10, 11);
  f.make_unit(11, 12);
  f.make_unit(12, b_follower);
  f.world.substrate.store.get_mut(11)->set_is_unit_follower(true);
  f.world.substrate.store.get_mut(12)->set_is_unit_follower(true);
  return f;
}

// The leader's last step goes east into (5, 3), so the followers take the cells behind it in chain
// order: 5 - 1 = 4 for the first and 5 - 2 = 3 for the second. Each also gets its own path there
// within the same call.
TEST(FootPathSearch, FollowersLineUpBehindTheLeader) {
  Fixture f = convoy();
  ASSERT_EQ(f.find(10), FindPathOutcome::Found);
  EXPECT_EQ(f.path_end(10), (Cell{5, 3}));
  EXPECT_TRUE(f.services.logged("mission 2", 11));
  EXPECT_TRUE(f.services.logged("destination 4,3", 11));
  EXPECT_TRUE(f.services.logged("destination 3,3", 12));
  EXPECT_EQ(f.path_end(11), (Cell{4, 3}));
  EXPECT_EQ(f.path_end(12), (Cell{3, 3}));
}

TEST(FootPathSearch, AFailedSearchThatKeepsItsStepLinesUpAlongThatStep) {
  Fixture f = convoy();
  f.world.substrate.store.get_mut(10)
      ->locomotor->runtime_payload.get_if<sim::locomotion::runtime_payload::WalkRuntime>()
      ->destination = DriveCoord{centre(8), centre(7), 0};  // the sealed corner
  // The kept step, east, supplies the line's direction although the search fails. Counting back
  // from the goal (8, 7) gives (7, 7) and (6, 7); the second is a wall cell, so the destination is
  // ordered without regard to whether it is open.
  f.queue(10).directions = {2, 255};
  ASSERT_EQ(f.find(10, true), FindPathOutcome::Refused);
  EXPECT_TRUE(f.services.logged("destination 7,7", 11));
  EXPECT_TRUE(f.services.logged("destination 6,7", 12));
}

TEST(FootPathSearch, AFollowerAlreadyHeadingIntoItsCellIsLeftAlone) {
  Fixture f = convoy();
  // The first follower's target already equals the cell it would be given, so it gets no new
  // order, but the walk along the chain still goes on to 12.
  f.world.substrate.store.get_mut(11)->navigation.nav_com = sim::components::NavTargetRef::cell(4, 3);
  ASSERT_EQ(f.find(10), FindPathOutcome::Found);
  EXPECT_FALSE(f.services.logged("mission 2", 11));
  EXPECT_TRUE(f.services.logged("destination 3,3", 12));
}

TEST(FootPathSearch, ACyclicChainRoutesNoFollower) {
  // The loop is noticed before any follower is given an order, and the leader's own path is still
  // found.
  Fixture f = convoy(11);
  ASSERT_EQ(f.find(10), FindPathOutcome::Found);
  EXPECT_FALSE(f.services.logged("mission 2", 11));
  EXPECT_FALSE(f.services.logged("mission 2", 12));
  EXPECT_TRUE(f.queue(11).directions.empty());
}

TEST(FootPathSearch, AFollowerThatIsNoUnitIsAnError) {
  Fixture f = convoy();
  // One wrong link at the end of the chain turns the whole call into an error, even though the
  // leader has a path to its goal.
  f.world.substrate.store.get_mut(12)->category = map::entities::EntityCategory::Infantry;
  EXPECT_EQ(f.find(10).error().message(), "Find_Path follower reference names a missing Unit");
}

TEST(FootPathSearch, TheFailureTailForwardsToTheActions) {
  struct Case {
    std::uint64_t id;
    std::uint32_t value;
    bool held;
    std::optional<std::string> error;
  };
  // A value of 0 places no hold, while a nonzero one does. For the absent id 5 the hold is logged
  // before the error is returned, so a failed tail can already have had an effect.
  const Case cases[] = {
      {1, 0, false, std::nullopt},
      {1, 7, true, std::nullopt},
      {5, 1, true, "retired failed Find_Path actor"},
  };
  for (const Case& c : cases) {
    Fixture f;
    add_walker(f.world, 1, {1, 1}, {5, 4});
    const auto tail = fps::find_path_failure_tail(f.world, c.id, c.value, f.services);
    EXPECT_EQ(f.services.logged("hold", c.id), c.held) << c.value;
    if (c.error) {
      ASSERT_FALSE(tail);
      EXPECT_EQ(tail.error().message(), *c.error);
    } else {
      EXPECT_TRUE(tail);
      EXPECT_TRUE(f.services.logged("null destination", c.id));
    }
  }
}

}  // namespace
