#pragma once

// Scattering the infantry that stand on a building's cells: after a
// capture, a bridge repair or a vehicle capture the infantry whose cell the
// building occupies, and who are not heading elsewhere, are moved off it.

#include <cstdint>

#include "util/error.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::building_scatter {

// The forced scatter of one infantryman; whether it moved.
class InfantryScatter {
 public:
  virtual ~InfantryScatter() = default;
  virtual util::Result<bool> scatter(Simulation& world, std::uint64_t infantry) = 0;
};

// Walks the infantry in id order: one that is alive, stands in a cell whose
// occupant is the building and has no destination, or the building as its
// destination, is scattered. A cell's occupant is its first building entry
// (on any layer). Whether any infantry moved; a navigation coordinate that
// cannot be read stops the walk with its error, and so does a world
// without a map.
util::Result<bool> scatter_building_infantry(Simulation& world, std::uint64_t building, InfantryScatter& scatter);

}  // namespace sim::world::building_scatter
