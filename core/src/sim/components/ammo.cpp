/*
 * Works out reload delays from a type's values and lowers an object's ammunition count when it
 * takes damage. The delay uses wrapping 32-bit integers, the reduction emulated x87 arithmetic.
 */
#include "sim/components/ammo.h"

#include "util/native_x87/masked.h"

namespace sim::ammo {

std::int32_t AmmoType::reload_delay(std::int32_t n) const {
  if (empty_reload != -1 && n == 0) return empty_reload;
  std::int32_t k = 1;
  // With reload 100, increment 10, wrap 5 and n 12, q is 2, k is 4 and the delay is 140. A wrap of
  // 0 skips the division and leaves k at 1.
  if (pip_wrap != 0) {
    const std::int32_t q = n / pip_wrap;
    k = static_cast<std::int32_t>(static_cast<std::uint32_t>(q) * static_cast<std::uint32_t>(q));
  }
  const std::uint32_t extra = static_cast<std::uint32_t>(k) * static_cast<std::uint32_t>(reload_increment);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(reload) + extra);
}

void TechnoAmmo::reduce_readiness(std::int32_t damage, std::int32_t strength, std::int32_t capacity,
                                  util::native_x87::NativeF32Bits factor) {
  using util::native_x87::MaskedX87Chop53;
  // Each step rounds, so reordering these operations could change the truncated result.
  auto q = MaskedX87Chop53::div(MaskedX87Chop53::load_i32(damage), MaskedX87Chop53::load_i32(strength));
  q = MaskedX87Chop53::mul(MaskedX87Chop53::load_f32(factor.bits()), q);
  q = MaskedX87Chop53::mul(MaskedX87Chop53::load_i32(capacity), q);
  const auto r = MaskedX87Chop53::sub(MaskedX87Chop53::load_i32(current), q);
  const std::int32_t left = MaskedX87Chop53::ftol_i32_low_masked(r);
  current = left < 0 ? 0 : left;
}

}  // namespace sim::ammo
