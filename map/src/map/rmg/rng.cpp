#include "map/rmg/rng.h"

#include <bit>

#include "map/rmg/x87.h"

namespace map::rmg::rng {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

std::int32_t RmgRng::uniform(std::int32_t lo, std::int32_t hi) {
  const auto width = static_cast<std::int32_t>(static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo) + 1u);
  if (lo >= 0 && width > 0 && width <= kExactWidth) {
    // w n is exact in 53 bits and every chop below lands on the same side of
    // each integer, so the value is lo + floor(w n (2^-32 + 2^-64)).
    const std::uint64_t wn = static_cast<std::uint64_t>(next_word()) * static_cast<std::uint64_t>(width);
    const unsigned __int128 scaled = static_cast<unsigned __int128>(wn) * ((1ull << 32) + 1u);
    return lo + static_cast<std::int32_t>(static_cast<std::uint64_t>(scaled >> 64));
  }
  const X87Value n = X87Chop53::load_i32(width);
  const X87Value c = x87::unit_scale();
  const X87Value low = X87Chop53::load_i32(lo);
  for (;;) {
    X87Value t = X87Chop53::mul(x87::load_word(next_word()), n);
    t = X87Chop53::mul(t, c);
    t = X87Chop53::add(t, low);
    const std::int32_t value = X87Chop53::ftol_f64_low_masked(x87::store_f64(t));
    if (value <= hi) return value;
  }
}

double RmgRng::next_unit() { return x87::store_f64(X87Chop53::mul(x87::load_word(next_word()), x87::unit_scale())); }

}  // namespace map::rmg::rng
