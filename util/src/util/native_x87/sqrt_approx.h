#pragma once

// The retail square root: a table of 16,384 23-bit fractions indexed by the
// low exponent bit and the top 13 fraction bits of a single, instead of the
// unit's square-root instruction. Every length and distance of the
// simulation inherits the table's small errors. Also the retail height
// offsets (leptons to screen pixels).

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "util/native_x87.h"

namespace util::native_x87 {

inline constexpr std::size_t kSqrtTableSize = 16384;
inline constexpr std::size_t kHeightTableSize = 16384;
// The standard lepton-to-pixel height multiplier, 0.14350360082660085.
inline constexpr std::uint64_t kStandardHeightMultiplier = 0x3FC25E5374344960ull;

// Entry i: the 23-bit fraction of sqrt(1 + i/8192) below 8192, of
// sqrt(2 (1 + (i - 8192)/8192)) from 8192 on, cut toward zero.
std::uint32_t sqrt_approx_table_entry(std::uint32_t index);

// The process-wide tables, built once on first use.
const std::array<std::uint32_t, kSqrtTableSize>& sqrt_approx_table();
const std::array<std::int32_t, kHeightTableSize>& height_table();

// The table root of v cut to a single; the sign is ignored and the result is
// a finite normal single or +0. Fails only when v does not fit a single.
X87Result<std::uint32_t> sqrt_approx_f32(const X87Value& v);

// The length of an integer vector through the table; stops the program for
// an empty vector.
std::int32_t sqrt_approx_length(std::span<const std::int32_t> components);

// The length of at most three components below 2^25 in magnitude from the
// exact sum of their squares (below 2^52, which the x87 route sums without
// loss).
std::int32_t length_of_exact_sum(std::uint64_t sum);

// The exact sum of the squares of at most three components, what
// `length_of_exact_sum` takes; none when a component is 2^25 or more in
// magnitude.
template <std::size_t N>
std::optional<std::uint64_t> exact_square_sum(const std::array<std::int32_t, N>& c) {
  static_assert(N >= 1 && N <= 3);
  std::uint64_t sum = 0;
  for (const std::int32_t v : c) {
    const std::uint64_t m = v < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(v)) : v;
    if (m >= (std::uint64_t{1} << 25)) return std::nullopt;
    sum += m * m;
  }
  return sum;
}

namespace detail {

// The exact path of the fixed-size lengths, on the x87 route when a
// component is too large for it.
template <std::size_t N>
std::int32_t fixed_length(const std::array<std::int32_t, N>& c) {
  if (const auto sum = exact_square_sum(c)) return length_of_exact_sum(*sum);
  return sqrt_approx_length(std::span<const std::int32_t>(c));
}

}  // namespace detail

inline std::int32_t sqrt_approx_length(const std::array<std::int32_t, 2>& c) { return detail::fixed_length(c); }
inline std::int32_t sqrt_approx_length(const std::array<std::int32_t, 3>& c) { return detail::fixed_length(c); }

using LeptonPoint = std::array<std::int32_t, 3>;

// A building's foundation, in cells.
struct Footprint {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The length of a - b, in the order (x, y, z).
std::int32_t distance_3d_leptons(const LeptonPoint& a, const LeptonPoint& b);
// The length of a - b in the order (x, z, y), less (width + height) x 64 for
// a footprint and never negative.
std::int32_t object_distance(const LeptonPoint& a, const LeptonPoint& b, std::optional<Footprint> footprint);

// trunc(z x m + 0.5), one pixel more from 728 leptons up.
X87Result<std::int32_t> adjust_for_z_with_multiplier(std::int32_t z, std::uint64_t multiplier_bits);
std::int32_t adjust_for_z_standard(std::int32_t z);

}  // namespace util::native_x87
