#include "sim/match/world_approach_batch.h"

#include "map/resolved_terrain/grid.h"
#include "sim/world/simulation.h"

namespace sim::match::world_approach_batch {

namespace fa = movement::foot_approach;

WorldDetachedApproach::WorldDetachedApproach(const world::Simulation& world, const fa::ApproachView& view)
    : view_(view) {
  if (const auto* terrain = world.resolved_terrain_grid()) {
    run_.reset(new map::resolved_terrain::native_cell::DetachedRun(terrain->detach_cell_dummy()));
  }
}

WorldDetachedApproach::~WorldDetachedApproach() = default;

bool WorldDetachedApproach::dummy_restamped() const { return run_ != nullptr && run_->stamped(); }

// Extension module hooks (modules): none is loaded, so none subscribes.
bool WorldApproachBatch::approach_point_hooked() const { return false; }

fa::ApproachRevisions WorldApproachBatch::revisions() const {
  // The range view's, the substrate's, the alliances' and the entity
  // store's revisions (movement batch): the world keeps none yet.
  const std::uint64_t fresh = ++unkept_;
  return fa::ApproachRevisions{
      .zones = {world_.zone_grid ? world_.zone_grid->revision() : 0, 0},
      .range_view = fresh,
      .grid_list_count = 0,  // the terrain grid keeps no change list
      .substrate = fresh,
      .alliance = fresh,
      .entity = fresh,
      .passability_occupancy = world_.substrate.occupancy.revision(),
  };
}

std::unique_ptr<fa::DetachedApproachView> WorldApproachBatch::detach() const {
  return std::make_unique<WorldDetachedApproach>(world_, view_);
}

}  // namespace sim::match::world_approach_batch
