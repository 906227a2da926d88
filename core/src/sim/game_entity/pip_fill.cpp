/*
 * Computes the filled pips of a bar, rounding half up for non-negative input by adding 0.5
 * (`kHalf` holds its bits) before truncating: 50 of 100 over 5 pips gives 2.5, then 3.0, so 3.
 */
#include "sim/game_entity/pip_fill.h"

#include "util/native_x87/masked.h"

namespace sim::game_entity::pip_fill {

std::int32_t rounded_pip_quantity(std::int32_t amount, std::int32_t capacity, std::int32_t pips) {
  using util::native_x87::MaskedX87Chop53;
  constexpr std::uint64_t kHalf = 0x3FE0000000000000;
  auto q = MaskedX87Chop53::div(MaskedX87Chop53::load_i32(amount), MaskedX87Chop53::load_i32(capacity));
  q = MaskedX87Chop53::mul(q, MaskedX87Chop53::load_i32(pips));
  q = MaskedX87Chop53::add(q, MaskedX87Chop53::load_f64(kHalf));
  return MaskedX87Chop53::ftol_i32_low_masked(q);
}

}  // namespace sim::game_entity::pip_fill
