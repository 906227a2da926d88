/*
 * Ranks experience held as float bits, adds to it under a cap and measures the change in
 * hundredths; a separate function gives a mover's speed per second. Ranking, adding and the speed
 * factors go through the masked x87 helpers, whose chopped results depend on the order of
 * operations, so regrouping a formula can change its outcome.
 */
#include "sim/combat/veterancy/experience.h"

#include <bit>
#include <cmath>

#include "sim/game_entity/combat/veterancy.h"
#include "util/fixed_math.h"
#include "util/native_x87/masked.h"

namespace sim::combat::veterancy {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;

bool at_least(util::native_x87::NativeF32Bits v, std::uint32_t bound) {
  const auto order = MaskedX87Chop53::compare(MaskedX87Chop53::load_f32(v.bits()), MaskedX87Chop53::load_f32(bound));
  // Any other outcome of the comparison counts as below the bound.
  return order == MaskedX87Ordering::Greater || order == MaskedX87Ordering::Equal;
}

// trunc(x x 100) of a single in native double; a value outside the 64-bit
// range gives 0.
std::int64_t hundredths(util::native_x87::NativeF32Bits v) {
  const double x = static_cast<double>(std::bit_cast<float>(v.bits())) * 100.0;
  // Written as a negated range test so that a NaN, which fails both comparisons, also gives 0 and
  // never reaches the cast.
  if (!(x > -9.2e18 && x < 9.2e18)) return 0;
  return static_cast<std::int64_t>(x);
}

}  // namespace

std::uint8_t rank_level(util::native_x87::NativeF32Bits raw) {
  // The higher bound goes first because an elite value passes the veteran test too; 1.5 falls
  // through to rank 1.
  if (at_least(raw, kRawElite)) return 2;
  if (at_least(raw, kRawVeteran)) return 1;
  return 0;
}

util::native_x87::NativeF32Bits accumulate(util::native_x87::NativeF32Bits v, std::int32_t cost, std::int32_t points,
                                           util::native_x87::NativeF64Bits ratio, util::native_x87::NativeF64Bits cap) {
  using X = MaskedX87Chop53;
  // The gain is points / (cost x ratio): 600 points at cost 1000 and ratio 3 add 0.2.
  auto sum =
      X::add(X::load_f32(v.bits()), X::div(X::load_i32(points), X::mul(X::load_i32(cost), X::load_f64(ratio.bits()))));
  const auto limit = X::load_f64(cap.bits());
  const auto order = X::compare(sum, limit);
  if (order == MaskedX87Ordering::Greater || order == MaskedX87Ordering::Equal) sum = limit;
  return util::native_x87::NativeF32Bits::from_bits(X::store_f32_masked_chop(sum));
}

std::int64_t experience_gain(util::native_x87::NativeF32Bits before, util::native_x87::NativeF32Bits after) {
  // Unsigned subtraction wraps where signed could overflow. Going from 1.0 to 1.25 gives 25, and a
  // drop gives a negative gain.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(hundredths(after)) -
                                   static_cast<std::uint64_t>(hundredths(before)));
}

std::int32_t mover_speed_leptons_per_second(const MoverSpeedInput& input) {
  using X = MaskedX87Chop53;
  std::int32_t s = util::fixed_math::du2_speed_to_leptons_per_frame(input.rules_speed);
  const std::uint8_t kind = input.locomotor_kind;
  // Without a type, or with one of these three locomotor kinds, the rules speed is used with no
  // factor applied.
  if (input.has_type && kind != 3 && kind != 6 && kind != 7) {
    // Each stage cuts to a whole number before the next, so the stages cannot be merged: 7 x 0.5
    // gives 3 and then x 1.5 gives 4, while 7 x 0.75 would give 5.
    if (input.limpet_factor)
      s = X::ftol_i32_low_masked(X::mul(X::load_i32(s), X::load_f32(input.limpet_factor->bits())));
    if (input.type_factor.bits() != 0x3F800000u || input.caller_factor.bits() != 0x3FF0000000000000ull) {
      s = X::ftol_i32_low_masked(X::mul(X::mul(X::load_i32(s), X::load_f32(input.type_factor.bits())),
                                        X::load_f64(input.caller_factor.bits())));
    }
    if (input.veteran_speed) {
      s = X::ftol_i32_low_masked(X::mul(X::load_i32(s), X::load_f64(input.veteran_speed_rule.bits())));
    }
  }
  if (s == 0) return 0;
  // Fifteen frames make a second, and the result carries 16 fraction bits: 10 leptons a frame is
  // 150 a second, returned as 150 x 65536 = 9830400. Speeds too large for 32 bits stop at the
  // limits.
  const std::int64_t t = 15 * static_cast<std::int64_t>(s);
  if (t >= 65536) return INT32_MAX;
  if (t < -32768) return INT32_MIN;
  const std::int64_t per_second = t * 65536;
  // Still needed after the early tests, since 32768 to 65535 leptons a second pass them but
  // overflow once scaled.
  return per_second > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(per_second);
}

}  // namespace sim::combat::veterancy
