/*
 * Converts between raw bytes, widened text and UTF-16 units, and parses, compares and trims text
 * by fixed rules. Widened text is itself held as UTF-8, so narrow_widened undoes widen_bytes, and
 * decode_widened_utf8 goes back to the bytes to see whether they form UTF-8. These three first
 * look for a top bit, because pure ASCII is the same in each form and needs no work per character.
 */
#include "util/native_string.h"

#include <algorithm>
#include <cstring>

#include "util/ascii.h"
#include "util/utf8.h"

namespace util::native_string {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Whether any byte has its top bit set, a machine word at a time.
bool any_high_bit(const std::uint8_t* bytes, std::size_t size) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    // Copying into a local word keeps the read valid at an unaligned address.
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    if ((word & kHighBits) != 0) return true;
  }
  // The last 0 to 7 bytes do not fill a word: a size of 13 takes one word and then five single
  // bytes.
  for (; i < size; ++i) {
    if (bytes[i] >= 0x80) return true;
  }
  return false;
}

bool any_high_bit(std::string_view text) {
  return any_high_bit(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

constexpr char16_t fold_unit(char16_t unit) {
  return unit >= 0x41 && unit <= 0x5A ? static_cast<char16_t>(unit + 0x20) : unit;
}

constexpr bool is_parse_blank(char16_t unit) { return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D); }

// 0..35 for ASCII digits and letters, above 35 for anything else.
constexpr std::uint32_t digit_value(char16_t unit) {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  if (unit >= u'A' && unit <= u'Z') return unit - u'A' + 10;
  if (unit >= u'a' && unit <= u'z') return unit - u'a' + 10;
  // 36 is not below any base the parser accepts, so its digit test ends the number here.
  return 36;
}

}  // namespace

bool is_ascii(std::string_view bytes) { return !any_high_bit(bytes); }

std::string widen_bytes(std::span<const std::uint8_t> bytes) {
  if (!any_high_bit(bytes.data(), bytes.size())) return std::string(bytes.begin(), bytes.end());
  std::string out;
  // A byte of 0x80 or more takes two bytes in UTF-8 (0xE9 becomes C3 A9), so twice the size is
  // always enough.
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) utf8::append(out, b);  // each byte as the code point of its value
  return out;
}

std::vector<std::uint8_t> narrow_widened(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size());
  if (!any_high_bit(text)) {
    out.assign(text.begin(), text.end());
    return out;
  }
  std::size_t at = 0;
  while (at < text.size()) {
    const char32_t c = utf8::next_code_point(text, at);
    out.push_back(c <= 0xFF ? static_cast<std::uint8_t>(c) : std::uint8_t{0x3F});
  }
  return out;
}

// An unchanged result is only a view of the argument, so the argument's storage must outlive it.
MaybeNewText decode_widened_utf8(std::string_view widened) {
  if (!any_high_bit(widened)) return MaybeNewText::same(widened);
  const std::vector<std::uint8_t> bytes = narrow_widened(widened);
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const utf8::Check check = utf8::check(raw);
  if (check.valid_up_to != raw.size() && check.error_len) return MaybeNewText::same(widened);
  const std::string_view kept = raw.substr(0, check.valid_up_to);
  // If only a cut-off sequence carried high bits, as in 41 C3, the kept part is plain ASCII; the
  // widened text is returned whole, so the last byte is not lost.
  if (!any_high_bit(kept)) return MaybeNewText::same(widened);
  return MaybeNewText::fresh(std::string(kept));
}

std::string acp_decode(std::span<const std::uint8_t> bytes) {
  const std::string widened = widen_bytes(bytes);
  // The result may still view the local widened text, so take() must make it an owned string
  // before that local is destroyed.
  return decode_widened_utf8(widened).take();
}

std::vector<std::uint8_t> acp_encode(std::string_view text) { return {text.begin(), text.end()}; }

std::string acp_round_trip(std::string_view text) { return std::string(text); }

std::vector<std::uint8_t> narrow_utf16_c_string(std::u16string_view units, std::size_t max_units) {
  std::vector<std::uint8_t> out;
  const std::size_t count = std::min(units.size(), max_units);
  for (std::size_t i = 0; i < count; ++i) {
    const auto low = static_cast<std::uint8_t>(units[i] & 0xFF);
    // The test is on the low byte, not the unit: 0x0141 gives 0x41, but 0x0100 ends the text just
    // as 0x0000 does.
    if (low == 0) break;
    out.push_back(low);
  }
  return out;
}

