#pragma once

// The arrival coordinate of a chrono warp at a cell.

#include <cstdint>
#include <expected>

#include "sim/strikes/trigger_camera.h"
#include "util/error.h"

namespace sim::world::trigger_chrono {

using trigger_camera::Coord;
using trigger_camera::ResolvedTerrainGrid;

// Where an infantry arrives inside a cell.
class InfantrySpotHost {
 public:
  virtual ~InfantrySpotHost() = default;
  // The free infantry spot of the cell around the centre coordinate.
  virtual std::expected<Coord, util::Error> place_infantry_spot_in_cell(const Coord& centre) const = 0;
};

// The cell centre (the dummy cell's off the map) at its ground height; for
// infantry (a spot host given) the cell's free infantry spot. Errors: no
// terrain grid, the height query's, the spot host's unchanged.
std::expected<Coord, util::Error> chrono_warp_coord(const ResolvedTerrainGrid* terrain, std::int16_t x, std::int16_t y,
                                                    const InfantrySpotHost* infantry);

}  // namespace sim::world::trigger_chrono
