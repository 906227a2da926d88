/*
 * Validates, decodes, repairs and trims UTF-8, with case helpers that change ASCII letters only.
 * sequence_length judges the bytes at one position; valid_prefix stops at its first refusal, while
 * decode turns a refusal into U+FFFD and moves on. lossy and both trims are built on decode, so
 * they agree on where an ill-formed run ends. Positions passed in must lie below the size.
 */
#include "util/utf8_text.h"

#include <cstdint>

namespace util::utf8_text {
namespace {

// Length of the well-formed sequence at `pos`, or 0 when ill-formed; on
// failure `valid_part` is the number of bytes that still formed a prefix of
// a well-formed sequence (the "maximal subpart").
std::size_t sequence_length(std::string_view s, std::size_t pos, std::size_t& valid_part, char32_t& value) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  std::uint8_t b0 = byte(pos);
  // Set before any return, so that decode moves on by at least one byte after a refusal.
  valid_part = 1;
  if (b0 < 0x80) {
    value = b0;
    return 1;
  }
  std::size_t need;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // at most 10FFFF
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < need; ++k) {
    // A sequence cut off by the end counts as ill-formed too: E2 82 gives 0 with valid_part 2.
    if (pos + k >= s.size()) return 0;
    std::uint8_t b = byte(pos + k);
    std::uint8_t l = k == 1 ? lo : 0x80;
    std::uint8_t h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return 0;
    // Written while the sequence is still being checked, so `value` means something only when the
    // result is not 0.
    value = (value << 6) | (b & 0x3F);
    valid_part = k + 1;
  }
  return need;
}

}  // namespace

std::size_t valid_prefix(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t part;
    char32_t value;
    std::size_t n = sequence_length(bytes, pos, part, value);
    if (n == 0) return pos;
    pos += n;
  }
  return pos;
}

char32_t decode(std::string_view bytes, std::size_t& pos) {
  std::size_t part;
  char32_t value;
  std::size_t n = sequence_length(bytes, pos, part, value);
  if (n == 0) {
    pos += part;
    return kReplacement;
  }
  pos += n;
  return value;
}

// Encodes `c` as given, with no test for surrogates or the upper limit; those are the caller's to
// keep out.
void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t start = pos;
    char32_t c = decode(bytes, pos);
    // decode gives U+FFFD for bad bytes and also for a genuine U+FFFD in the text. The bytes EF BF
    // BD mark the genuine one, which is copied like other valid text.
    if (c == kReplacement && !(pos - start == 3 && bytes.substr(start, 3) == "\xEF\xBF\xBD")) {
      append(out, kReplacement);
    } else {
      out.append(bytes.substr(start, pos - start));
    }
  }
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_start(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    char32_t c = decode(text, next);
    // Bad bytes decode to U+FFFD, which is not white space, so trimming stops at them.
    if (!is_white_space(c)) break;
    pos = next;
  }
  return text.substr(pos);
}

std::string_view trim_end(std::string_view text) {
  // Scans from the front and remembers where the last character that is not white space ended. For
  // "a b" and two spaces, `end` goes to 1, then 3, and stays there; text of white space alone
  // leaves it 0.
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = decode(text, pos);
    if (!is_white_space(c)) end = pos;
  }
  return text.substr(0, end);
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  // ASCII case changes keep the length, so unequal sizes settle it, and the loop may index both
  // texts by `i`.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool ends_with_ignore_ascii_case(std::string_view text, std::string_view suffix) {
  // The size test must come first, as the subtraction would wrap for a suffix longer than the
  // text.
  return text.size() >= suffix.size() && equals_ignore_ascii_case(text.substr(text.size() - suffix.size()), suffix);
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string ascii_uppercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

}  // namespace util::utf8_text
