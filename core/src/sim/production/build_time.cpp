/*
 * Computes build times with emulated x87 operations, so the order of the operations and each
 * truncation to an integer are part of the result. Both formulas scale a cost-based time by the
 * country and type multipliers, derive a power factor, and hand both to finish, which divides by
 * the factor and applies the factory and wall multipliers. Regrouping terms or merging truncations
 * can shift the result by a frame.
 */
#include "sim/production/build_time.h"

#include "util/native_x87/masked.h"

namespace sim::production::build_time {

namespace {

using X = util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::MaskedX87Value;

constexpr std::uint64_t kNineTenths = 0x3FECCCCCCCCCCCCDull;
// The f32 nearest below 0.01, and the f64 nearest 0.01.
constexpr std::uint32_t kHundredthF32 = 0x3C23D70Au;
constexpr std::uint64_t kHundredthF64 = 0x3F847AE147AE147Bull;

std::int32_t trunc(const MaskedX87Value& v) { return X::ftol_i32_low_masked(v); }
const MaskedX87Value& one() {
  static const MaskedX87Value value = X::load_i32(1);
  return value;
}
// An unordered comparison is false here and in at_least, which decides how a NaN passes through
// the clamps below.
bool greater(const MaskedX87Value& a, const MaskedX87Value& b) {
  return X::compare(a, b) == MaskedX87Ordering::Greater;
}
bool at_least(const MaskedX87Value& a, const MaskedX87Value& b) {
  const auto order = X::compare(a, b);
  return order == MaskedX87Ordering::Greater || order == MaskedX87Ordering::Equal;
}

// The power ratio: 1 at full power or without drain, 0 without output.
MaskedX87Value power_ratio(const BuildTimeInputs& in) {
  if (in.power_output >= in.power_drain || in.power_drain == 0) return one();
  if (in.power_output == 0) return X::load_i32(0);
  // The drain cannot be zero here; an output of 50 against a drain of 100 gives 0.5.
  return X::div(X::load_i32(in.power_output), X::load_i32(in.power_drain));
}

// Truncates after each extra factory instead of raising the multiplier to a power: 9 frames, three
// factories and 0.75 give 6, then 4, where a single multiplication by 0.5625 would give 5. A
// multiplier that is not above 0 changes nothing.
std::int32_t multiply_by_factories(std::int32_t time, std::int32_t count, const MaskedX87Value& multiplier) {
  if (!greater(multiplier, X::load_i32(0))) return time;
  for (std::int32_t i = 1; i < count; ++i) time = trunc(X::mul(X::load_i32(time), multiplier));
  return time;
}

std::int32_t finish(const BuildTimeInputs& in, std::int32_t t2, const MaskedX87Value& factor,
                    const MaskedX87Value& multiple_factory) {
  // A smaller factor means a longer time: 100 frames at 0.5 become 200.
  std::int32_t time = trunc(X::div(X::load_i32(t2), factor));
  time = multiply_by_factories(time, in.factory_count, multiple_factory);
  if (in.wall_speed_applies) time = trunc(X::mul(X::load_i32(time), X::load_f64(in.wall_coefficient.bits())));
  return time;
}

}  // namespace

std::int32_t time_to_build(const BuildTimeInputs& in) {
  const std::int32_t base =
      trunc(X::mul(X::mul(X::load_i32(in.cost), X::load_f64(in.build_speed.bits())), X::load_f64(kNineTenths)));
  const std::int32_t t1 = trunc(X::mul(X::load_f32(in.country_multiplier.bits()), X::load_i32(base)));
  const std::int32_t t2 = trunc(X::mul(X::load_i32(t1), X::load_f32(in.type_multiplier.bits())));
  // The ratio is cut to single precision here, while the Onyx formula uses it unrounded.
  const MaskedX87Value ratio = X::load_f32(X::store_f32_masked_chop(power_ratio(in)));
  // A ratio of 0.5 with a penalty of 0.5 gives a factor of 0.75.
  MaskedX87Value factor = X::sub(one(), X::mul(X::sub(one(), ratio), X::load_f32(in.low_power_penalty.bits())));
  const MaskedX87Value minimum = X::load_f32(in.min_low_power.bits());
  // Written as "not greater" so that an unordered factor is replaced by the minimum too.
  if (!greater(factor, minimum)) factor = minimum;
  const MaskedX87Value maximum = X::load_f32(in.max_low_power.bits());
  // The maximum applies only under low power; at full power the factor may exceed it.
  if (!at_least(ratio, one()) && at_least(factor, maximum)) factor = maximum;
  // finish divides by the factor, so a zero or NaN left over from the limits is replaced.
  const auto zero = X::compare(factor, X::load_i32(0));
  if (zero == MaskedX87Ordering::Equal || zero == MaskedX87Ordering::Unordered) {
    factor = X::load_f32(kHundredthF32);
  }
  return finish(in, t2, factor, X::load_f32(in.multiple_factory.bits()));
}

// Dividing by 1000 first matters: cost 10 at speed 1.0 gives a chopped 0.01 and thus 8 frames,
// while the retail base gives 9.
std::int32_t onyx_type_build_time(std::int32_t cost, NativeF64Bits speed) {
  return trunc(
      X::mul(X::div(X::mul(X::load_f64(speed.bits()), X::load_i32(cost)), X::load_i32(1000)), X::load_i32(900)));
}

std::int32_t onyx_time_to_build(const BuildTimeInputs& in, const OnyxBuildTime& onyx) {
  const std::int32_t base = onyx_type_build_time(onyx.cost.value_or(in.cost), onyx.speed.value_or(in.build_speed));
  const std::int32_t t1 = trunc(X::mul(X::load_f32(in.country_multiplier.bits()), X::load_i32(base)));
  // Single precision drops low bits above 16777216, so 16777217 becomes 16777216.
  const MaskedX87Value t1_single = X::load_f32(X::store_f32_masked_chop(X::load_i32(t1)));
  const std::int32_t t2 = trunc(X::mul(X::load_f32(in.type_multiplier.bits()), t1_single));
  const MaskedX87Value ratio = power_ratio(in);
  // An override is read as f64 and a retail value as f32, so the same decimal can differ slightly.
  const auto real = [](const std::optional<NativeF64Bits>& over, NativeF32Bits retail) {
    return over ? X::load_f64(over->bits()) : X::load_f32(retail.bits());
  };
  const MaskedX87Value penalty = real(onyx.low_power_penalty, in.low_power_penalty);
  const MaskedX87Value minimum = real(onyx.min_low_power, in.min_low_power);
  const MaskedX87Value maximum = real(onyx.max_low_power, in.max_low_power);
  MaskedX87Value factor = X::sub(one(), X::mul(X::sub(one(), ratio), penalty));
  if (greater(minimum, factor)) factor = minimum;
  if (greater(one(), ratio) && greater(factor, maximum)) factor = maximum;
  const MaskedX87Value hundredth = X::load_f64(kHundredthF64);
  // Raises any factor below 0.01, negative ones included, whereas the retail formula replaces only
  // zero and NaN.
  if (greater(hundredth, factor)) factor = hundredth;
  return finish(in, t2, factor, real(onyx.multiple_factory, in.multiple_factory));
}

// A scale of 98304 is 1.5, so 100 frames become 9830400 >> 16 = 150. The early return also keeps a
// negative time as it is, which the product test would turn into 0.
std::int32_t apply_house_scale(std::int32_t time, std::int64_t scale) {
  if (scale == 65536) return time;
  // The product of an i32 and an i64 may leave 64 bits; it is taken
  // wrapping, as the engine's 64-bit multiply does.
  const auto product = static_cast<std::int64_t>(static_cast<std::uint64_t>(scale) *
                                                 static_cast<std::uint64_t>(static_cast<std::int64_t>(time)));
  if (product < 0) return 0;
  const std::int64_t shifted = product >> 16;
  return shifted > 2147483647 ? 2147483647 : static_cast<std::int32_t>(shifted);
}

}  // namespace sim::production::build_time
