#pragma once

// Sensors and disguise detection kept in the fog: per house and cell, how
// many sensor circles and how many disguise-detection circles cover the
// cell. A house's counter list is made on its first write, one zero per fog
// cell; a list of another length is refilled with zeros before a write.
// Counters wrap at 16 bits. Writes to cells outside the fog are refused.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sim/vision/fog_state.h"

namespace sim::vision::sensors {

// The cells of a detector's circle: for dy, then dx, from -r to r - 1, the
// cells with dx² + dy² < r² inside the fog, in that order.
std::vector<Cell> sensor_circle_cells(const FogState& fog, std::int32_t x, std::int32_t y, std::uint16_t radius);

// Each false when the cell lies outside the fog (nothing changes then).
bool increment_sensor_at(FogState& fog, InternedId house, std::int32_t x, std::int32_t y);
// False as well when the counter is not above 0, which is then left alone.
bool decrement_sensor_at_if_positive(FogState& fog, InternedId house, std::int32_t x, std::int32_t y);
bool decrement_sensor_at_unconditional(FogState& fog, InternedId house, std::int32_t x, std::int32_t y);

// One more (or one fewer, without a floor) disguise-detection circle on
// every cell of the circle.
void disguise_detect_add_at(FogState& fog, InternedId house, std::int32_t x, std::int32_t y, std::uint16_t radius);
void disguise_detect_remove_at(FogState& fog, InternedId house, std::int32_t x, std::int32_t y, std::uint16_t radius);

// Whether the house senses an object at the lepton coordinate; a building
// is sensed at the middle of its foundation (width, height in cells).
bool senses_point_for_house(const FogState& fog, InternedId house, std::int32_t x_leptons, std::int32_t y_leptons,
                            std::optional<std::pair<std::int32_t, std::int32_t>> foundation);
bool detects_disguise_for_house(const FogState& fog, InternedId house, std::int32_t x, std::int32_t y);

std::optional<BuildingSensorDeposit> npatch_sensor_deposit(const FogState& fog, std::uint64_t building);

}  // namespace sim::vision::sensors
