#pragma once

// The object lifecycle's answers to the roles the frame and the movement ask
// it: the pass's spawn latch, deferred deletion, uninit and detach-all.

#include <cstdint>

#include "sim/roles/object_lifecycle.h"

namespace sim::roles {
class Triggers;
}
namespace sim::world::movement_wiring {
class MovementNeighbours;
}

namespace sim::world::lifecycle {

class WorldLifecycle : public virtual roles::Lifecycle {
 public:
  // The deletions ever queued; the other counters have no owner yet and
  // stay 0.
  world::frame_hosts::PassCounters pass_counters(const Simulation& world) const override;
  bool take_spawned_during_pass(Simulation& world) override;
  // A kind byte above 4 is a broken invariant: only our own code queues.
  void queue_deletion(Simulation& world, std::uint8_t kind, std::uint64_t id) override;
};

// Uninit and detach-all take the foot objects' cell marks off through the
// movement's neighbours, which the holder hands out.
class WorldObjectRemoval : public virtual roles::ObjectLifecycle {
 public:
  void uninit(Simulation& world, frame_inputs::FrameInputs& inputs, std::uint64_t victim) override;
  void detach_all(Simulation& world, frame_inputs::FrameInputs& inputs, std::uint64_t id) override;
  util::Result<void> uninit_crashed(Simulation& world, frame_inputs::FrameInputs& inputs, std::uint64_t id) override;

  // The team scripts that take a removed object out of its team; none
  // leaves team membership as it is.
  void set_teams(roles::Triggers* teams) { teams_ = teams; }

 protected:
  ~WorldObjectRemoval() override = default;
  virtual movement_wiring::MovementNeighbours& removal_neighbours() = 0;

 private:
  roles::Triggers* teams_ = nullptr;
};

}  // namespace sim::world::lifecycle
