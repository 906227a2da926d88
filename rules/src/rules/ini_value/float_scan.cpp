// Floating-point scanners: the correctly rounded decimal conversions, the
// conversion toward zero of the Onyx readers and the percent rule.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

#include "rules/ini_value.h"
#include "util/ascii.h"
#include "util/native_x87/masked.h"
#include "util/panic.h"

namespace rules::ini_value {
namespace {

using util::native_x87::MaskedX87Chop53;

// Converts the number at the start of a text to floating point under three different rounding
// rules. The retail reader rounds to a single and widens it; the Onyx reader takes the nearest
// double and then moves it toward zero where an exact integer comparison shows that it lies beyond
// the text; the Helios reader takes the nearest double, refuses some results and rounds the rest
// to a single. A percent sign is applied last in each of them, in the precision of that reader.
// The functions share no state, and the token passed down must already have been validated by
// leading_float_token.
constexpr std::uint64_t kPercentF64 = 0x3F847AE147AE147Bull;  // the double 0.01
constexpr std::uint32_t kPercentF32 = 0x3C23D70Au;            // the single 0.01

// The decimal exponent of the leading significant digit of a token (with its
// written exponent), saturated; nothing for a token of zeros only.
std::optional<std::int64_t> leading_decimal_exponent(std::string_view token) {
  std::size_t pos = 0;
  if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) ++pos;
  std::int64_t integer_digits = 0;
  std::optional<std::int64_t> first;
  while (pos < token.size() && is_digit(token[pos])) {
    // Remembers how many integer digits stand before the first one that is not zero.
    if (!first && token[pos] != '0') first = integer_digits;
    ++integer_digits;
    ++pos;
  }
  std::int64_t leading = 0;
  if (first) {
    // In "0123" there are four integer digits and the first significant one has index 1, giving 2,
    // as in 1.23e2.
    leading = integer_digits - 1 - *first;
  } else {
    std::int64_t fraction_digit = 0;
    if (pos < token.size() && token[pos] == '.') {
      ++pos;
      while (pos < token.size() && is_digit(token[pos])) {
        ++fraction_digit;
        if (token[pos] != '0') {
          first = fraction_digit;
          break;
        }
        ++pos;
      }
    }
    if (!first) return std::nullopt;
    // In "0.05" the second fraction digit is the first significant one, giving -2, as in 5e-2.
    leading = -*first;
  }
  while (pos < token.size() && token[pos] != 'e' && token[pos] != 'E') ++pos;
  std::int64_t exponent = 0;
  if (pos < token.size()) {
    ++pos;
    bool negative = false;
    if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) {
      negative = token[pos] == '-';
      ++pos;
    }
    // The cap keeps the multiplication by ten far inside 64 bits however many exponent digits
    // follow, and is still large enough to outweigh the digits of any real token.
    constexpr std::int64_t kCap = std::int64_t{1} << 40;
    while (pos < token.size() && is_digit(token[pos])) {
      exponent = std::min(exponent * 10 + (token[pos] - '0'), kCap);
      ++pos;
    }
    if (negative) exponent = -exponent;
  }
  return leading + exponent;
}

// The token as a binary floating-point value, correctly rounded to nearest;
// beyond the range an infinity, below it a zero, each with the token's sign.
template <class Float>
Float parse_nearest(std::string_view token) {
  // The sign is taken from the token because from_chars leaves the value untouched when the number
  // is out of range.
  const bool negative = !token.empty() && token.front() == '-';
  std::string_view body = token;
  // from_chars accepts a leading minus but no leading plus.
  if (!body.empty() && body.front() == '+') body.remove_prefix(1);
  Float value{};
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  (void)end;
  if (ec == std::errc{}) return value;
  // Out of range: the magnitude decides between infinity and zero.
  const std::optional<std::int64_t> leading = leading_decimal_exponent(token);
  // "1e400" has the exponent 400 and becomes an infinity, while "1e-400" becomes zero.
  const Float magnitude = leading && *leading > 0 ? std::numeric_limits<Float>::infinity() : Float{0};
  // Negating also keeps the sign of a zero, so "-1e-400" gives -0.0.
  return negative ? -magnitude : magnitude;
}

// ---------------------------------------------------------------------------
// Unsigned arbitrary-precision integers for the exact comparison.

