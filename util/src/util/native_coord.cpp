/*
 * Interpolates integer coordinates through X87Value and measures squared distances in integers.
 * The distance functions choose between a 64-bit sum, a wrapping 32-bit sum and a capped sum, and
 * they can disagree for far points, so distances to be compared should come from the same flags.
 */
#include "util/native_coord.h"

#include <span>

#include "util/panic.h"

namespace util::native_coord {

namespace {

using native_x87::X87Chop53;
using native_x87::X87Value;

template <std::size_t N>
std::array<std::int32_t, N> interpolate_n(const std::array<std::int32_t, N>& a, const std::array<std::int32_t, N>& b,
                                          const X87Value& t) {
  // The weight of a is computed once and shared by the coordinates. For 10 and 20 with t = 0.25
  // the result is 7.5 + 5 = 12.5, truncated to 12.
  X87Value u = X87Chop53::sub(X87Chop53::load_i32(1), t);
  std::array<std::int32_t, N> out{};
  for (std::size_t k = 0; k < N; ++k) {
    X87Value r =
        X87Chop53::add(X87Chop53::mul(X87Chop53::load_i32(a[k]), u), X87Chop53::mul(X87Chop53::load_i32(b[k]), t));
    auto v = X87Chop53::ftol_i64(r);
    if (!v) invariant_failed("finite signed-coordinate interpolation fits i64");
    // A result beyond 32 bits wraps: 4000000000 becomes -294967296.
    out[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*v)));
  }
  return out;
}

// Sums of squares of 64-bit differences, wrapping through unsigned
// arithmetic (exact for every difference below 2^31).
std::int64_t wide_sum(std::span<const std::int32_t> a, std::span<const std::int32_t> b) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Widened before subtracting, so the difference itself cannot overflow. A negative difference
    // squares correctly modulo 2^64.
    std::uint64_t d = static_cast<std::uint64_t>(static_cast<std::int64_t>(a[i]) - b[i]);
    sum += d * d;
  }
  return static_cast<std::int64_t>(sum);
}

// The retail 32-bit arithmetic, wrapping, sign-extended.
std::int64_t narrow_sum(std::span<const std::int32_t> a, std::span<const std::int32_t> b) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint32_t d = static_cast<std::uint32_t>(a[i]) - static_cast<std::uint32_t>(b[i]);
    sum += d * d;
  }
  // The sum can come out negative: a difference of 50000 on one axis squares to 2500000000 and
  // returns -1794967296.
  return static_cast<std::int32_t>(sum);
}

}  // namespace

Xy interpolate(const Xy& a, const Xy& b, const X87Value& t) { return interpolate_n(a, b, t); }
Xyz interpolate(const Xyz& a, const Xyz& b, const X87Value& t) { return interpolate_n(a, b, t); }

std::int64_t squared_xy_leptons_for_map(const Xy& a, const Xy& b, bool wide) {
  return wide ? wide_sum(a, b) : narrow_sum(a, b);
}

std::int64_t squared_xy_distance_for_map(const Xy& a, const Xy& b, bool saturate, bool wide) {
  // The wide flag wins over saturate.
  if (wide || !saturate) return squared_xy_leptons_for_map(a, b, wide);
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    // The difference wraps at 32 bits before it is widened. Two such squares add up to at most
    // 2^63, which the unsigned sum holds; the difference of 50000 now returns 2147483647.
    auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(a[i]) - static_cast<std::uint32_t>(b[i]));
    std::int64_t d64 = d;
    sum += static_cast<std::uint64_t>(d64 * d64);
  }
  return sum > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int64_t>(sum);
}

std::int64_t squared_xyz_leptons_for_map(const Xyz& a, const Xyz& b, bool wide) {
  return wide ? wide_sum(a, b) : narrow_sum(a, b);
}

}  // namespace util::native_coord
