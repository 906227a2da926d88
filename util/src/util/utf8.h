#pragma once

// UTF-8 as RFC 3629 defines it: overlong forms, surrogate code points and
// values above U+10FFFF are invalid.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace util::utf8 {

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

// The bytes read as UTF-8, each invalid sequence (and a cut-off tail)
// replaced by one U+FFFD.
std::string decode_lossy(std::string_view bytes);

// The code point at `position`, which is advanced past it; an invalid or
// cut-off sequence reads as U+FFFD. `position` must be below the size.
char32_t next_code_point(std::string_view text, std::size_t& position);

void append(std::string& out, char32_t code_point);

}  // namespace util::utf8
