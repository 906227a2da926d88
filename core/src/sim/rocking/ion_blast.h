#pragma once

// The ion blast's wave: how far from the blast an object lies on screen, and
// the tilt the wave's slope gives it.

#include <array>
#include <cstdint>
#include <optional>

#include "sim/rocking/rocking.h"

namespace sim::rocking::ion_blast {

// x, y, z in leptons.
using Point = std::array<std::int32_t, 3>;

// The screen distance in pixels from the blast to the object, plus 8.
std::int32_t projected_radius(const Point& blast, const Point& object);

// Sets both angles from the slope of the wave at the object's distance for
// the blast's stage; true when it did (false for an object at the blast's
// point). The state is created zeroed when absent; the velocities are kept.
bool apply(std::optional<RockingState>& state, const Point& blast, const Point& object, std::uint16_t facing,
           std::int32_t stage);

}  // namespace sim::rocking::ion_blast
