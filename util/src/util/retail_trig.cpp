/*
 * Turns angles and sines into table entries and hands each result back as an x87 value. Sines and
 * cosines share one table: radians are scaled to an index angle, the index angle is folded to an
 * entry, and a cosine reads further on in the same table. Arc sines come from a second table, and
 * an arc cosine is pi/2 minus the arc sine read there. Each table is filled on its first use and
 * only read afterwards.
 */
#include "util/retail_trig.h"

#include <cmath>

#include "util/native_x87/masked.h"
#include "util/panic.h"
#include "util/retail_trig/sine_table.h"
#include "util/wrapping.h"

namespace util::retail_trig {

namespace {

using native_x87::NativeF32Bits;
using native_x87::X87Chop53;
using native_x87::X87Value;

constexpr std::uint32_t kRadiansToIndex = 0x4522F983;  // 2607.594482421875, the single nearest 8192/pi
constexpr std::uint64_t kHalfPi = 0x3FF921FB54442D18;

X87Value half_pi() { return *X87Chop53::load_f64(kHalfPi); }

}  // namespace

X87Value table_value(NativeF32Bits entry) {
  auto value = X87Chop53::load_f32(entry.bits());
  return value ? *value : X87Value::zero();
}

TrigTable::TrigTable() {
  entries_.reserve(kSineTableSize);
  for (std::uint32_t bits : kSineTableBits) entries_.push_back(NativeF32Bits::from_bits(bits));
}

const TrigTable& TrigTable::embedded() {
  static const TrigTable table;
  return table;
}

// Folds any index angle, negative or beyond a turn, to an entry in 0..8191. For -5, the division
// gives -2, the remainder becomes 8190, and the odd angle moves it on to 8191. For -3 the
// remainder is already 8191, so it stays there.
std::size_t TrigTable::sine_index(std::int32_t a) const {
  std::int32_t h = a / 2;
  std::int32_t r = h % 8192;
  if (r < 0) r += 8192;
  // An odd angle (of the two's-complement value) reads one entry on, except
  // at the end of the turn.
  if ((static_cast<std::uint32_t>(a) & 1u) != 0 && r < 8191) ++r;
  return static_cast<std::size_t>(r);
}

NativeF32Bits TrigTable::sin(std::int32_t index_angle) const { return entries_[sine_index(index_angle)]; }

// The sum is at most 8191 + 2048 = 10239, inside the 10241 entries, so a cosine needs no second
// wrap.
NativeF32Bits TrigTable::cos(std::int32_t index_angle) const { return entries_[sine_index(index_angle) + 2048]; }

namespace {

std::int32_t radians_to_index(const X87Value& radians) {
  using native_x87::MaskedX87Chop53;
  using native_x87::MaskedX87Value;
  MaskedX87Value p = MaskedX87Chop53::mul(MaskedX87Value::from(radians), MaskedX87Chop53::load_f32(kRadiansToIndex));
  return MaskedX87Chop53::ftol_i32_low_masked(p);
}

}  // namespace

X87Value TrigTable::sin_from_table(const X87Value& radians) const {
  return table_value(sin(radians_to_index(radians)));
}

X87Value TrigTable::cos_from_table(const X87Value& radians) const {
  return table_value(cos(radians_to_index(radians)));
}

AcosTable::AcosTable() {
  entries_.reserve(kSize);
  for (std::size_t k = 0; k < kSize; ++k) {
    // k = 0 gives -1, k = 2048 gives 0 and k = 4096 gives +1, which is why the table has an odd
    // size.
    double argument = static_cast<double>(k) / 2048.0 - 1.0;  // exact
    double asin = std::asin(argument);
    auto loaded = X87Chop53::load_f64(std::bit_cast<std::uint64_t>(asin));
    if (!loaded) invariant_failed("an arcsine of [-1, 1] is finite");
    auto stored = X87Chop53::store_f32(*loaded);
    if (!stored) invariant_failed("|asin| <= pi/2 fits binary32");
    entries_.push_back(NativeF32Bits::from_bits(*stored));
  }
}

const AcosTable& AcosTable::retail() {
  static const AcosTable table;
  return table;
}

std::pair<std::uint64_t, X87Value> AcosTable::asin_lookup(const X87Value& x) const {
  // Going through a double first means that any bits of x beyond double precision cannot change
  // the index.
  auto as_double = X87Chop53::store_f64(x);
  if (!as_double) invariant_failed("AsinFromTable takes a finite double");
  X87Value s = X87Chop53::add(*X87Chop53::load_f64(*as_double), X87Chop53::load_i32(1));
  // Raising the exponent by 11 multiplies by 2^11 without rounding. For x = 0.5, s goes from 1.5
  // to 3072, the entry built from 3072 / 2048 - 1 = 0.5. Zero is skipped because it has no
  // magnitude to scale.
  if (!s.is_zero()) s.exponent = util::wrapping::add(s.exponent, 11);  // x 2048, exact
  std::int32_t i = X87Chop53::ftol_i32_low_masked(s);
  // The retail lookup read outside its table here; an argument outside
  // [-1 - 1/2048, 1 + 1/2048) is a broken invariant.
  if (i < 0 || i > 4096) invariant_failed("an arcsine table index lies in 0..4096");
  auto index = static_cast<std::uint64_t>(i);
  return {index, table_value(entries_[index])};
}

std::pair<std::uint64_t, X87Value> AcosTable::acos_lookup(const X87Value& x) const {
  auto [index, asin] = asin_lookup(x);
  // The entry is a single and half_pi() a double, so for x = 1 the result is a tiny difference and
  // not exactly zero.
  return {index, X87Chop53::add(half_pi(), X87Chop53::neg(asin))};
}

X87Value AcosTable::acos_lookup_nan() const {
  // Entry 0 is the arc sine of -1, about -pi/2, so the result is close to pi.
  auto entry = X87Chop53::load_f32(entries_[0].bits());
  if (!entry) invariant_failed("finite Acos entry");
  return X87Chop53::add(half_pi(), X87Chop53::neg(*entry));
}

}  // namespace util::retail_trig
