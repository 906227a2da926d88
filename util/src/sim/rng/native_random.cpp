#include "sim/rng/native_random.h"

#include <algorithm>
#include <bit>

#include "util/native_x87/masked.h"

namespace sim::rng::native_random {
namespace {

constexpr std::array<std::uint32_t, 4> kC1 = {0xBAA96887u, 0x1E17D32Cu, 0x03BCDC3Cu, 0x0F33D1B2u};
constexpr std::array<std::uint32_t, 4> kC2 = {0x4B0F3B58u, 0xE874F0C3u, 0x6955C5A6u, 0x55A7CA46u};

// The signed 32-bit value's shift right by 16 with the sign propagated, on its bits.
constexpr std::uint32_t shift_right_16_signed(std::uint32_t v) {
  return (v >> 16) | ((v & 0x80000000u) != 0 ? 0xFFFF0000u : 0u);
}

// The retail code works in signed 32-bit integers; the same bits come out of
// unsigned arithmetic, which wraps without undefined behaviour.
constexpr std::uint32_t mixed_word(std::uint32_t left, std::uint32_t right) {
  for (std::size_t r = 0; r < 4; ++r) {
    const std::uint32_t ia = right ^ kC1[r];
    const std::uint32_t lo = ia & 0xFFFFu;
    const std::uint32_t hi = shift_right_16_signed(ia);
    const std::uint32_t ib = lo * lo + ~(hi * hi);
    const std::uint32_t sw = shift_right_16_signed(ib) | (ib << 16);
    const std::uint32_t f = (sw ^ kC2[r]) + hi * lo;
    const std::uint32_t next_right = left ^ f;
    left = right;
    right = next_right;
  }
  return right;
}

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Value;
using util::native_x87::X87Chop53;

constexpr std::int32_t kThresholdMax = 0x7FFFFFFF;
// d = kStepNumerator x 2^-61.
constexpr std::uint64_t kStepNumerator = 0x40000001u;
constexpr std::uint64_t kOneBits = 0x3FF0000000000000ull;

}  // namespace

Words seeded_words(std::uint32_t seed) {
  Words words{};
  for (std::size_t i = 0; i < kTableWords; ++i) {
    words[i] = mixed_word(seed, static_cast<std::uint32_t>(i));
  }
  return words;
}

std::int32_t unit_draw_threshold(double p) {
  using namespace util::native_x87;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(p);
  const std::uint64_t magnitude = bits & ~kF64Sign;
  if (magnitude > kF64ExponentMask) return kThresholdMax;  // NaN
  if (magnitude == 0 || (bits & kF64Sign) != 0) return 0;
  if (magnitude >= kOneBits) return kThresholdMax;
  // p = m x 2^(e - 52), so p / d = m x 2^(e + 9) / kStepNumerator; e <= -1 here.
  const std::uint64_t biased = magnitude >> 52;
  const std::uint64_t fraction = magnitude & kF64FractionMask;
  const std::uint64_t m = biased == 0 ? fraction : fraction | kX87Hidden;
  const std::int64_t e = biased == 0 ? -1022 : static_cast<std::int64_t>(biased) - 1023;
  const std::int64_t shift = e + 9;
  unsigned __int128 numerator = m;
  unsigned __int128 denominator = kStepNumerator;
  if (shift >= 0) {
    numerator <<= shift;
  } else {
    // Past 2^53 the denominator exceeds every m: the smallest threshold.
    if (-shift >= 64) return 1;
    denominator <<= -shift;
  }
  const unsigned __int128 t = (numerator + denominator - 1) / denominator;
  return static_cast<std::int32_t>(std::min<unsigned __int128>(t, kThresholdMax));
}

MinutesTimer minutes_timer_frames(double minutes, std::int32_t draw) {
  using M = MaskedX87Chop53;
  const MaskedX87Value loaded = M::load_f64(std::bit_cast<std::uint64_t>(minutes));
  // Both durations went through double variables: stored, then loaded back.
  const std::uint64_t full_bits = M::store_f64_masked_chop(M::mul(loaded, M::load_i32(1800)));
  const std::uint64_t quarter_bits = M::store_f64_masked_chop(M::mul(loaded, M::load_i32(450)));
  const MinutesTimer none{0, util::native_x87::NativeF64Bits::from_bits(full_bits)};
  const MaskedX87Value full = M::load_f64(full_bits);
  const MaskedX87Value quarter = M::load_f64(quarter_bits);
  const MaskedX87Value u = M::mul(M::load_i32(draw), M::load_f64(kUnitDrawStepBits));
  const MaskedX87Value product = M::mul(M::add(full, M::neg(quarter)), u);
  if (!full.is_finite() || !quarter.is_finite() || !product.is_finite()) return none;
  const util::native_x87::X87Value sum = X87Chop53::add(product.finite(), quarter.finite());
  return MinutesTimer{X87Chop53::ftol_i32_low_masked(sum), none.full};
}

}  // namespace sim::rng::native_random
