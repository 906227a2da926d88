#pragma once

// The distance questions of a range check, on lepton coordinates with height:
// no world, no rules, so the movers below the combat folder ask them too.

#include <cstdint>

namespace sim::combat::in_range {

// A lepton coordinate with height.
struct Coord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(Coord, Coord) = default;
};

// The Sqrt_Approx length of the three-dimensional difference.
std::int32_t length_3d(Coord a, Coord b);
// Whether a non-zero minimum range finds the target too near.
bool minimum_range_blocks(std::int32_t minimum, Coord source, Coord target);
// reach >= distance (two-dimensional when planar).
bool direct_reaches(Coord source, Coord target, std::int32_t reach, bool planar);

}  // namespace sim::combat::in_range
