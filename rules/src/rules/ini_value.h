#pragma once

// The leaf scanners of INI values: the retail runtime's integer, hexadecimal,
// boolean and floating-point reading, the engine's trim and length cut, and
// the integer, list, colour and floating-point forms of the extensions. Each
// reproduces its original bit for bit, odd corners included (which bytes are
// blanks, how overflow wraps, how much text is looked at, what nothing read
// gives), so none may be swapped for a library parser.
//
// Values are UTF-8 text (widened 8-bit text as a rule); the scanners look at
// bytes, so a character that is not ASCII never matches a digit, sign,
// separator or blank. All are pure and never fail.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/ascii.h"
#include "util/native_x87.h"

namespace rules::ini_value {

using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

// Red, green and blue.
struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A first and an optional second number read from "first,second".
struct PartialIntPair {
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::uint8_t count = 0;  // how many of the two the text supplied

  // The pair is no proper range: fewer than two numbers, or first >= second.
  bool is_single() const { return count < 2 || first >= second; }
  friend bool operator==(const PartialIntPair&, const PartialIntPair&) = default;
};

// The answers of read_bool_decision.
inline constexpr std::uint8_t kDecidesFalse = 0;
inline constexpr std::uint8_t kDecidesTrue = 1;
inline constexpr std::uint8_t kNoDecision = 2;

// The C runtime's blanks (tab, line feed, vertical tab, form feed, carriage
// return and space) are util::ascii::is_space.
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Integers. Accumulation wraps in unsigned 32-bit arithmetic; "-" negates
// with wrap-around.
std::int32_t crt_atoi(std::string_view text);
std::optional<std::uint32_t> scan_hex_u32(std::string_view text);
// The retail integer keys: "$" then hexadecimal, a final "h"/"H" for
// hexadecimal, else atoi; nothing where the hexadecimal scan finds no digit.
std::optional<std::int32_t> parse_read_int_value(std::string_view text);
std::int32_t parse_read_int(std::string_view text, std::int32_t fallback);
// Reads one decimal number at the cursor, advancing it past the blanks, the
// sign and the digits consumed.
std::optional<std::int32_t> scan_decimal_i32(std::string_view& cursor);
// The Onyx integers: "$" introduces a decimal number here.
std::optional<std::int32_t> parse_onyx_int(std::string_view text);

// Comma-separated integers into the caller's slots; the count read is
// returned and slots past it keep what they held.
std::size_t scan_int_fields(std::string_view text, std::span<std::int32_t> slots);
std::size_t scan_partial_int_fields(std::string_view text, std::span<std::int32_t> slots);
std::size_t scan_onyx_fields(std::string_view text, std::span<std::int32_t> slots);
std::optional<std::array<std::int32_t, 3>> parse_onyx_coord3(std::string_view text);

// Booleans decide on the first byte alone.
std::uint8_t read_bool_decision(std::string_view text);
bool parse_read_bool(std::string_view text, bool fallback);

// The engine's trim (blanks are code points up to 32): after L leading
// blanks it keeps at least L characters where the rest has that many.
std::string_view strtrim_ascii(std::string_view text);
// The first `max_chars` characters (code points, never split).
std::string_view truncate_native_bytes(std::string_view text, std::size_t max_chars);
// A value as a reader with a buffer of `max_chars` characters sees it: cut,
// then trimmed.
inline std::string_view cut_trim(std::string_view text, std::size_t max_chars) {
  return strtrim_ascii(truncate_native_bytes(text, max_chars));
}
// The number at the very start of the text (no blanks skipped).
std::optional<std::string_view> leading_float_token(std::string_view text);

// Retail floating-point keys: single precision, then "%" times 0.01 in the
// emulated x87.
double parse_read_double(std::string_view text);
// The leading number as a double, correctly rounded, or with `chop` rounded
// toward zero.
std::optional<double> try_parse_leading_f64(std::string_view text, bool chop);
std::optional<NativeF64Bits> parse_onyx_double_bits(std::string_view text);
std::optional<double> parse_helios_double(std::string_view text);
std::optional<Rgb> parse_helios_color(std::string_view text);

// Hours, minutes and seconds as sixtieths of a second.
std::int32_t parse_campaign_score_time(std::string_view text);

// 16-bit text written as comma-separated hexadecimal units.
std::u16string read_comma_hex_utf16(std::optional<std::string_view> text, std::u16string_view default_units,
                                    std::size_t max_units, char16_t fill_unit);
std::string encode_comma_hex_utf16(std::u16string_view units, std::size_t count);

// Lazy pieces between separators; empty pieces are skipped. Pieces are
// slices of the text, untrimmed.
class Strtok {
 public:
  Strtok(std::string_view text, std::string_view separators) : rest_(text), separators_(separators) {}

  std::optional<std::string_view> next();
  // The piece n further on (0 is the next one).
  std::optional<std::string_view> nth(std::size_t n);
  void advance(std::size_t n);

  std::vector<std::string_view> collect_borrowed();
  std::vector<std::string> collect_owned();
  std::vector<std::int32_t> collect_integers();
  std::vector<std::int32_t> collect_at_most_integers(std::size_t n);

 private:
  std::string_view rest_;
  std::string_view separators_;
};

inline Strtok strtok(std::string_view text, std::string_view separators) { return Strtok(text, separators); }

}  // namespace rules::ini_value
