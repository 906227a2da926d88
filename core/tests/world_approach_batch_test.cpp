#include "sim/match/world_approach_batch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "foot_approach_fakes.h"
#include "path_grid_support.h"
#include "sim/world/simulation.h"

namespace {

using namespace foot_approach_fakes;
using sim::match::world_approach_batch::WorldApproachBatch;

// The batch plans over the world's host, yet no answer it stamped
// validates while the world keeps no entity, alliance, substrate or range
// view revision: every mover decides serially.
TEST(WorldApproachBatch, NoBatchedAnswerValidatesWithoutTheWorldsRevisions) {
  sim::world::Simulation world = sim::world::Simulation::construct({.seed = 2});
  const FakeView view = duel();
  const WorldApproachBatch host(world, view);
  const std::uint64_t ids[] = {1};
  ApproachThreatMemoCache memos;
  ApproachBatch batch;
  batch.answer_batched_approaches(host, memos, ApproachBounds{3, 4}, ids, true);
  ASSERT_EQ(batch.answers().size(), 1u);
  EXPECT_EQ(batch.stamps().zones, (ZoneRevisions{0, 0}));
  EXPECT_EQ(batch.stamps().grid_list_count, 0u);
  EXPECT_EQ(batch.stamps().passability_occupancy, world.substrate.occupancy.revision());
  EXPECT_EQ(batch.take_validated_batched_approach(host, 1), std::nullopt);
  EXPECT_NE(host.revisions(), host.revisions());
}

// A plan's detached dummy cell reports a stamp made during the plan and
// leaves the shared cell as it was; without a terrain grid nothing is
// detached.
TEST(WorldApproachBatch, ADetachedPlanSeesItsOwnStampOfTheDummyCell) {
  sim::world::Simulation world = sim::world::Simulation::construct({.seed = 2});
  const FakeView view = duel();
  const WorldApproachBatch host(world, view);
  EXPECT_FALSE(host.detach()->dummy_restamped());

  world.resolved_terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(4, "...."));
  const auto& terrain = *world.resolved_terrain;
  const auto shared = terrain.shared_cell_dummy_handle().requested_coord();
  {
    const auto plan = host.detach();
    EXPECT_EQ(&plan->view(), &view);
    static_cast<void>(terrain.native_cell_identity(2, 2));
    EXPECT_FALSE(plan->dummy_restamped());
    static_cast<void>(terrain.native_cell_identity(-7, 9));
    EXPECT_TRUE(plan->dummy_restamped());
  }
  EXPECT_EQ(terrain.shared_cell_dummy_handle().requested_coord(), shared);
}

}  // namespace
