#pragma once

// Text helpers shared by the catalog code: UTF-8 walking, the Unicode
// properties the catalogs ask about, and ASCII case folding (labels and tags
// ignore ASCII case only).

#include <cstddef>
#include <string>
#include <string_view>

namespace i18n {

struct DecodedChar {
  char32_t code_point;
  std::size_t length;  // bytes taken from the text, at least 1
  bool valid;
};

// Decodes the character at the start of a non-empty text. An ill-formed
// sequence decodes as U+FFFD over its maximal valid prefix (at least one byte),
// the way a lossy UTF-8 conversion replaces it.
DecodedChar decode_utf8(std::string_view text);

bool is_valid_utf8(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);

// The Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The text without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

// An ASCII letter, or a character with the Unicode Alphabetic property.
bool is_letter(char32_t code_point);

inline bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
inline bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The text with a to z turned into A to Z; no other byte changes.
std::string to_ascii_upper(std::string_view text);
std::string to_ascii_lower(std::string_view text);
bool equals_ascii_ignoring_case(std::string_view a, std::string_view b);

// Full Unicode case mapping of UTF-8 text in the root locale (so "ß" upper
// is "SS"); an invalid sequence becomes U+FFFD.
std::string to_unicode_upper(std::string_view text);
std::string to_unicode_lower(std::string_view text);

}  // namespace i18n
