#pragma once

// A point moved a given distance from another in one of 256 random
// directions, kept on the map: where instant projectiles show their
// explosion, where cluster repetitions land, and the other scatters that
// share it.

#include <array>
#include <cstdint>
#include <utility>

namespace sim::rng {
class SimRng;
}

namespace sim::combat::inviso_scatter {

// The direction tables as 32-bit float bits, indexed by a binary angle of
// 256 steps: k = 0 points to negative y, 64 to positive x, 128 to positive y
// and 192 to negative x.
extern const std::array<std::uint32_t, 256> kCosineSamples;
extern const std::array<std::uint32_t, 256> kSineSamples;

// The point (x, y) moved by `distance` leptons in the direction of the low
// 8 bits of the generator's next value: x + cos[k] x distance and
// y - sin[k] x distance at 53-bit precision, each truncated towards zero. A
// moved point whose cell (coordinates / 256, truncated, compared unsigned)
// is not below `side` on both axes gives (x, y) unchanged; a side of 0
// keeps every point. With `snap`, each coordinate of the result moves to
// the centre of its cell.
std::pair<std::int32_t, std::int32_t> random_direction_coord(std::int64_t side, rng::SimRng& rng, std::int32_t x,
                                                             std::int32_t y, std::int32_t distance, bool snap);

}  // namespace sim::combat::inviso_scatter
