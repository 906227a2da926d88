#pragma once

// What the object pass and the strike steps ask of the object lifecycle:
// spawning, deferred deletion, pointer expiry and the pass's bookkeeping
// around the turns, and the owner change's diagnostics, outputs and
// placement marks. Calls run on the simulation thread with exclusive access
// to the world; the const questions only read.

#include <cstddef>
#include <cstdint>

#include "sim/roles/forward.h"

namespace sim::roles {

class Lifecycle {
 public:
  virtual ~Lifecycle() = default;

  // The pass around the turns: the fog viewers, the pass markers and the
  // kill witnesses' collecting at its start; the fog planes, module seats,
  // kill credits and scan batch at its end (also after a failed pass); the
  // resting marks of a completed pass.
  virtual StepResult<> begin_pass(Simulation& world, FrameInputs& inputs) = 0;
  virtual void end_pass(Simulation& world, FrameInputs& inputs) = 0;
  virtual void mark_resting_after_pass(Simulation& world) = 0;
  // The counters of the membership snapshot.
  virtual world::frame_hosts::PassCounters pass_counters(const Simulation& world) const = 0;
  // Pending terrain-navigation changes and death-debris admissions.
  virtual void commit_pending_consequences(Simulation& world, FrameInputs& inputs,
                                           world::frame_hosts::LiveObjectPassOutcome& outcome) = 0;
  // The world's latch of entities spawned during the object pass, cleared
  // as it is taken.
  virtual bool take_spawned_during_pass(Simulation& world) = 0;

  // The balloon's playfield membership, promoted in the AI stage.
  virtual void promote_balloon_playfield_membership(Simulation& world, std::uint64_t id) = 0;
  // Puts a foot object at the point with its cell marks.
  virtual void foot_set_location_marked(Simulation& world, std::uint64_t id, std::int32_t x, std::int32_t y,
                                        std::int32_t z) = 0;
  // DeferredDeleteQueue::append.
  virtual void queue_deletion(Simulation& world, std::uint8_t kind, std::uint64_t id) = 0;

  // The owner change: the questions of the house-change routine. Calls
  // that take a house take its interned name.
  virtual void diagnostic_trace(Simulation& world, std::uint64_t id, intern::InternedId old_owner,
                                intern::InternedId new_owner, world::owner_change::Trace when) = 0;
  virtual void lifecycle_output(Simulation& world, std::uint8_t kind, std::uint64_t value) = 0;
  virtual void unmark_entity_remove(Simulation& world, std::uint64_t id) = 0;
  virtual void begin_mark_entity_put(Simulation& world, std::uint64_t id) = 0;
  virtual std::size_t building_cells(const Simulation& world, std::uint64_t id) const = 0;
  virtual void mark_building_cell_put(Simulation& world, std::uint64_t id, std::size_t cell) = 0;
  virtual void finish_building_put(Simulation& world, std::uint64_t id) = 0;
  virtual void raise_ownership_changed(Simulation& world) = 0;
  // has_been_captured true, then repairing false.
  virtual void mark_captured(Simulation& world, std::uint64_t id) = 0;
  virtual bool is_high_flying(const Simulation& world, std::uint64_t id) const = 0;
  virtual void settle_foot_neighbor_cell(Simulation& world, std::uint64_t id) = 0;
};

}  // namespace sim::roles
