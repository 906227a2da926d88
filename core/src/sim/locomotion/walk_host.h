#pragma once

// The walker's side of the world after a step: writing a completed step into
// the world, and ending the walk when the walker has arrived.

#include <cstdint>

#include "sim/locomotion/walk_world.h"

namespace sim::locomotion::walk_host {

using walk_world::DriveCoord;
using walk_world::WalkWorld;

// Moves the walker's marks and location to the new coordinate, settles its
// bridge standing, layer and height, and remembers its spot. A walker not
// in the store is left alone.
void run_walk_boundary(WalkWorld& world, std::uint64_t walker, const DriveCoord& coord);

// Ends the walk of a live Walk or Mech walker whose navigation coordinate
// has reached its destination's cell, or that has no destination.
util::Result<void> finish_walk_navigation(WalkWorld& world, std::uint64_t walker);

}  // namespace sim::locomotion::walk_host