class BigUint {
 public:
  void multiply_small(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      // The largest limb times the largest factor plus the largest carry still fits in 64 bits, so
      // nothing is lost.
      const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  // On an empty number the loop does not run and the addend becomes the first limb; adding 0
  // leaves the number empty.
  void add_small(std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::size_t i = 0; i < limbs_.size() && carry != 0; ++i) {
      const std::uint64_t sum = static_cast<std::uint64_t>(limbs_[i]) + carry;
      limbs_[i] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  // Nine digits at a time, as 10^9 is the largest power of ten that fits in a limb. An exponent of
  // 20 takes two such steps and a last factor of 100.
  void multiply_pow10(std::uint64_t exponent) {
    while (exponent >= 9) {
      multiply_small(1000000000u);
      exponent -= 9;
    }
    std::uint32_t rest = 1;
    for (std::uint64_t i = 0; i < exponent; ++i) rest *= 10u;
    if (rest != 1) multiply_small(rest);
  }

  void shift_left(std::uint64_t bits) {
    if (limbs_.empty() || bits == 0) return;
    const std::size_t whole = static_cast<std::size_t>(bits / 32);
    const unsigned part = static_cast<unsigned>(bits % 32);
    // A shift by whole limbs must skip this block, because shifting a 32-bit value right by 32 is
    // undefined.
    if (part != 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t& limb : limbs_) {
        const std::uint32_t next = limb >> (32 - part);
        limb = (limb << part) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    // Whole limbs of zeros go in at the low end: a shift by 70 bits is 6 bits within the limbs and
    // then two zero limbs.
    limbs_.insert(limbs_.begin(), whole, 0u);
  }

  static BigUint from_u64(std::uint64_t value) {
    BigUint out;
    while (value != 0) {
      out.limbs_.push_back(static_cast<std::uint32_t>(value));
      value >>= 32;
    }
    return out;
  }

  // The number with more significant limbs is the larger; at equal length the highest differing
  // limb decides.
  friend std::strong_ordering compare(const BigUint& a, const BigUint& b) {
    const std::size_t an = a.significant();
    const std::size_t bn = b.significant();
    if (an != bn) return an <=> bn;
    for (std::size_t i = an; i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
    }
    return std::strong_ordering::equal;
  }

 private:
  std::size_t significant() const {
    std::size_t n = limbs_.size();
    while (n > 0 && limbs_[n - 1] == 0) --n;
    return n;
  }

  // Least significant limb first; an empty list is zero.
  std::vector<std::uint32_t> limbs_;
};

// More significant digits than any double's exact decimal form has (767).
constexpr std::size_t kSignificantDigits = 800;

// The double brought to the decimal text rounded toward zero: one unit in
// the last place toward zero when the nearest double lies above the text.
double chop_decimal_f64(std::string_view token, double nearest) {
  // Everything below works on magnitudes. The sign bit stays in place, so the same step moves
  // positive and negative values toward zero.
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(nearest);
  const std::uint64_t magnitude_bits = bits & ~util::native_x87::kF64Sign;
  const std::uint64_t biased = magnitude_bits >> 52;
  // A zero can't move closer to zero, and taking 1 from its bits would give an unrelated value.
  // Infinities are handed back as they are.
  if (magnitude_bits == 0 || biased == 2047) return nearest;

  // Mantissa digits and the written exponent (read with 32-bit wrap).
  std::size_t pos = 0;
  if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) ++pos;
  std::string digits;
  std::int64_t fraction_digits = 0;
  bool in_fraction = false;
  for (; pos < token.size(); ++pos) {
    const char c = token[pos];
    if (is_digit(c)) {
      digits.push_back(c);
      if (in_fraction) ++fraction_digits;
    } else if (c == '.' && !in_fraction) {
      in_fraction = true;
    } else {
      break;
    }
  }
  util::check_invariant(!digits.empty(), "validated float mantissa");
  std::uint32_t exponent_bits = 0;
  if (pos < token.size()) {
    ++pos;  // the "e"
    bool negative = false;
    if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) {
      negative = token[pos] == '-';
      ++pos;
    }
    util::check_invariant(pos < token.size() && is_digit(token[pos]), "valid float exponent");
    for (; pos < token.size() && is_digit(token[pos]); ++pos) {
      exponent_bits = exponent_bits * 10u + static_cast<std::uint32_t>(token[pos] - '0');
    }
    if (negative) exponent_bits = 0u - exponent_bits;
  }
  // Treats the digits as one integer, so each fraction digit lowers the power by one: "12.50e3"
  // becomes 1250 with the power 1.
  std::int64_t power = static_cast<std::int64_t>(static_cast<std::int32_t>(exponent_bits)) - fraction_digits;

  // Significant digits only: leading zeros dropped, trailing zeros moved into
  // the power, and past the limit a sticky remainder (which never changes
  // the comparison, since no double has that many significant digits).
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return nearest;
  std::string_view significant = std::string_view(digits).substr(first);
  const std::size_t last = significant.find_last_not_of('0');
  // Trailing zeros move into the power without changing the value: 1250 with the power 1 becomes
  // 125 with the power 2.
  power += static_cast<std::int64_t>(significant.size() - 1 - last);
  significant = significant.substr(0, last + 1);
  if (significant.size() > kSignificantDigits) {
    // The dropped digits still count as places, so the remaining prefix keeps its magnitude.
    power += static_cast<std::int64_t>(significant.size() - kSignificantDigits);
    significant = significant.substr(0, kSignificantDigits);
  }

  // One less in the bit pattern is the next double toward zero, also across a power of two: 1.0 is
  // 0x3FF0000000000000 and its neighbour is 0x3FEFFFFFFFFFFFFF.
  const double toward_zero = std::bit_cast<double>(bits - 1);
  // A decimal far outside the double range (only a wrapped exponent can
  // give one) compares without arithmetic.
  const std::int64_t leading = static_cast<std::int64_t>(significant.size()) - 1 + power;
  // Here the text is larger than any finite double, so the nearest value is already on the side
  // toward zero.
  if (leading > 400) return nearest;
  if (leading < -400) return toward_zero;

  BigUint decimal;
  // Nine digits and their scale fit in 32 bits. "1234567891" is taken in as 123456789, then
  // multiplied by 10 and increased by 1.
  for (std::size_t i = 0; i < significant.size(); i += 9) {
    const std::size_t take = std::min<std::size_t>(9, significant.size() - i);
    std::uint32_t chunk = 0;
    std::uint32_t scale = 1;
    for (std::size_t k = 0; k < take; ++k) {
      chunk = chunk * 10u + static_cast<std::uint32_t>(significant[i + k] - '0');
      scale *= 10u;
    }
    decimal.multiply_small(scale);
    decimal.add_small(chunk);
  }
  std::uint64_t mantissa = magnitude_bits & util::native_x87::kF64FractionMask;
  std::int64_t binary_exponent;
  if (biased == 0) {
    // Subnormals have no implied leading bit, and their last place is always worth 2^-1074.
    binary_exponent = -1074;
  } else {
    mantissa |= std::uint64_t{1} << 52;
    // The mantissa is taken as an integer, so the bias of 1023 grows by the 52 fraction bits.
    binary_exponent = static_cast<std::int64_t>(biased) - 1075;
  }
  BigUint binary = BigUint::from_u64(mantissa);
  // Both sides must be integers for an exact comparison, so a negative power of ten or of two is
  // multiplied into the opposite side instead of dividing its own.
  if (power >= 0) {
    decimal.multiply_pow10(static_cast<std::uint64_t>(power));
  } else {
    binary.multiply_pow10(static_cast<std::uint64_t>(-power));
  }
  if (binary_exponent >= 0) {
    binary.shift_left(static_cast<std::uint64_t>(binary_exponent));
  } else {
    decimal.shift_left(static_cast<std::uint64_t>(-binary_exponent));
  }
  // For "0.1" the mantissa 7205759403792794 times 10 is compared with 2^56, which is
  // 72057594037927936. The binary side is 4 larger, so the result steps down to
  // 0x3FB9999999999999.
  return compare(binary, decimal) > 0 ? toward_zero : nearest;
}

double percent_x87(double value) {
  const auto product = MaskedX87Chop53::mul(MaskedX87Chop53::load_f64(std::bit_cast<std::uint64_t>(value)),
                                            MaskedX87Chop53::load_f64(kPercentF64));
  return std::bit_cast<double>(MaskedX87Chop53::store_f64_masked_chop(product));
}

// The sign counts anywhere in the text, not just directly after the number.
bool has_percent(std::string_view text) { return text.find('%') != std::string_view::npos; }

// A double rounded to single precision, to nearest with ties to even; past
// the single range an infinity.
float f64_to_f32_nearest(double value) {
  // Rounds with integer arithmetic on the bits, so the current floating-point rounding mode has no
  // influence.
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const std::uint32_t sign = static_cast<std::uint32_t>(bits >> 32) & 0x80000000u;
  const std::uint64_t biased = (bits >> 52) & 0x7FF;
  std::uint64_t mantissa = bits & util::native_x87::kF64FractionMask;
  if (biased == 2047) {
    return std::bit_cast<float>(sign | 0x7F800000u | (mantissa != 0 ? 0x00400000u : 0u));
  }
  if (biased == 0 && mantissa == 0) return std::bit_cast<float>(sign);
  std::int64_t exponent = biased == 0 ? -1022 : static_cast<std::int64_t>(biased) - 1023;
  if (biased != 0) mantissa |= std::uint64_t{1} << 52;
  // The value is mantissa x 2^(exponent - 52); a single keeps 24 bits, fewer
  // below 2^-126.
  std::int64_t drop = 29;
  // Each power of two below 2^-126 costs one more bit: an exponent of -127 drops 30 bits instead
  // of 29.
  if (exponent < -126) drop += -126 - exponent;
  // Such a value is far below half of the smallest single, so it rounds to a signed zero. Leaving
  // here also keeps the shifts below within 64 bits.
  if (drop > 60) return std::bit_cast<float>(sign);
  const std::uint64_t half = std::uint64_t{1} << (drop - 1);
  const std::uint64_t rest = mantissa & ((std::uint64_t{1} << drop) - 1);
  std::uint64_t kept = mantissa >> drop;
  // 16777217 lies halfway between two singles and goes down to the even 16777216; 16777219 goes up
  // to 16777220.
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  if (exponent < -126) {
    // Subnormal (or rounded up into the smallest normal): the bits are the
    // pattern itself.
    return std::bit_cast<float>(sign | static_cast<std::uint32_t>(kept));
  }
  // Rounding up can carry into a 25th bit. The bits below it are then zero, so halving loses
  // nothing.
  if (kept >> 24 != 0) {
    kept >>= 1;
    ++exponent;
  }
  // Must follow the carry above, which can raise the exponent from 127 to 128.
  if (exponent > 127) return std::bit_cast<float>(sign | 0x7F800000u);
  return std::bit_cast<float>(sign | static_cast<std::uint32_t>((exponent + 127) << 23) |
                              (static_cast<std::uint32_t>(kept) & 0x007FFFFFu));
}

}  // namespace

