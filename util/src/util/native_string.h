#pragma once

// Retail text handling with fixed rules that never depend on the device's
// locale. Retail files and wire fields hold 8-bit text in the Windows ANSI
// code page; the system keeps such bytes as "widened" text, one character
// U+0000..U+00FF per byte (ISO 8859-1), so writing it back gives the same
// bytes. Wide strings are the retail 16-bit unit strings, with an explicit
// length and no terminator. Number parsing, case-insensitive comparison and
// trimming follow the retail C runtime.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace util::native_string {

// Either the text that was passed in (no copy) or a new text.
class MaybeNewText {
 public:
  static MaybeNewText same(std::string_view input) { return MaybeNewText(input); }
  static MaybeNewText fresh(std::string text) { return MaybeNewText(std::move(text)); }

  bool is_new() const { return std::holds_alternative<std::string>(text_); }
  std::string_view view() const {
    if (const auto* owned = std::get_if<std::string>(&text_)) return *owned;
    return std::get<std::string_view>(text_);
  }
  // The text as an owned string (a copy of the input when it is the input).
  std::string take() && {
    if (auto* owned = std::get_if<std::string>(&text_)) return std::move(*owned);
    return std::string(std::get<std::string_view>(text_));
  }

 private:
  explicit MaybeNewText(std::string_view input) : text_(input) {}
  explicit MaybeNewText(std::string text) : text_(std::move(text)) {}
  std::variant<std::string_view, std::string> text_;
};

// Each byte b becomes the character U+00bb (zero bytes included).
std::string widen_bytes(std::span<const std::uint8_t> bytes);

// Whether every byte is below 0x80, so that widening leaves the bytes as they are.
bool is_ascii(std::string_view bytes);

// One byte per character: the character itself up to U+00FF, else "?".
std::vector<std::uint8_t> narrow_widened(std::string_view text);

// A widened text that really carried UTF-8, decoded; otherwise the text
// itself. A cut-off sequence at the very end is dropped; any other invalid
// sequence, or valid bytes that are all ASCII, keep the widened text.
MaybeNewText decode_widened_utf8(std::string_view widened);

// The retail code page: written as UTF-8, read as UTF-8 where the bytes form
// it and as ISO 8859-1 otherwise.
std::string acp_decode(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> acp_encode(std::string_view text);
std::string acp_round_trip(std::string_view text);

// The low bytes of at most `max_units` UTF-16 units, up to the first zero byte.
std::vector<std::uint8_t> narrow_utf16_c_string(std::u16string_view units, std::size_t max_units);

// The retail wcstol / wcstoul: leading blanks, one sign, a base prefix, ASCII
// digits, saturation on overflow; 0 for a bad base or no digits.
std::uint32_t crt_wcstoxl(std::u16string_view text, std::uint32_t base, bool is_unsigned);
std::int32_t crt_wcstol(std::u16string_view text, std::uint32_t base);
std::uint32_t crt_wcstoul(std::u16string_view text, std::uint32_t base);

// The retail _strcmpi: characters reduced to their low byte, "A" to "Z"
// lowered, compared as unsigned bytes; so "_" sorts before the letters.
std::strong_ordering crt_strcmpi(std::string_view a, std::string_view b);

// Equality and prefix tests folding only "A" to "Z".
bool wcs_eq_ignore_case(std::u16string_view a, std::u16string_view b);
bool wcs_starts_with_ignore_case(std::u16string_view text, std::u16string_view prefix);

// The retail trim: units 0x0000 to 0x0020 are blanks; trailing blanks stop
// going once the rest is as long as the leading blanks were (when there
// were some, and no more than the rest).
std::u16string_view wcstrim(std::u16string_view text);

namespace detail {
bool has_ascii_lowercase(std::string_view name);
void ascii_uppercase_in_place(char* bytes, std::size_t size);
}  // namespace detail

// Calls `lookup` once with the name's ASCII letters upper-cased, returning
// its result: the name itself when nothing is lower-case, a stack copy up to
// 64 bytes, a heap copy beyond. Only "a" to "z" change.
template <class Lookup>
decltype(auto) with_ascii_uppercase(std::string_view name, Lookup&& lookup) {
  constexpr std::size_t kStackName = 64;
  if (!detail::has_ascii_lowercase(name)) return std::invoke(std::forward<Lookup>(lookup), name);
  if (name.size() <= kStackName) {
    char buffer[kStackName] = {};
    name.copy(buffer, name.size());
    detail::ascii_uppercase_in_place(buffer, name.size());
    return std::invoke(std::forward<Lookup>(lookup), std::string_view(buffer, name.size()));
  }
  std::string heap(name);
  detail::ascii_uppercase_in_place(heap.data(), heap.size());
  return std::invoke(std::forward<Lookup>(lookup), std::string_view(heap));
}

}  // namespace util::native_string
