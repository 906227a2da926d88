#pragma once

// The emulated arithmetic the rocking operations share: masked x87 values
// (an infinity or a NaN flows on instead of stopping) with the comparisons
// written as the retail code tests them (an unordered comparison is false).

#include <cstdint>
#include <string_view>

#include "util/native_x87.h"
#include "util/native_x87/masked.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/retail_trig.h"

namespace sim::rocking::arith {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::MaskedX87Value;
using util::native_x87::NativeF32Bits;
using M = MaskedX87Chop53;
using V = MaskedX87Value;

inline V f32(NativeF32Bits bits) { return M::load_f32(bits.bits()); }
inline V f32(std::uint32_t bits) { return M::load_f32(bits); }
inline V f64(std::uint64_t bits) { return M::load_f64(bits); }
inline V i32(std::int32_t x) { return M::load_i32(x); }
inline NativeF32Bits chop(const V& v) { return NativeF32Bits::from_bits(M::store_f32_masked_chop(v)); }
// Stored as a double and loaded back.
inline V as_double(const V& v) { return M::load_f64(M::store_f64_masked_chop(v)); }

inline V add(const V& a, const V& b) { return M::add(a, b); }
inline V sub(const V& a, const V& b) { return M::sub(a, b); }
inline V mul(const V& a, const V& b) { return M::mul(a, b); }
inline V div(const V& a, const V& b) { return M::div(a, b); }
inline V neg(const V& a) { return M::neg(a); }
inline V abs(const V& a) { return a.negative() ? a.negated() : a; }

inline bool gt(const V& a, const V& b) { return M::compare(a, b) == MaskedX87Ordering::Greater; }
inline bool lt(const V& a, const V& b) { return M::compare(a, b) == MaskedX87Ordering::Less; }
inline bool ge(const V& a, const V& b) { return gt(a, b) || M::compare(a, b) == MaskedX87Ordering::Equal; }
inline bool eq(const V& a, const V& b) { return M::compare(a, b) == MaskedX87Ordering::Equal; }

// The double nearest 2e-5: a distance or a motion below it counts as none.
inline constexpr std::uint64_t kDeadZone = 0x3EF4F8B588E368F1ull;

// A coordinate difference as the retail code takes it: 32-bit integer
// arithmetic (wrapping), loaded exactly and stored to a single.
inline V difference(std::int32_t a, std::int32_t b) {
  return f32(chop(i32(static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b)))));
}

// A value of the state, which holds only finite singles.
inline V state(NativeF32Bits bits) {
  const V v = f32(bits);
  if (!v.is_finite()) util::invariant_failed("finite rocking state");
  return v;
}

// The table root cut to a single; a value that does not fit one stops the
// program with the sentence.
inline V root(const V& v, std::string_view sentence) {
  if (!v.is_finite()) util::invariant_failed(sentence);
  const auto bits = util::native_x87::sqrt_approx_f32(v.finite());
  if (!bits) util::invariant_failed(sentence);
  return f32(*bits);
}

// The sine and cosine of a 16-bit facing: its radians times the single
// nearest 8192/pi, truncated to a table index.
struct SinCos {
  V s;
  V c;
};
SinCos facing_sin_cos(std::uint16_t facing);
// The same for an angle in radians.
SinCos radians_sin_cos(const V& radians);

// The lean of a planar direction against a facing: the direction (dx, dy)
// is cut to unit length when it has one; k is the stored cosine term, s the
// sine term's magnitude (the table root of its square) signed so that
// rotating (k, s) by the facing gives back the direction within 0.0002.
struct Lean {
  V k;
  V s;
};
Lean lean(V& dx, V& dy, const SinCos& facing);

}  // namespace sim::rocking::arith