double parse_read_double(std::string_view text) {
  const std::string_view trimmed = strtrim_ascii(text);
  double value = 0.0;
  // Rounds to a single before widening, so "0.1" gives about 0.100000001490116. Without a leading
  // number the value stays 0.0.
  if (auto token = leading_float_token(trimmed)) value = static_cast<double>(parse_nearest<float>(*token));
  if (has_percent(trimmed)) value = percent_x87(value);
  return value;
}

std::optional<double> try_parse_leading_f64(std::string_view text, bool chop) {
  std::size_t pos = 0;
  while (pos < text.size() && util::ascii::is_space(text[pos])) ++pos;
  // The token scanner skips no blanks itself, so it has to start at the first character that isn't
  // one.
  const auto token = leading_float_token(text.substr(pos));
  if (!token) return std::nullopt;
  const double nearest = parse_nearest<double>(*token);
  if (!chop) return nearest;
  return chop_decimal_f64(*token, nearest);
}

std::optional<NativeF64Bits> parse_onyx_double_bits(std::string_view text) {
  auto value = try_parse_leading_f64(text, true);
  if (!value) return std::nullopt;
  double result = *value;
  // The percent product is formed from the value already rounded toward zero, and looks for the
  // sign in the full text.
  if (has_percent(text)) result = percent_x87(result);
  return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(result));
}

