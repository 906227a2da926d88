/*
 * Converts between eight compass directions, cell steps, 8-bit facings and projected points.
 * Directions run clockwise from 0 at dy = -1, and kDeltas is the one table that ties them to
 * steps, so its order must match the arithmetic on direction numbers. Projected points are sorted
 * by slope with the X87Chop53 helpers instead of native floating point.
 */
#include "util/direction.h"

#include "util/native_x87.h"
#include "util/panic.h"

namespace util::direction {

namespace {

using native_x87::X87Chop53;
using native_x87::X87Value;

constexpr std::array<CellDelta, 8> kDeltas{{{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

// Sine-table entry 512 over entry 2560 and 1536 over 3584, each quotient cut
// to 53 bits.
constexpr std::uint64_t kTangentOneSixteenth = 0x3FDA8279A061EB64;     // T1
constexpr std::uint64_t kTangentThreeSixteenths = 0x4003504F2E96FC59;  // T2

// Clears the sign after loading, since negating INT32_MIN as an integer would overflow.
X87Value magnitude(std::int32_t v) {
  X87Value x = X87Chop53::load_i32(v);
  x.negative = false;
  return x;
}

}  // namespace

std::optional<CellDelta> direction_delta(std::uint8_t direction) {
  if (direction >= 8) return std::nullopt;
  return kDeltas[direction];
}

CellDelta cell_delta_unchecked(std::uint8_t direction) { return kDeltas[direction & 7u]; }

std::uint8_t direction_from_facing(std::uint8_t facing8) {
  // Adding half a 32-step sector rounds to the nearest direction; the mask wraps the top, so 239
  // gives 7 and 240 gives 0.
  return static_cast<std::uint8_t>(((facing8 + 16) >> 5) & 7);
}

CellDelta delta_from_facing(std::uint8_t facing8) { return kDeltas[direction_from_facing(facing8)]; }

std::optional<std::uint8_t> opposite_direction(std::uint8_t direction) {
  if (direction >= 8) return std::nullopt;
  return static_cast<std::uint8_t>(direction ^ 4u);
}

std::optional<std::uint8_t> direction_from_delta(std::int32_t dx, std::int32_t dy) {
  for (std::uint8_t d = 0; d < 8; ++d) {
    if (kDeltas[d][0] == dx && kDeltas[d][1] == dy) return d;
  }
  return std::nullopt;
}

std::uint8_t direction_from_projected(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  auto dx = static_cast<std::int32_t>(static_cast<std::uint32_t>(x1) - static_cast<std::uint32_t>(x0));
  // Subtracts as unsigned so that far apart points wrap instead of overflowing; up swaps the
  // operands because y grows downwards.
  auto up = static_cast<std::int32_t>(static_cast<std::uint32_t>(y0) - static_cast<std::uint32_t>(y1));
  // Settles the vertical case before dx becomes the divisor; two equal points give 4.
  if (dx == 0) return up > 0 ? 0 : 4;
  if (up == 0) return dx > 0 ? 2 : 6;
  auto q = X87Chop53::div(magnitude(up), magnitude(dx));
  if (!q) invariant_failed("nonzero projected dx divides exactly in the verified finite domain");
  X87Value t1 = *X87Chop53::load_f64(kTangentOneSixteenth);
  X87Value t2 = *X87Chop53::load_f64(kTangentThreeSixteenths);
  std::strong_ordering vs_t1 = X87Chop53::compare(*q, t1);
  std::strong_ordering vs_t2 = X87Chop53::compare(*q, t2);
  bool horizontal;
  bool vertical;
  std::uint8_t diagonal;
  // The comparisons differ by quadrant so that a slope exactly on a sector border always takes the
  // counterclockwise neighbour: at T1, 1 wins over 2, but 2 wins over 3.
  if ((up > 0) == (dx > 0)) {
    horizontal = vs_t1 < 0;
    vertical = vs_t2 >= 0;
    diagonal = dx > 0 ? 1 : 5;
  } else {
    horizontal = vs_t1 <= 0;
    vertical = vs_t2 > 0;
    diagonal = dx > 0 ? 3 : 7;
  }
  if (horizontal) return dx > 0 ? 2 : 6;
  if (vertical) return up > 0 ? 0 : 4;
  return diagonal;
}

}  // namespace util::direction
