#include "util/native_trig.h"

#include "util/native_trig/step_table.h"
#include "util/native_trig/tangent_table.h"
#include "util/panic.h"
#include "util/retail_trig.h"

namespace util::native_trig {

namespace {

using native_x87::NativeF32Bits;
using native_x87::X87Chop53;
using native_x87::X87Value;

constexpr std::uint64_t kRadiansToTangentIndex = 0x40845F306DC9C883;  // 2048/pi, 651.8986469044033

// M = (pi/32767 as a double) x (8192/pi as a single) = 1/4 + K x 2^-78,
// exactly; the facing's index angle is (16383 - s) x M truncated.
constexpr unsigned __int128 kFacingToIndexNumerator = (static_cast<unsigned __int128>(1) << 76) + 0x1FF56BA1CF5DE585ull;
constexpr int kFacingToIndexShift = 78;

std::int32_t facing_index_angle(std::uint16_t facing) {
  std::int32_t s = static_cast<std::int16_t>(facing);
  std::int32_t n = 16383 - s;
  unsigned __int128 magnitude = static_cast<unsigned __int128>(n < 0 ? -n : n) * kFacingToIndexNumerator;
  auto a = static_cast<std::int32_t>(magnitude >> kFacingToIndexShift);
  return n < 0 ? -a : a;
}

// Binary point of the fixed-point step sums: the table's smallest nonzero
// entries (about 1.2e-16, exponent -53) have their last bit at 2^-76.
constexpr int kFixedPoint = 76;

// v + step x entry, exactly, cut toward zero.
std::int32_t step_coordinate(std::int32_t v, std::int32_t step, NativeF32Bits entry, bool subtract) {
  std::uint32_t bits = entry.bits();
  std::uint32_t magnitude_bits = bits & ~native_x87::kF32Sign;
  if (step == 0 || magnitude_bits == 0) return v;
  std::int32_t biased = static_cast<std::int32_t>(magnitude_bits >> 23);
  std::int64_t mantissa = (magnitude_bits & native_x87::kF32FractionMask) | (biased != 0 ? 0x800000 : 0);
  // entry = mantissa x 2^(e - 150), e the biased exponent (1 for subnormals);
  // entries lie within [2^-53, 1].
  int shift = (biased != 0 ? biased : 1) - 150 + kFixedPoint;
  if (shift < 0 || shift > 53) invariant_failed("facing step table entries lie within the fixed-point range");
  bool negative = ((bits & native_x87::kF32Sign) != 0) != subtract;
  __int128 term =
      static_cast<__int128>(static_cast<std::int64_t>(step) * mantissa) * (static_cast<__int128>(1) << shift);
  __int128 sum = static_cast<__int128>(v) * (static_cast<__int128>(1) << kFixedPoint) + (negative ? -term : term);
  // Truncation toward zero of sum / 2^76.
  __int128 quotient = sum / (static_cast<__int128>(1) << kFixedPoint);
  if (quotient < INT32_MIN || quotient > INT32_MAX) invariant_failed("facing step world coordinate exceeds i32");
  return static_cast<std::int32_t>(quotient);
}

}  // namespace

X87Value native_tan_from_table(const X87Value& radians) {
  X87Value p = X87Chop53::mul(radians, *X87Chop53::load_f64(kRadiansToTangentIndex));
  std::uint64_t index = 0;
  if (!p.is_zero() && p.exponent >= 0 && p.exponent < 63) {
    std::uint64_t i = native_x87::detail::integer_part(p);
    index = (p.negative ? 0 - i : i) & 0xFFFu;
  }
  auto value = X87Chop53::load_f32(kTangentTableBits[index]);
  if (!value) invariant_failed("finite retail tangent entry");
  return *value;
}

std::optional<std::pair<NativeF32Bits, NativeF32Bits>> native_sin_cos_by_step(std::int32_t step) {
  if (step < -31 || step > 31) return std::nullopt;
  auto i = static_cast<std::size_t>(step + 31);
  return std::pair{NativeF32Bits::from_bits(kStepSineBits[i]), NativeF32Bits::from_bits(kStepCosineBits[i])};
}

Point facing_step_world_xy(const Point& origin, std::uint16_t facing, std::int32_t step) {
  const retail_trig::TrigTable& table = retail_trig::TrigTable::embedded();
  std::int32_t a = facing_index_angle(facing);
  return Point{step_coordinate(origin[0], step, table.cos(a), false),
               step_coordinate(origin[1], step, table.sin(a), true)};
}

}  // namespace util::native_trig
