#pragma once

// The eight cell directions, clockwise from north (0) to north-west (7);
// 8 marks a step through a tube.

#include <array>
#include <cstdint>
#include <optional>

namespace util::direction {

using CellDelta = std::array<std::int32_t, 2>;

inline constexpr std::uint8_t kTubeStep = 8;

std::optional<CellDelta> direction_delta(std::uint8_t direction);
// The delta of direction & 7.
CellDelta cell_delta_unchecked(std::uint8_t direction);
// The nearest direction of an 8-bit facing, halves up.
std::uint8_t direction_from_facing(std::uint8_t facing8);
CellDelta delta_from_facing(std::uint8_t facing8);
std::optional<std::uint8_t> opposite_direction(std::uint8_t direction);
std::optional<std::uint8_t> direction_from_delta(std::int32_t dx, std::int32_t dy);
constexpr bool is_tube_step_direction(std::uint8_t direction) { return direction == kTubeStep; }
// The direction of the screen vector from (x0, y0) to (x1, y1), screen y
// growing downward, split at the table tangents of 1/16 and 3/16 turn.
std::uint8_t direction_from_projected(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

}  // namespace util::direction
