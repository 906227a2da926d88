#pragma once

// What the batched approach reads of the world besides its view: the zone
// grid's revision, the occupancy grid's revision and a detached copy of the
// terrain grid's dummy cell per plan.

#include <cstdint>
#include <memory>

#include "sim/movement/foot_approach/batched.h"

namespace map::resolved_terrain::native_cell {
class DetachedRun;
}
namespace sim::world {
class Simulation;
}

namespace sim::match::world_approach_batch {

// One plan's view: the shared view, the dummy cell detached on the calling
// thread until this is destroyed there.
class WorldDetachedApproach final : public movement::foot_approach::DetachedApproachView {
 public:
  WorldDetachedApproach(const world::Simulation& world, const movement::foot_approach::ApproachView& view);
  ~WorldDetachedApproach() override;
  const movement::foot_approach::ApproachView& view() const override { return view_; }
  bool dummy_restamped() const override;

 private:
  const movement::foot_approach::ApproachView& view_;
  // None without a terrain grid.
  std::unique_ptr<map::resolved_terrain::native_cell::DetachedRun> run_;
};

// Borrows the world and the view; owns nothing else.
class WorldApproachBatch final : public movement::foot_approach::ApproachBatchHost {
 public:
  WorldApproachBatch(const world::Simulation& world, const movement::foot_approach::ApproachView& view)
      : world_(world), view_(view) {}

  const movement::foot_approach::ApproachView& view() const override { return view_; }
  bool approach_point_hooked() const override;
  // The zones as the serial approach's memos key them (the zone grid's
  // revision, 0), no terrain change list, the occupancy grid's revision;
  // every counter the world does not keep reads fresh each time, so no
  // stamped answer validates and every mover decides serially.
  movement::foot_approach::ApproachRevisions revisions() const override;
  std::unique_ptr<movement::foot_approach::DetachedApproachView> detach() const override;

 private:
  const world::Simulation& world_;
  const movement::foot_approach::ApproachView& view_;
  mutable std::uint64_t unkept_ = 0;
};

}  // namespace sim::match::world_approach_batch
