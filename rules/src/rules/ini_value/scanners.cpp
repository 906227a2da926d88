// Integer, boolean, text, list, colour and time scanners.

#include <cstring>

#include "rules/ini_value.h"
#include "util/ascii.h"
#include "util/utf8.h"

namespace rules::ini_value {
namespace {

using util::ascii::is_hex_digit;

// The value of a digit that is_hex_digit accepts.
std::uint32_t hex_digit_value(char c) { return *util::ascii::hex_value(c); }

// Negation happens in unsigned arithmetic, where wrap is defined, so the digits of -2147483648
// become 0x80000000 and the cast gives the lowest 32-bit value without signed overflow.
constexpr std::int32_t as_signed(std::uint32_t value, bool negative) {
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// Decimal digits from `pos` with 32-bit wrap; `pos` ends after them.
std::uint32_t accumulate_decimal(std::string_view text, std::size_t& pos) {
  // Wraps modulo 2^32, so "4294967297" gives 1. Without a digit at `pos` the result is 0 and `pos`
  // stays put; a caller that must tell this from a real zero has to test for a digit first.
  std::uint32_t value = 0;
  while (pos < text.size() && is_digit(text[pos])) {
    value = value * 10u + static_cast<std::uint32_t>(text[pos] - '0');
    ++pos;
  }
  return value;
}

// Returns text.size() when nothing but blanks is left, so callers compare the result with the size
// before they index.
std::size_t skip_crt_blanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && util::ascii::is_space(text[pos])) ++pos;
  return pos;
}

// Blanks, one optional sign, at least one digit, digits with wrap; `pos`
// ends after the digits (or wherever the read failed).
std::optional<std::int32_t> signed_decimal(std::string_view text, std::size_t& pos) {
  pos = skip_crt_blanks(text, pos);
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // By now `pos` has already moved past the blanks and sign, so a failed read does not restore the
  // caller's position.
  if (pos >= text.size() || !is_digit(text[pos])) return std::nullopt;
  return as_signed(accumulate_decimal(text, pos), negative);
}

// For callers that need no end position: text after the digits is ignored, so "12abc" gives 12.
std::optional<std::int32_t> signed_decimal(std::string_view text) {
  std::size_t pos = 0;
  return signed_decimal(text, pos);
}

using util::ascii::is_control_or_space;
using util::utf8::is_continuation;

}  // namespace

// Unlike signed_decimal this cannot fail: text without digits after the blanks and sign, such as
// "abc" or "-", gives 0, and "  -12x" gives -12.
std::int32_t crt_atoi(std::string_view text) {
  std::size_t pos = skip_crt_blanks(text, 0);
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  return as_signed(accumulate_decimal(text, pos), negative);
}

// Accepts blanks, one sign and an optional 0x before the digits, and stops at the first character
// that is not a hex digit. That stop lets callers pass a trailing 'h' along: "1Fh" gives 31. A
// minus wraps, so "-1" gives 0xFFFFFFFF.
std::optional<std::uint32_t> scan_hex_u32(std::string_view text) {
  std::size_t pos = skip_crt_blanks(text, 0);
  if (pos >= text.size()) return std::nullopt;
  bool negative = false;
  if (text[pos] == '+' || text[pos] == '-') {
    negative = text[pos] == '-';
    ++pos;
    if (pos >= text.size()) return std::nullopt;
  }
  // `pos` is below the size here, so the subtraction cannot wrap; it ensures that both prefix
  // characters exist before they are read.
  if (text.size() - pos >= 2 && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
    pos += 2;
    if (pos >= text.size()) return std::nullopt;
  }
  // At least one digit must follow the sign and prefix, so "0xg" fails instead of counting as the
  // 0 of its prefix. The returns above keep `pos` in range.
  if (!is_hex_digit(text[pos])) return std::nullopt;
  std::uint32_t value = 0;
  while (pos < text.size() && is_hex_digit(text[pos])) {
    value = value * 16u + hex_digit_value(text[pos]);
    ++pos;
  }
  return negative ? 0u - value : value;
}

