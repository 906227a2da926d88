#pragma once

// Removal and release of objects: uninit, detach-all, captures and slaves
// freed, parasites released, and the record's flags not held yet (crush, rest,
// rocking, walk head). Answered by object lifecycle; until that owner lands,
// the composition root answers from
// sim::match::open_questions::OpenObjectLifecycle.
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks it from
// its workers); each takes an id the caller has just found stored unless
// said otherwise and answers its neutral value for one that is gone; calls
// that queue follow-ups leave them for the caller to apply next.

#include <cstdint>
#include <optional>

#include "util/error.h"

namespace sim::intern {
struct InternedId;
}  // namespace sim::intern
namespace sim::world {
class Simulation;
}  // namespace sim::world
namespace sim::world::frame_inputs {
struct FrameInputs;
}  // namespace sim::world::frame_inputs

namespace sim::roles {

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
