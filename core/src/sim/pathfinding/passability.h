#pragma once

// Which movement classes (the terrain cells' zone types 0 to 7) each ground
// movement zone may enter, and the movement zone a team of two zones moves
// as.

#include <array>
#include <cstdint>

#include "rules/locomotor_type.h"

namespace sim::pathfinding::passability {

using rules::locomotor_type::MovementZone;

// 1 passable, 2 impassable, 3 the column of class 7 (no cell).
inline constexpr std::uint8_t kPassable = 1;
inline constexpr std::uint8_t kImpassable = 2;
inline constexpr std::uint8_t kNoCellClass = 3;

// Rows in the order of the ground movement zones, columns classes 0 to 7.
extern const std::array<std::array<std::uint8_t, 8>, 13> kZonePassability;

// False for a class above 7 and for a zone without a row.
bool is_passable_for_zone(std::uint8_t movement_class, MovementZone zone);

// The movement zone (as its value) of the first row passable at the most
// classes where both zones are passable, among rows passable nowhere either
// zone is not; 255 for none.
std::uint8_t combine_team_movement_zones(MovementZone a, MovementZone b);

}  // namespace sim::pathfinding::passability
