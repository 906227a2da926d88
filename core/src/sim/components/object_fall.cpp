#include "sim/components/object_fall.h"

#include <algorithm>

#include "util/native_x87.h"

namespace sim::object_fall {

// `a` is the parachute limit, `b` the free-fall limit and `e` the extension
// rules switch. A free fall without the extension takes 1.4 off in 53-bit
// precision, truncated toward zero by the retail conversion (which wraps
// below the 32-bit range).
void ObjectFallState::advance_rate(std::int32_t a, std::int32_t b, std::int32_t e) {
  using util::native_x87::X87Chop53;
  if (e != 0 || parachuted) {
    const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(rate) - 1u);
    rate = std::max(next, parachuted ? a : b);
    return;
  }
  constexpr std::uint64_t kOnePointFour = 0x3FF6666666666666ull;
  const auto step = X87Chop53::load_f64(kOnePointFour);
  const auto next = X87Chop53::ftol_i32_low_masked(X87Chop53::sub(X87Chop53::load_i32(rate), *step));
  rate = std::max(next, b);
}

}  // namespace sim::object_fall
