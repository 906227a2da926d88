#pragma once

// UTF-8 as RFC 3629 defines it: overlong forms, surrogate code points and
// values above U+10FFFF are invalid. Where bytes are decoded, each maximal
// subpart of an ill-formed sequence (the lead byte and the continuation
// bytes that still fit it, at least one byte) reads as one U+FFFD, the
// Unicode recommendation that lossy conversions follow.
//
// White space is the Unicode White_Space property; bytes that are not valid
// UTF-8 are never white space.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace util::utf8 {

inline constexpr char32_t kReplacement = U'\uFFFD';

// How far a byte string is valid UTF-8. When `valid_up_to` is short of the
// end, `error_len` is the length of the invalid sequence found there, or
// nothing when the bytes from there on are the correct beginning of a
// sequence that the end cuts off.
struct Check {
  std::size_t valid_up_to = 0;
  std::optional<std::size_t> error_len;

  friend bool operator==(const Check&, const Check&) = default;
};

Check check(std::string_view bytes);

inline bool is_valid(std::string_view bytes) { return check(bytes).valid_up_to == bytes.size(); }

// One decoded sequence: a valid one, or the maximal subpart of an ill-formed
// or cut-off one, which reads as U+FFFD.
struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 0;  // bytes taken, at least 1
  bool valid = false;
};

// The sequence at `position`, which must be below the size.
Decoded decode_at(std::string_view text, std::size_t position);

// The code point at `position`, which is advanced past it; an invalid or
// cut-off sequence reads as U+FFFD. `position` must be below the size.
char32_t next_code_point(std::string_view text, std::size_t& position);

// The bytes read as UTF-8, each invalid sequence (and a cut-off tail)
// replaced by one U+FFFD.
std::string decode_lossy(std::string_view bytes);

// Appends the encoding of a code point; a surrogate or a value above
// U+10FFFF is written as U+FFFD.
void append(std::string& out, char32_t code_point);

// A byte that continues a multi-byte sequence (10xxxxxx).
constexpr bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The text up to the start of its character number `count` (counted from 0
// by the bytes that are not continuation bytes); the whole text when it has
// no more characters than that.
std::string_view first_characters(std::string_view text, std::size_t count);

bool is_white_space(char32_t code_point);

std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
inline std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

}  // namespace util::utf8