// Only the two hex forms can fail; other text goes to crt_atoi, which turns garbage into 0. So
// "north" is taken for hex because of its last letter and gives nullopt, while "abc" gives 0.
// "$10" and "10h" both give 16.
std::optional<std::int32_t> parse_read_int_value(std::string_view text) {
  if (text.empty()) return 0;
  if (text.front() == '$') {
    auto hex = scan_hex_u32(text.substr(1));
    if (!hex) return std::nullopt;
    return static_cast<std::int32_t>(*hex);
  }
  if (text.back() == 'h' || text.back() == 'H') {
    auto hex = scan_hex_u32(text);
    if (!hex) return std::nullopt;
    return static_cast<std::int32_t>(*hex);
  }
  return crt_atoi(text);
}

// The fallback appears only when a hex form has no digits. Empty text gives 0, not the fallback.
std::int32_t parse_read_int(std::string_view text, std::int32_t fallback) {
  return parse_read_int_value(text).value_or(fallback);
}

// Consumes from `cursor` as it reads: after success it starts right behind the digits, where a
// caller can look for a comma. After a failure the blanks, and a sign if there was one, are gone
// as well.
std::optional<std::int32_t> scan_decimal_i32(std::string_view& cursor) {
  std::size_t pos = skip_crt_blanks(cursor, 0);
  cursor.remove_prefix(pos);
  if (cursor.empty()) return std::nullopt;
  bool negative = false;
  if (cursor.front() == '+' || cursor.front() == '-') {
    negative = cursor.front() == '-';
    cursor.remove_prefix(1);
    if (cursor.empty() || !is_digit(cursor.front())) return std::nullopt;
  }
  if (!is_digit(cursor.front())) return std::nullopt;
  // The cursor was shortened above, so the position starts again from its new front.
  pos = 0;
  const std::uint32_t value = accumulate_decimal(cursor, pos);
  cursor.remove_prefix(pos);
  return as_signed(value, negative);
}

// Stricter and different from parse_read_int_value: empty text and words give nullopt instead of
// 0, and '$' introduces decimal digits, so "$10" is 10 here and 16 there. A trailing 'h' still
// means hex.
std::optional<std::int32_t> parse_onyx_int(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '$') return signed_decimal(text.substr(1));
  if (text.back() == 'h' || text.back() == 'H') {
    auto hex = scan_hex_u32(text);
    if (!hex) return std::nullopt;
    return static_cast<std::int32_t>(*hex);
  }
  return signed_decimal(text);
}

// Returns how many slots were written; the rest keep what the caller put there. "1,2,x" writes two
// and returns 2.
std::size_t scan_int_fields(std::string_view text, std::span<std::int32_t> slots) {
  const std::size_t n = slots.size();
  if (n == 0) return 0;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (pos >= text.size()) return i;
    auto value = signed_decimal(text, pos);
    if (!value) return i;
    slots[i] = *value;
    if (i + 1 == n) return n;
    // The comma must directly follow the digits. For "1 ,2" the blank ends the scan after one
    // field, though blanks in front of a number are skipped.
    if (pos >= text.size() || text[pos] != ',') return i + 1;
    ++pos;
  }
  return n;
}

// Cuts the text at commas before it reads numbers, so leftovers in a field do no harm: "1x,2"
// fills two slots here but only one in scan_int_fields. The first empty, malformed or unreadable
// field ends the scan, and slots from there on stay untouched.
std::size_t scan_partial_int_fields(std::string_view text, std::span<std::int32_t> slots) {
  std::size_t count = 0;
  std::string_view rest = text;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (rest.empty()) break;
    const std::size_t start = skip_crt_blanks(rest, 0);
    // An empty field stops everything behind it: "1,,3" yields one value, not two.
    if (start >= rest.size() || rest[start] == ',') break;
    const std::size_t comma = rest.find(',', start);
    std::string_view field =
        rest.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    while (!field.empty() && util::ascii::is_space(field.back())) field.remove_suffix(1);
    if (!util::utf8::is_valid(field)) break;
    auto value = parse_onyx_int(field);
    if (!value) break;
    slots[i] = *value;
    ++count;
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  return count;
}

