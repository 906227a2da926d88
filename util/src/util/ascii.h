#pragma once

// ASCII case folding: only the letters A to Z and a to z change; every other
// byte, including every byte of a multi-byte UTF-8 sequence, stays as it is,
// so folded UTF-8 stays UTF-8. Also hexadecimal digits and trimming of the C
// locale's white space.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace util::ascii {

constexpr char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
constexpr char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

// Bytes 0 to 32, the control characters and space: the blanks of the
// engine's own trims.
constexpr bool is_control_or_space(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string lowercase(std::string_view text);
std::string uppercase(std::string_view text);

constexpr bool equals_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(a[i]) != to_lower(b[i])) return false;
  }
  return true;
}

constexpr bool starts_with_ignore_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ignore_case(text.substr(0, prefix.size()), prefix);
}

constexpr bool ends_with_ignore_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equals_ignore_case(text.substr(text.size() - suffix.size()), suffix);
}

// The value of a hexadecimal digit, 0-9, a-f or A-F; nothing for any other
// character (code points above 0x7F included).
constexpr std::optional<std::uint8_t> hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

constexpr bool is_hex_digit(char32_t c) { return hex_value(c).has_value(); }

// Space, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text without the bytes `blank` accepts at its start, its end or both.
template <class Blank>
constexpr std::string_view trim_start_if(std::string_view text, Blank blank) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  return text;
}
template <class Blank>
constexpr std::string_view trim_end_if(std::string_view text, Blank blank) {
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}
template <class Blank>
constexpr std::string_view trim_if(std::string_view text, Blank blank) {
  return trim_end_if(trim_start_if(text, blank), blank);
}

// The text without the white space (is_space) at its ends.
constexpr std::string_view trim(std::string_view text) { return trim_if(text, is_space); }

}  // namespace util::ascii
