#pragma once

// The frame's two ore drivers: for each tiberium type whose timer has run
// out, a random-sized batch of cells leaves its growth (then its spread)
// queue and goes to the tiberium operations, which change the overlays;
// the type's timer then restarts. Every draw comes from the generator
// given, in the order the drivers make them.

#include <cstdint>
#include <span>

#include "sim/terrain/ore_growth_cells.h"
#include "util/error.h"

namespace sim::ore_growth {

// What the drivers ask of the tiberium operations.
class OreOperations {
 public:
  virtual ~OreOperations() = default;
  // Grows the cell's ore of the type by one step.
  virtual util::Result<void> place_tiberium(std::uint16_t x, std::uint16_t y, std::uint8_t type) = 0;
  // Offers the cell to the type's spread queue.
  virtual util::Result<void> offer_spread_cell(std::uint8_t type, std::uint16_t x, std::uint16_t y,
                                               std::int32_t frame) = 0;
  // Rebuilds the type's spread queue from the overlays.
  virtual util::Result<void> rebuild_spread_queue(std::uint8_t type) = 0;
  // Whether new ore may reach the cell (which may lie off the map).
  virtual bool admit_new_tiberium_target(std::int32_t x, std::int32_t y) const = 0;
  // Spreads the cell's ore to one of its neighbours.
  virtual util::Result<void> spread_tiberium(std::uint16_t x, std::uint16_t y) = 0;
};

// Both drivers do nothing unless the configuration grows ore. A failure
// ends the driver at once: types visited before keep their restarted
// timers, the type in hand keeps what it popped.
util::Result<void> tick_native_growth_driver(OreGrowthState& state, const OreGrowthConfig& config, std::int32_t frame,
                                             std::span<const Cell> candidates, const GrowthWorld& world,
                                             rng::SimRng& rng, OreOperations& operations);
// Without terrain no neighbour is admitted, so every popped cell leaves
// the spread set.
util::Result<void> tick_native_spread_driver(OreGrowthState& state, const OreGrowthConfig& config, std::int32_t frame,
                                             const GrowthWorld& world, rng::SimRng& rng, OreOperations& operations);

}  // namespace sim::ore_growth