// A first pass counts the leading fields that are short enough, and the second reads only that
// many. A field whose length after its leading blanks reaches 128 bytes therefore ends the list,
// even if it starts with a good number.
std::size_t scan_onyx_fields(std::string_view text, std::span<std::int32_t> slots) {
  constexpr std::size_t kFieldLimit = 128;
  std::size_t allowed = 0;
  std::string_view rest = text;
  bool more = true;
  while (more && allowed < slots.size()) {
    const std::size_t comma = rest.find(',');
    std::string_view piece = rest.substr(0, comma);
    more = comma != std::string_view::npos;
    if (more) rest = rest.substr(comma + 1);
    const std::size_t start = skip_crt_blanks(piece, 0);
    // Trailing blanks still count towards the length here; they are removed only in the second
    // pass.
    if (piece.size() - start >= kFieldLimit) break;
    ++allowed;
  }
  // `allowed` cannot exceed slots.size(), because the loop above stops there, so first() stays
  // within the span.
  return scan_partial_int_fields(text, slots.first(allowed));
}

// All three numbers must be readable or the result is nullopt; a fourth field is ignored.
std::optional<std::array<std::int32_t, 3>> parse_onyx_coord3(std::string_view text) {
  std::array<std::int32_t, 3> slots{0, 0, 0};
  if (scan_onyx_fields(text, slots) != 3) return std::nullopt;
  return slots;
}

// Only the first character counts, in either case: "no" is false, "10" is true, and "on", "off" or
// "2" decide nothing.
std::uint8_t read_bool_decision(std::string_view text) {
  if (text.empty()) return kNoDecision;
  switch (util::ascii::to_upper(text.front())) {
    case '0':
    case 'F':
    case 'N':
      return kDecidesFalse;
    case '1':
    case 'T':
    case 'Y':
      return kDecidesTrue;
    default:
      return kNoDecision;
  }
}

bool parse_read_bool(std::string_view text, bool fallback) {
  const std::uint8_t decision = read_bool_decision(text);
  return decision == kNoDecision ? fallback : decision == kDecidesTrue;
}

// Leading blanks are removed, but the number of them also decides how many trailing ones survive.
// With 3 leading blanks, one character and 4 trailing blanks, 3 - 1 = 2 trailing blanks stay. With
// 5 leading blanks all 4 stay, and with 6 none do.
std::string_view strtrim_ascii(std::string_view text) {
  std::size_t leading = 0;
  while (leading < text.size() && is_control_or_space(text[leading])) ++leading;
  std::string_view rest = text.substr(leading);
  std::size_t kept = rest.size();
  while (kept > 0 && is_control_or_space(rest[kept - 1])) --kept;
  if (leading == 0) return rest.substr(0, kept);
  // Characters of the rest without its trailing blanks, counted up to one
  // more than the leading blanks (all that the comparisons need).
  std::size_t chars = 0;
  for (std::size_t i = 0; i < kept && chars <= leading; ++i) {
    if (!is_continuation(rest[i])) ++chars;
  }
  const std::size_t trailing = rest.size() - kept;
  const std::size_t all_chars = chars + trailing;
  // Must come before the next test, which would cut the trailing blanks in some cases where the
  // counts are equal.
  if (leading == all_chars) return rest;
  if (leading > all_chars || chars >= leading) return rest.substr(0, kept);
  // Here `chars` < `leading` < `chars` + `trailing`, so the difference is positive and less than
  // the trailing blanks available.
  return rest.substr(0, kept + (leading - chars));
}

