#pragma once

// UTF-8 text helpers for parsers of outside text: validation, decoding one
// character at a time, and trimming of Unicode white space (the White_Space
// property). Bytes that are not valid UTF-8 are never white space.

#include <cstddef>
#include <string>
#include <string_view>

namespace util::utf8_text {

inline constexpr char32_t kReplacement = 0xFFFD;

// The number of bytes before the first byte that does not begin or continue
// a well-formed sequence (no overlong forms, no surrogates, at most 10FFFF).
std::size_t valid_prefix(std::string_view bytes);
inline bool valid(std::string_view bytes) { return valid_prefix(bytes) == bytes.size(); }

// Decodes the character at `pos` and advances past it; an ill-formed
// sequence gives U+FFFD and advances past its maximal valid part (at least
// one byte).
char32_t decode(std::string_view bytes, std::size_t& pos);

void append(std::string& out, char32_t c);

// The bytes with every ill-formed sequence replaced by U+FFFD.
std::string lossy(std::string_view bytes);

bool is_white_space(char32_t c);

std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
inline std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

// ASCII helpers.
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
inline char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);
bool ends_with_ignore_ascii_case(std::string_view text, std::string_view suffix);
std::string ascii_lowercase(std::string_view text);
std::string ascii_uppercase(std::string_view text);

}  // namespace util::utf8_text
