#pragma once

// The first half of removing an object: its links are cut, every reference
// to it expires, it leaves the map and an Object ticket is queued; the
// pending-delete drain removes it at the end of the frame, so code still
// running in the frame never meets a freed record.

#include <cstdint>

namespace sim::world {
class Simulation;
}

namespace sim::world::lifecycle {

struct UninitContext;

// Uninit of an object by id: entities and voxel animations. An id no store
// holds, and kinds with no uninit of their own, are ignored.
void uninit_with_context(Simulation& world, std::uint64_t id, UninitContext& context);

// Whether the queue holds an Object ticket for the id.
bool object_is_pending_delete(const Simulation& world, std::uint64_t id);

}  // namespace sim::world::lifecycle
