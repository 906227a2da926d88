#pragma once

// What the simulation asks of the object lifecycle, in two roles.
//
// Lifecycle: what the object pass and the strike steps ask: spawning,
// deferred deletion, pointer expiry and the pass's bookkeeping around the
// turns, and the owner change's diagnostics, outputs and placement marks.
//
// ObjectLifecycle: removal and release of objects: uninit, detach-all,
// captures and slaves freed, parasites released, and the record's flags not
// held yet (crush, rest, rocking, walk head).
//
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks those
// from its workers); each takes an id the caller has just found stored
// unless said otherwise and answers its neutral value for one that is gone;
// calls that queue follow-ups leave them for the caller to apply next.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/roles/forward.h"
#include "util/error.h"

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

class ObjectLifecycle {
 public:
  virtual ~ObjectLifecycle() = default;

  // Whether the unit's spawn manager has a launched missile out.
  virtual bool spawn_manager_has_launched(const world::Simulation& world, std::uint64_t actor) = 0;
  // Sets the unit's vehicle-crush flag (not held by the record yet).
  virtual void set_vehicle_crush(world::Simulation& world, std::uint64_t id) = 0;
  // Clears the unit's at-rest flag (not held by the record yet).
  virtual void clear_at_rest(world::Simulation& world, std::uint64_t id) = 0;
  // Tilts the unit forward after a crush: its RockingState, created with
  // every angle and velocity 0 when absent, gets the forward velocity
  // -0.0500000007450580596923828125 whatever it had.
  virtual void tilt_forward(world::Simulation& world, std::uint64_t id) = 0;
  // Frees what the crushed occupant mind-controls; queues follow-ups.
  virtual void free_all_captures(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                 std::uint64_t victim) = 0;
  // Removes the crushed occupant; queues follow-ups. Its Crushed event and
  // kill record are the dropped objects' services'.
  virtual void uninit(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t victim) = 0;
  // Tilts the unit's rocking state after it crushed a unit.
  virtual void tilt_after_unit_crush(world::Simulation& world, std::uint64_t id) = 0;
  // Detaches everything that refers to the object (pointer expiry).
  virtual void detach_all(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id) = 0;
  // The forward tilt of a mech after a crush: a rocking state at rest when the
  // unit has none, then its forward velocity the single-precision -0.01.
  virtual void tilt_mech_forwards(world::Simulation& world, std::uint64_t id) = 0;
  // The walk head's pending-head mark and admission wait counter (not held
  // by the record yet): clears the mark; sets the counter.
  virtual void clear_pending_head(world::Simulation& world, std::uint64_t id) = 0;
  virtual void set_admission_wait(world::Simulation& world, std::uint64_t id, std::uint32_t frames) = 0;
  // Removes the crashed object.
  virtual util::Result<void> uninit_crashed(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                            std::uint64_t id) = 0;
  // Frees the object's slaves, keeping their storage; queues follow-ups.
  virtual util::Result<void> free_slaves_retaining_storage(world::Simulation& world,
                                                           world::frame_inputs::FrameInputs& inputs, std::uint64_t id,
                                                           std::optional<std::uint64_t> manipulated_by,
                                                           std::optional<intern::InternedId> warped_by_house) = 0;
  // Releases a parasite inside the departing object.
  virtual void parasite_exit_unit(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                  std::uint64_t id) = 0;
};

}  // namespace sim::roles