std::string_view truncate_native_bytes(std::string_view text, std::size_t max_chars) {
  // A character takes at least one byte, so text with no more bytes than `max_chars` cannot hold
  // too many characters and needs no decoding.
  if (text.size() <= max_chars) return text;
  // A character is one UTF-8 sequence; a byte that belongs to no valid
  // sequence (a stray continuation byte among them) is a character of its own.
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); i += util::utf8::decode_at(text, i).length) {
    if (chars == max_chars) return text.substr(0, i);
    ++chars;
  }
  return text;
}

// Returns the longest prefix that forms a number, without skipping blanks. "5." and ".5" qualify;
// "." does not, since a digit is needed on one side of the point.
std::optional<std::string_view> leading_float_token(std::string_view text) {
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    ++pos;
    if (pos >= text.size()) return std::nullopt;
  }
  std::size_t digits = 0;
  while (pos < text.size() && is_digit(text[pos])) {
    ++pos;
    ++digits;
  }
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && is_digit(text[pos])) {
      ++pos;
      ++digits;
    }
  }
  if (digits == 0) return std::nullopt;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    std::size_t e = pos + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    const std::size_t exponent_start = e;
    while (e < text.size() && is_digit(text[e])) ++e;
    // The exponent is taken only if it has a digit; otherwise the token ends before the 'e', so
    // "1e+" gives "1".
    if (e > exponent_start) pos = e;
  }
  return text.substr(0, pos);
}

std::optional<Rgb> parse_helios_color(std::string_view text) {
  std::array<std::uint32_t, 3> values{};
  std::size_t pos = 0;
  for (std::size_t field = 0; field < 3; ++field) {
    auto value = signed_decimal(text, pos);
    if (!value) return std::nullopt;
    // A negative number becomes a huge unsigned one, so the single comparison with 255 below
    // rejects both ends of the range.
    values[field] = static_cast<std::uint32_t>(*value);
    if (field < 2) {
      // A comma must directly follow the number and have something behind it. Text after the third
      // number is not looked at.
      if (pos >= text.size() || text[pos] != ',' || pos + 1 >= text.size()) return std::nullopt;
      ++pos;
    }
  }
  for (std::uint32_t v : values) {
    if (v > 255) return std::nullopt;
  }
  return Rgb{static_cast<std::uint8_t>(values[0]), static_cast<std::uint8_t>(values[1]),
             static_cast<std::uint8_t>(values[2])};
}

// Fields are read from the left as hours, minutes and seconds, and the total is multiplied by 60.
// "1:02:03" is 3723 seconds and gives 223380. Fields that are not reached count as 0, so "5" alone
// means five hours.
std::int32_t parse_campaign_score_time(std::string_view text) {
  auto is_time_blank = [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
  std::array<std::uint32_t, 3> fields{0, 0, 0};
  std::size_t pos = 0;
  for (std::size_t field = 0; field < 3; ++field) {
    while (pos < text.size() && is_time_blank(text[pos])) ++pos;
    bool negative = false;
    // A field is two characters wide and a sign uses one of them, so "+12" reads as 1 and the
    // left-over 2 ends the scan.
    std::size_t width = 2;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
      negative = text[pos] == '-';
      ++pos;
      width = 1;
    }
    if (pos >= text.size() || !is_digit(text[pos])) break;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width && pos < text.size() && is_digit(text[pos]); ++i, ++pos) {
      value = value * 10u + static_cast<std::uint32_t>(text[pos] - '0');
    }
    // The wrapped negative comes out right in the modular sum below: "1:-5" gives 3600 - 300 =
    // 3300 seconds.
    fields[field] = negative ? 0u - value : value;
    if (field == 2 || pos >= text.size() || text[pos] != ':') break;
    ++pos;
  }
  const std::uint32_t seconds = fields[0] * 3600u + fields[1] * 60u + fields[2];
  return static_cast<std::int32_t>(seconds * 60u);
}

