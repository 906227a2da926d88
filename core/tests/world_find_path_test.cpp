// Movement's Find_Path driver over the world's adapter answers as the
// world's own Find_Path does: the same outcome, the same path installed, and
// on a refusal the same path delay; a batched answer is taken, not searched.
#include "sim/match/world_find_path.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "path_search_world.h"
#include "sim/movement/path_batch.h"
#include "sim/world_movers/foot_path_search.h"
#include "sim/world_movers/foot_path_steps.h"
#include "sim/world_movers/path_searches.h"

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
using sim::components::FootPathQueue;
using sim::match::world_find_path::WorldFindPath;
using sim::movement::foot_path::FindPathOutcome;
using sim::movement::foot_path::Goal;
using sim::world::Simulation;

// Ten cells by eight. The wall along row 6 from x = 6 and the single block at (6, 7) close off
// cells (7, 7) to (9, 7) against the map's edge, so no path reaches (8, 7).
const std::vector<std::string_view> kRows = {
    "..........", "..........", "..........", "..........", "..........", "..........", "......####", "......#...",
};

// One walker's world with both ways of searching it. The walker is always id 1, which the helpers
// take for granted.
struct Fixture {
  Fixture() : rules(walker_rules()), world(world_on(kRows)), services(world), inputs{rules, {}, 0, {}} {}

  FootPathQueue& queue() { return world.substrate.store.get_mut(1)->navigation.path_replay; }
  // Follows the queued directions from the walker's present cell, 256 units to a cell, and returns
  // the last cell reached. An empty walk gives (-1, -1), which is no cell of the map, so having no
  // path compares equal just with having no path.
  Cell path_end() {
    const auto xy = sim::movement::ground_pose::position_world_xy(world.substrate.store.get(1)->position);
    const auto cells = FootPathQueue::walk_words(queue().directions, static_cast<std::int16_t>(xy.x / 256),
                                                 static_cast<std::int16_t>(xy.y / 256));
    return cells.empty() ? Cell{-1, -1} : cells.back();
  }
  // Runs movement's driver with the adapter answering for the world. An adapter failure is checked
  // apart from the outcome, and the fallback value merely lets the test carry on after a recorded
  // failure.
  FindPathOutcome driver(Goal goal) {
    WorldFindPath adapter(world, inputs, services, goal);
    const auto outcome = sim::movement::foot_path::foot_find_path(services, services, adapter, 1, goal);
    EXPECT_FALSE(adapter.failure().has_value());
    EXPECT_TRUE(outcome.has_value());
    return outcome.value_or(FindPathOutcome::Unreachable);
  }
  // The reference answer: the world's own request and search, with no adapter between.
  FindPathOutcome world_find(Goal goal) {
    const auto request = fps::request_toward(world, inputs, 1, {goal.x, goal.y, goal.z});
    EXPECT_TRUE(request.has_value());
    const auto outcome = fps::foot_find_path(world, inputs, *request, services);
    EXPECT_TRUE(outcome.has_value());
    return outcome.value_or(FindPathOutcome::Unreachable);
  }

  // The order matters: the world is built before the services that take it, and the rules before
  // the inputs that refer to them.
  rules::ruleset::RuleSet rules;
  Simulation world;
  Services services;
  sim::world::frame_inputs::FrameInputs inputs;
};

TEST(WorldFindPath, TheDriverOverTheWorldAnswersAsTheWorldsFindPath) {
  const struct {
    const char* name;
    Cell goal;
    FindPathOutcome outcome;
  } cases[] = {
      {"open ground", {5, 4}, FindPathOutcome::Found},
      {"the sealed corner", {8, 7}, FindPathOutcome::Refused},
      {"a cell the precheck refuses", {0, 0}, FindPathOutcome::Unreachable},
  };
  for (const auto& c : cases) {
    const Goal goal{centre(c.goal.first), centre(c.goal.second), 0};
    // Two separate worlds, because a search changes the walker's queue and timers and the second
    // search must not start from the first one's results.
    Fixture by_driver;
    Fixture by_world;
    for (Fixture* f : {&by_driver, &by_world}) {
      add_walker(f->world, 1, {1, 1}, c.goal);
      // The same frame in both worlds, so the delay timers set by a refusal can be compared whole.
      f->world.session.binary_frame = 30;
      // Just the precheck case begins with a live path. Three steps with the cursor at 1 mean one
      // step is spent, so the two worlds agree on the directions only if both put the marker in
      // the same slot.
      if (c.outcome != FindPathOutcome::Unreachable) continue;
      // The stop marker goes at the cursor.
      f->queue().directions = {2, 2, 2};
      f->queue().cursor = 1;
    }
    EXPECT_EQ(by_driver.driver(goal), c.outcome) << c.name;
    EXPECT_EQ(by_world.world_find(goal), c.outcome) << c.name;
    // On a refusal the world's own Find_Path has also ended the live path
    // at its start; the driver leaves the queue as it was.
    if (c.outcome != FindPathOutcome::Refused) {
      EXPECT_EQ(by_driver.queue().directions, by_world.queue().directions) << c.name;
    }
    EXPECT_EQ(by_driver.path_end(), by_world.path_end()) << c.name;
    const auto* driven = by_driver.world.substrate.store.get(1);
    const auto* own = by_world.world.substrate.store.get(1);
    EXPECT_EQ(driven->lifecycle.cell_marked, own->lifecycle.cell_marked) << c.name;
    if (c.outcome == FindPathOutcome::Refused) {
      // The path delay after a refusal must be the same timer, whichever route refused.
      EXPECT_EQ(driven->navigation.path_runtime.movement_timer, own->navigation.path_runtime.movement_timer);
      EXPECT_TRUE(by_driver.services.logged("stop driver", 1));
    }
  }
}

TEST(WorldFindPath, ABatchedAnswerIsTakenNotSearched) {
  Fixture f;
  add_walker(f.world, 1, {1, 1}, {5, 4});
  // Opens the batch; the registration below follows the batch pointer, so this has to come first.
  ps::batch_path_searches(f.world);
  path_batch::register_deferred_path_search(&*f.world.path_batch, 1, path_batch::kNoQueue, 0);
  const ps::PathSearchBudget budget;
  const sim::world::target_scans::BatchedWorkHost<int>::SideWork none;
  ASSERT_TRUE(ps::answer_path_searches_within<int>(f.world, f.rules, budget, none, f.services));
  // Counted after the batch has done its search. If the driver searched again the count would
  // rise, so an unchanged count shows it took the stored answer.
  const int refreshes = f.services.refreshes;
  ASSERT_EQ(f.driver({centre(5), centre(4), 0}), FindPathOutcome::Found);
  EXPECT_EQ(f.services.refreshes, refreshes);
  EXPECT_EQ(f.path_end(), (Cell{5, 4}));
}

}  // namespace
