#pragma once

// The pending-delete drain at the end of a frame: each ready ticket leaves
// the queue in order and is finished; a ticket not ready yet stays for a
// later drain.

#include <cstdint>

#include "util/error.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::lifecycle {

struct UninitContext;

// An un-initialised entity or voxel animation leaves its store for good; a
// vehicle takes its passengers with it outside scenario set-up.
// False when the id is not stored.
bool finalize_and_remove_common(Simulation& world, std::uint64_t id, UninitContext& context);

// Drains the queue: Object tickets of entities and voxel animations whose
// object_alive is false (one kept in the world after all stays queued) and
// of ids no store holds, and DiskLaser tickets. Overlay, tag and trigger
// tickets stay queued for the drain of their owners. Answers how many
// tickets finished; a DiskLaser ticket whose shot the table does not hold
// is an error, reported once the rest of the queue is drained.
util::Result<std::uint64_t> drain_pending_deletes(Simulation& world, UninitContext& context);

}  // namespace sim::world::lifecycle