// A missing or empty value yields the defaults, up to `max_units` or their first zero. Otherwise
// each comma piece gives one unit, and a piece without a hex number repeats the unit before it, or
// `fill_unit` at the start: "41,zz,42" gives 0x41, 0x41, 0x42.
std::u16string read_comma_hex_utf16(std::optional<std::string_view> text, std::u16string_view default_units,
                                    std::size_t max_units, char16_t fill_unit) {
  constexpr std::size_t kMaxChars = 20479;
  std::string_view value;
  if (text) {
    value = *text;
    const std::size_t nul = value.find('\0');
    if (nul != std::string_view::npos) value = value.substr(0, nul);
    value = cut_trim(value, kMaxChars);
  }
  std::u16string units;
  if (value.empty()) {
    for (std::size_t i = 0; i < default_units.size() && i < max_units; ++i) {
      if (default_units[i] == 0) break;
      units.push_back(default_units[i]);
    }
    return units;
  }
  Strtok pieces(value, ",");
  char16_t previous = fill_unit;
  while (units.size() < max_units) {
    auto piece = pieces.next();
    if (!piece) break;
    // Only the low 16 bits are kept, so "10041" becomes 0x0041.
    if (auto hex = scan_hex_u32(*piece)) previous = static_cast<char16_t>(*hex & 0xFFFFu);
    units.push_back(previous);
  }
  // The zero is cut after the loop, so units read behind it have already counted towards
  // `max_units`.
  const std::size_t zero = units.find(u'\0');
  if (zero != std::u16string::npos) units.resize(zero);
  return units;
}

// Writes lowercase hex without leading zeros and a comma after each unit, the last included: "AB"
// becomes "41,42,". It stops at a zero unit, as the reader does.
std::string encode_comma_hex_utf16(std::u16string_view units, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < count && i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit == 0) break;
    char buffer[4];
    std::size_t length = 0;
    // Digits come out lowest first and are then emitted backwards. Four places are enough for 16
    // bits.
    for (std::uint32_t v = unit; v != 0; v >>= 4) buffer[length++] = kDigits[v & 0xF];
    while (length > 0) out.push_back(buffer[--length]);
    out.push_back(',');
  }
  return out;
}

// ---------------------------------------------------------------------------
// Strtok

std::optional<std::string_view> Strtok::next() {
  // Separators in front are skipped as a run, so a piece is never empty: ",,a,,b" gives "a" and
  // "b". The separator behind a piece stays in rest_ until the following call skips it.
  const std::size_t start = rest_.find_first_not_of(separators_);
  if (start == std::string_view::npos) {
    rest_ = {};
    return std::nullopt;
  }
  rest_.remove_prefix(start);
  const std::size_t end = rest_.find_first_of(separators_);
  const std::string_view piece = rest_.substr(0, end);
  rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end);
  return piece;
}

// Counts from the current position, starting at 0, and consumes what it passes: on a fresh
// "a,b,c", nth(1) gives "b" and next() then gives "c".
std::optional<std::string_view> Strtok::nth(std::size_t n) {
  advance(n);
  return next();
}

void Strtok::advance(std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!next()) return;
  }
}

// The pieces are views into the text being split, which must outlive them; collect_owned copies
// them instead.
std::vector<std::string_view> Strtok::collect_borrowed() {
  std::vector<std::string_view> out;
  while (auto piece = next()) out.push_back(*piece);
  return out;
}

std::vector<std::string> Strtok::collect_owned() {
  std::vector<std::string> out;
  while (auto piece = next()) out.emplace_back(*piece);
  return out;
}

// A piece that is no number becomes 0 and keeps its place, so "1,x,3" gives 1, 0, 3.
std::vector<std::int32_t> Strtok::collect_integers() {
  std::vector<std::int32_t> out;
  while (auto piece = next()) out.push_back(crt_atoi(*piece));
  return out;
}

std::vector<std::int32_t> Strtok::collect_at_most_integers(std::size_t n) {
  std::vector<std::int32_t> out;
  // The count is tested before next() is called, so a piece beyond the first `n` remains for a
  // later call.
  while (out.size() < n) {
    auto piece = next();
    if (!piece) break;
    out.push_back(crt_atoi(*piece));
  }
  return out;
}

}  // namespace rules::ini_value
