/*
 * Adapts a house's chrono shift to the frame's warp services: cells are narrowed to the signed
 * 16-bit form those calls take, and coordinates are repacked between array and struct. The three
 * methods match the steps of a shift, namely testing the cell, working out the coordinate and
 * ordering the warp.
 */
#include "sim/match/world_chrono_shift.h"

#include "sim/strikes/trigger_chrono.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/chrono_warp.h"

namespace sim::match::world_chrono_shift {

using world::house_ownership::WarpCoord;

std::expected<bool, util::Error> WorldChronoShift::mover_can_enter(world::Simulation& world, std::uint64_t id,
                                                                   std::uint16_t x, std::uint16_t y) {
  // An error and a refusal stay apart: a failed query returns the error, while a verdict other
  // than 0 returns false.
  auto verdict = services_.mover_can_enter(world, id, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  if (!verdict) return std::unexpected(std::move(verdict.error()));
  return entry_admits(*verdict);
}

std::expected<WarpCoord, util::Error> WorldChronoShift::chrono_warp_coord(world::Simulation& world, std::uint64_t,
                                                                          std::uint16_t x, std::uint16_t y,
                                                                          bool infantry) {
  // The spot host is passed for infantry alone; the null pointer for others means that no free
  // spot is looked for within the cell.
  auto coord = world::trigger_chrono::chrono_warp_coord(world.resolved_terrain_grid(), static_cast<std::int16_t>(x),
                                                        static_cast<std::int16_t>(y), infantry ? &spots_ : nullptr);
  if (!coord) return std::unexpected(std::move(coord.error()));
  return WarpCoord{(*coord)[0], (*coord)[1], (*coord)[2]};
}

std::expected<bool, util::Error> WorldChronoShift::foot_chrono_warp_to(world::Simulation& world, std::uint64_t id,
                                                                       const WarpCoord& coord) {
  return world::chrono_warp::foot_chrono_warp_to(world, inputs_, services_, id, {coord.x, coord.y, coord.z});
}

}  // namespace sim::match::world_chrono_shift
