#pragma once

// ASCII case folding: only the letters A to Z and a to z change; every other
// byte, including every byte of a multi-byte UTF-8 sequence, stays as it is,
// so folded UTF-8 stays UTF-8. Beside it the ASCII classes that parsers of
// the retail formats share: hexadecimal digits, and the blanks of the
// engine's trims (every byte up to 32, space and the control characters).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace util::ascii {

constexpr char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
constexpr char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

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

constexpr bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of a hexadecimal digit (is_hex_digit holds).
constexpr std::uint32_t hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  return static_cast<std::uint32_t>(c - 'A' + 10);
}

// Bytes 0 to 32: the control characters and space.
constexpr bool is_control_or_space(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace util::ascii