std::optional<double> parse_helios_double(std::string_view text) {
  const auto value = try_parse_leading_f64(text, false);
  if (!value) return std::nullopt;
  // Scans the text again without skipping blanks, so a text with a leading blank gives nothing
  // although the call above could read it.
  const auto token = leading_float_token(text);
  if (!token) return std::nullopt;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(*value);
  const std::uint64_t biased = (bits >> 52) & 0x7FF;
  const bool is_zero = (bits & ~util::native_x87::kF64Sign) == 0;
  // Infinities and subnormal doubles count as unreadable; a true zero is let through to the next
  // test.
  if (biased == 2047 || (biased == 0 && !is_zero)) return std::nullopt;
  if (is_zero) {
    const std::string_view mantissa = token->substr(0, token->find_first_of("eE"));
    // A zero with a nonzero digit in its mantissa came from underflow, so "1e-400" gives nothing.
    // The exponent is cut off first, which lets "0e5" pass as a real zero.
    if (mantissa.find_first_of("123456789") != std::string_view::npos) return std::nullopt;
  }
  float single = f64_to_f32_nearest(*value);
  // Multiplies single by single, unlike the other two readers, which use the double 0.01.
  if (has_percent(text)) single = single * std::bit_cast<float>(kPercentF32);
  return static_cast<double>(single);
}

}  // namespace rules::ini_value
