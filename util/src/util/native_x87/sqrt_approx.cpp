#include "util/native_x87/sqrt_approx.h"

#include <cmath>

#include "util/panic.h"

namespace util::native_x87 {

namespace {

constexpr std::uint32_t kOneBits = 0x3F800000u;

// The table root of a single's bits (with the sign already cleared and not
// zero), computed modulo 2^32 as the retail code does.
std::uint32_t table_root_bits(std::uint32_t magnitude_bits) {
  std::int32_t e = static_cast<std::int32_t>(magnitude_bits >> 23) - 127;  // a subnormal counts as E = -127
  std::uint32_t index = (static_cast<std::uint32_t>(e) & 1u) * 8192u + ((magnitude_bits >> 10) & 0x1FFFu);
  std::uint32_t half_exponent = static_cast<std::uint32_t>(e >> 1);  // floor(E / 2)
  return sqrt_approx_table()[index] + (half_exponent << 23) + kOneBits;
}

// A positive normal single's value cut to an integer (below 2^31 here).
std::int32_t truncate_positive_f32(std::uint32_t bits) {
  std::int32_t e = static_cast<std::int32_t>(bits >> 23) - 127;
  if (e < 0) return 0;
  std::uint64_t mantissa = (bits & kF32FractionMask) | 0x800000u;
  std::uint64_t value = e <= 23 ? mantissa >> (23 - e) : mantissa << (e - 23);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// At most three components, each below 2^25 in magnitude: the sum of squares
// is below 2^52, so each step up to the single store is exact and integers
// give the same result as the x87 route. None when the components do not
// take this path.
std::optional<std::int32_t> exact_length(std::span<const std::int32_t> c) {
  if (c.size() > 3) return std::nullopt;
  std::uint64_t sum = 0;
  for (const std::int32_t v : c) {
    const std::uint64_t m = v < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(v)) : v;
    if (m >= (1u << 25)) return std::nullopt;
    sum += m * m;
  }
  return length_of_exact_sum(sum);
}

std::array<std::int32_t, 3> differences(const LeptonPoint& a, const LeptonPoint& b) {
  std::array<std::int32_t, 3> d{};
  for (std::size_t i = 0; i < 3; ++i) {
    d[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(a[i]) - static_cast<std::uint32_t>(b[i]));
  }
  return d;
}

}  // namespace

// The sum cut to a single (exponent p, the 23 bits after the leading one),
// its table root cut to an integer.
std::int32_t length_of_exact_sum(std::uint64_t sum) {
  if (sum == 0) return 0;
  int p = 63 - std::countl_zero(sum);
  std::uint32_t fraction = static_cast<std::uint32_t>((sum << (63 - p)) >> 40) & kF32FractionMask;
  std::uint32_t single = (static_cast<std::uint32_t>(p + 127) << 23) | fraction;
  return truncate_positive_f32(table_root_bits(single));
}

std::uint32_t sqrt_approx_table_entry(std::uint32_t index) {
  double d = index < 8192 ? 1.0 + static_cast<double>(index) / 8192.0
                          : 2.0 * (1.0 + static_cast<double>(index - 8192) / 8192.0);
  // sqrt is correctly rounded on every IEEE platform; the rest is exact.
  return static_cast<std::uint32_t>((std::sqrt(d) - 1.0) * 8388608.0);
}

const std::array<std::uint32_t, kSqrtTableSize>& sqrt_approx_table() {
  static const std::array<std::uint32_t, kSqrtTableSize> table = [] {
    std::array<std::uint32_t, kSqrtTableSize> t{};
    for (std::uint32_t i = 0; i < kSqrtTableSize; ++i) t[i] = sqrt_approx_table_entry(i);
    return t;
  }();
  return table;
}

const std::array<std::int32_t, kHeightTableSize>& height_table() {
  static const std::array<std::int32_t, kHeightTableSize> table = [] {
    std::array<std::int32_t, kHeightTableSize> t{};
    for (std::size_t z = 0; z < kHeightTableSize; ++z) {
      auto pixels = adjust_for_z_with_multiplier(static_cast<std::int32_t>(z), kStandardHeightMultiplier);
      if (!pixels) invariant_failed("the verified finite standard multiplier maps every i32 Z into i32");
      t[z] = *pixels;
    }
    return t;
  }();
  return table;
}

X87Result<std::uint32_t> sqrt_approx_f32(const X87Value& v) {
  auto stored = X87Chop53::store_f32(v);
  if (!stored) return std::unexpected(stored.error());
  std::uint32_t magnitude = *stored & ~kF32Sign;
  if (magnitude == 0) return 0u;
  return table_root_bits(magnitude);
}

std::int32_t sqrt_approx_length(std::span<const std::int32_t> components) {
  if (components.empty()) invariant_failed("a length has at least one component");
  if (const auto exact = exact_length(components)) return *exact;
  X87Value first = X87Chop53::load_i32(components[0]);
  X87Value acc = X87Chop53::mul(first, first);
  for (std::int32_t c : components.subspan(1)) {
    X87Value v = X87Chop53::load_i32(c);
    acc = X87Chop53::add(acc, X87Chop53::mul(v, v));
  }
  auto root = sqrt_approx_f32(acc);
  if (!root) invariant_failed("a sum of i32 squares is a finite f32");
  auto loaded = X87Chop53::load_f32(*root);
  if (!loaded) invariant_failed("Sqrt_Approx always returns a finite normal or zero");
  return X87Chop53::ftol_i32_low_masked(*loaded);
}

std::int32_t distance_3d_leptons(const LeptonPoint& a, const LeptonPoint& b) {
  std::array<std::int32_t, 3> d = differences(a, b);
  return sqrt_approx_length(d);
}

std::int32_t object_distance(const LeptonPoint& a, const LeptonPoint& b, std::optional<Footprint> footprint) {
  std::array<std::int32_t, 3> d = differences(a, b);
  std::array<std::int32_t, 3> xzy{d[0], d[2], d[1]};
  std::int32_t length = sqrt_approx_length(xzy);
  if (!footprint) return length;
  std::int64_t reduced =
      static_cast<std::int64_t>(length) - (static_cast<std::int64_t>(footprint->width) + footprint->height) * 64;
  return reduced < 0 ? 0 : static_cast<std::int32_t>(reduced);
}

X87Result<std::int32_t> adjust_for_z_with_multiplier(std::int32_t z, std::uint64_t multiplier_bits) {
  auto m = X87Chop53::load_f64(multiplier_bits);
  if (!m) return std::unexpected(m.error());
  X87Value p = X87Chop53::mul(X87Chop53::load_i32(z), *m);
  // The retail rule's extra pixel from 728 leptons up.
  if (z >= 728) p = X87Chop53::add(p, X87Chop53::load_i32(1));
  p = X87Chop53::add(p, X87Value{kX87Hidden, -1, false});
  auto pixels = X87Chop53::ftol_i64(p);
  if (!pixels) return std::unexpected(pixels.error());
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*pixels)));
}

std::int32_t adjust_for_z_standard(std::int32_t z) {
  if (z >= 0 && z < static_cast<std::int32_t>(kHeightTableSize)) return height_table()[static_cast<std::size_t>(z)];
  auto pixels = adjust_for_z_with_multiplier(z, kStandardHeightMultiplier);
  if (!pixels) invariant_failed("the verified finite standard multiplier maps every i32 Z into i32");
  return *pixels;
}

}  // namespace util::native_x87
