#pragma once

// World coordinates of the places that triggers and modules author: a
// cell's centre at its ground, raised to the bridge deck on a bridge cell,
// and a waypoint's location.

#include <array>
#include <cstdint>
#include <optional>

#include "map/resolved_terrain/grid.h"
#include "sim/strikes/ion_blast.h"
#include "util/lepton.h"

namespace sim::world::trigger_camera {

using Coord = std::array<std::int32_t, 3>;
using ResolvedTerrainGrid = map::resolved_terrain::grid::ResolvedTerrainGrid;

// The two bridge flags of a cell's hot flags.
inline constexpr std::uint32_t kBridgeFlagA = 0x100;
inline constexpr std::uint32_t kBridgeFlagB = 0x400;
inline constexpr std::int32_t kLevelLeptons = util::lepton::kLevelHeight;
// The deck above the ground when the cell gives no deck level.
inline constexpr std::int32_t kBridgeDeckRise = 416;

// The cell centre at ground height; none without a terrain grid.
std::optional<Coord> trigger_cell_ground_coord(const ResolvedTerrainGrid* terrain, std::int16_t x, std::int16_t y);
// The ground coordinate, raised to the bridge deck on a cell (or the dummy
// cell off the map) with either bridge flag.
std::optional<Coord> trigger_cell_coord(const ResolvedTerrainGrid* terrain, std::int16_t x, std::int16_t y);
// The cell coordinate of the waypoint's cell; an undefined waypoint stands
// for cell (0, 0); none for an invalid waypoint number.
std::optional<Coord> trigger_waypoint_coord(const ion_blast::WaypointGroundHost& waypoints,
                                            const ResolvedTerrainGrid* terrain, std::int32_t waypoint);
// The waypoint's cell centre at the height of its level and slope, raised
// on a bridge; none when that height cannot be had.
std::optional<Coord> trigger_waypoint_location(const ion_blast::WaypointGroundHost& waypoints,
                                               const ResolvedTerrainGrid* terrain, std::int32_t waypoint);

// The bridge deck height over the cell: its deck level in leptons, else the
// ground raised by the deck rise.
std::int32_t bridge_deck_z(const ResolvedTerrainGrid& terrain, std::int16_t x, std::int16_t y, std::int32_t ground);
// The cell's hot flags after the lookup (the dummy's off the map).
std::uint32_t cell_flags(const ResolvedTerrainGrid& terrain, std::int16_t x, std::int16_t y);

}  // namespace sim::world::trigger_camera
