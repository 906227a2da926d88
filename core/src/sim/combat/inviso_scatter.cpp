/*
 * Draws one random direction, scales its table samples by the distance and adds them to the start
 * point, then keeps the move only if both coordinates stay on the map. The arithmetic goes through
 * the emulated x87 helpers rather than native floating point, and a bad sample or a result outside
 * 32 bits fails an invariant.
 */
#include "sim/combat/inviso_scatter.h"

#include <limits>

#include "sim/rng/sim_rng.h"
#include "util/native_x87.h"
#include "util/panic.h"

namespace sim::combat::inviso_scatter {

namespace {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

X87Value sample(std::uint32_t bits, const char* sentence) {
  const auto value = X87Chop53::load_f32(bits);
  if (!value) util::invariant_failed(sentence);
  return *value;
}

std::int32_t moved(std::int32_t from, const X87Value& step, const char* sentence) {
  // The sum is truncated, not the step: 1000 with a step of -0.5 gives 999.5 and so 999, where
  // truncating the step first would leave 1000.
  const auto at = X87Chop53::ftol_i64(X87Chop53::add(X87Chop53::load_i32(from), step));
  if (!at || *at < std::numeric_limits<std::int32_t>::min() || *at > std::numeric_limits<std::int32_t>::max()) {
    util::invariant_failed(sentence);
  }
  return static_cast<std::int32_t>(*at);
}

bool on_map(std::int32_t v, std::int64_t side) {
  // Truncation towards zero: -255 to -1 still lie in cell 0.
  return static_cast<std::int64_t>(static_cast<std::uint32_t>(v / 256)) < side;
}

std::int32_t cell_centre(std::int32_t v) {
  // Clears the low 8 bits and sets 128: 300 becomes 256, then 384.
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(v) & ~0xFFu) | 0x80u);
}

}  // namespace

std::pair<std::int32_t, std::int32_t> random_direction_coord(std::int64_t side, rng::SimRng& rng, std::int32_t x,
                                                             std::int32_t y, std::int32_t distance, bool snap) {
  // Exactly one value is drawn per call, even for a distance of 0 or a rejected move, so the
  // generator's sequence does not depend on the outcome.
  const std::size_t k = rng.next_u32() & 0xFFu;
  const X87Value d = X87Chop53::load_i32(distance);
  const X87Value dx = X87Chop53::mul(sample(kCosineSamples[k], "binary cosine sample is finite and normal"), d);
  const X87Value dy = X87Chop53::mul(sample(kSineSamples[k], "binary sine sample is finite or zero"), d);
  const std::int32_t nx = moved(x, dx, "Inviso X remains in the signed 32-bit map domain");
  const std::int32_t ny = moved(y, X87Chop53::neg(dy), "Inviso Y remains in the signed 32-bit map domain");
  std::pair<std::int32_t, std::int32_t> at{x, y};
  // Both axes are accepted or dropped together; a snap still applies to the start point after a
  // rejected move.
  if (on_map(nx, side) && on_map(ny, side)) at = {nx, ny};
  if (snap) at = {cell_centre(at.first), cell_centre(at.second)};
  return at;
}

}  // namespace sim::combat::inviso_scatter