std::uint32_t crt_wcstoxl(std::u16string_view text, std::uint32_t base, bool is_unsigned) {
  std::size_t i = 0;
  while (i < text.size() && is_parse_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  if (base != 0 && (base < 2 || base > 36)) return 0;
  const bool hex_prefix = i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X');
  // Base 0 is settled by the text: "0x1F" is read as hexadecimal 31, "017" as octal 15 and "12" as
  // decimal 12.
  if (base == 0) {
    if (hex_prefix) {
      base = 16;
    } else if (i < text.size() && text[i] == u'0') {
      base = 8;
    } else {
      base = 10;
    }
  }
  // An explicit base 16 also skips the prefix. In other bases the x is judged as a digit: base 10
  // stops at it, while base 36 reads it as 33.
  if (base == 16 && hex_prefix) i += 2;

  std::uint32_t value = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    const std::uint32_t digit = digit_value(text[i]);
    if (digit >= base) break;
    // The 64-bit product cannot wrap, so one comparison finds the overflow. For "4294967296" the
    // value 429496729 times 10 plus 6 is one past the limit.
    const std::uint64_t next = static_cast<std::uint64_t>(value) * base + digit;
    if (next > 0xFFFFFFFFull) {
      // The flag stays set whatever digits follow, and the partial value is then ignored by the
      // returns below.
      overflow = true;
    } else {
      value = static_cast<std::uint32_t>(next);
    }
  }

  if (is_unsigned) {
    if (overflow) return 0xFFFFFFFFu;
    // A minus sign wraps modulo 2^32 in the unsigned form, so "-1" gives 0xFFFFFFFF.
    return negative ? 0u - value : value;
  }
  if (negative) {
    // A magnitude of exactly 0x80000000 is still in range when negative, and negating it gives the
    // same bits.
    if (overflow || value > 0x80000000u) return 0x80000000u;
    return 0u - value;
  }
  if (overflow || value > 0x7FFFFFFFu) return 0x7FFFFFFFu;
  return value;
}

std::int32_t crt_wcstol(std::u16string_view text, std::uint32_t base) {
  // Negative results arrive as two's complement bits, so the cast restores the sign.
  return static_cast<std::int32_t>(crt_wcstoxl(text, base, false));
}

std::uint32_t crt_wcstoul(std::u16string_view text, std::uint32_t base) { return crt_wcstoxl(text, base, true); }

// Both texts are decoded a character at a time with separate positions, since equal low bytes may
// come from sequences of different length: U+0141 compares equal to "A".
std::strong_ordering crt_strcmpi(std::string_view a, std::string_view b) {
  const auto folded = [](char32_t c) {
    return static_cast<std::uint8_t>(ascii::to_lower(static_cast<char>(c & 0xFF)));
  };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const std::uint8_t x = folded(utf8::next_code_point(a, i));
    const std::uint8_t y = folded(utf8::next_code_point(b, j));
    if (x != y) return x <=> y;
  }
  // With no difference found, the text that still has characters is the greater; if both have
  // ended they are equal.
  return (i < a.size()) <=> (j < b.size());
}

bool wcs_eq_ignore_case(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_unit(a[i]) != fold_unit(b[i])) return false;
  }
  return true;
}

bool wcs_starts_with_ignore_case(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && wcs_eq_ignore_case(text.substr(0, prefix.size()), prefix);
}

std::u16string_view wcstrim(std::u16string_view text) {
  const auto blank = [](char16_t unit) { return unit <= 0x20; };
  std::size_t leading = 0;
  while (leading < text.size() && blank(text[leading])) ++leading;
  std::u16string_view rest = text.substr(leading);
  const std::size_t rest_len = rest.size();
  // Two leading blanks, "a" and four trailing blanks leave a rest of 5, so trimming stops at
  // length 2 and keeps one blank. With three leading blanks and a rest of 2 there is no such stop.
  // All-blank text leaves an empty rest.
  const bool bounded = leading >= 1 && leading <= rest_len;
  while (!rest.empty() && blank(rest.back())) {
    if (bounded && rest.size() == leading) break;
    rest.remove_suffix(1);
  }
  return rest;
}

namespace detail {

bool has_ascii_lowercase(std::string_view name) {
  for (char c : name) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

// Changes exactly size bytes and writes no terminator, so the caller must keep the length.
void ascii_uppercase_in_place(char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = ascii::to_upper(bytes[i]);
  }
}

}  // namespace detail

}  // namespace util::native_string
