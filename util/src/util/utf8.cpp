/*
 * Validates, decodes, repairs, trims and encodes UTF-8. sequence_at classifies the bytes at one
 * position, and the validating, decoding and trimming functions move by the length it reports,
 * which is at least 1, so their loops end. Encoding goes the other way through append, which
 * decode_lossy needs only for the replacement character. No state is kept between calls, and the
 * views returned point into the caller's bytes.
 */
#include "util/utf8.h"

#include <cstdint>

namespace util::utf8 {
namespace {

enum class Kind : std::uint8_t { Valid, Invalid, Incomplete };

struct Sequence {
  Kind kind;
  std::size_t len;  // bytes of the sequence, or of its invalid or cut-off part
  char32_t code_point;
};

// `at` must be below the size, because the lead byte is read before any bounds test.
Sequence sequence_at(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {Kind::Valid, 1, lead};
  std::size_t tail = 0;
  // Only the first continuation byte has a range that depends on the lead. Narrowing it refuses E0
  // 80 80 or ED A0 80 at the second byte, with no test of the finished value.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    tail = 1;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    tail = 2;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    tail = 3;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // Stray continuation bytes, C0, C1 and F5 upwards cannot lead a sequence. One byte is taken,
    // so decoding resumes at the next.
    return {Kind::Invalid, 1, 0};
  }
  for (std::size_t k = 1; k <= tail; ++k) {
    // The k bytes so far all fit: E2 82 at the end of the text gives Incomplete with length 2.
    if (at + k >= bytes.size()) return {Kind::Incomplete, k, 0};
    const std::uint8_t next = byte(at + k);
    // The byte that does not fit is left out of the length and read again as a possible lead: E2
    // 41 gives Invalid with length 1, then a valid 'A'.
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return {Kind::Invalid, k, 0};
    // For E2 82 AC the value goes from 0x02 to 0x82 to 0x20AC.
    code_point = (code_point << 6) | (next & 0x3F);
  }
  return {Kind::Valid, tail + 1, code_point};
}

}  // namespace

Check check(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const Sequence s = sequence_at(bytes, at);
    if (s.kind == Kind::Invalid) return {at, s.len};
    if (s.kind == Kind::Incomplete) return {at, std::nullopt};
    at += s.len;
  }
  return {at, std::nullopt};
}

Decoded decode_at(std::string_view text, std::size_t position) {
  const Sequence s = sequence_at(text, position);
  if (s.kind == Kind::Valid) return {s.code_point, s.len, true};
  return {kReplacement, s.len, false};
}

char32_t next_code_point(std::string_view text, std::size_t& position) {
  const Sequence s = sequence_at(text, position);
  position += s.len;
  return s.kind == Kind::Valid ? s.code_point : kReplacement;
}

std::string decode_lossy(std::string_view bytes) {
  std::string out;
  // Only a first guess: a single bad byte becomes three, so the string may outgrow it.
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const Sequence s = sequence_at(bytes, at);
    if (s.kind == Kind::Valid) {
      out.append(bytes.substr(at, s.len));
    } else {
      append(out, kReplacement);
    }
    at += s.len;
  }
  return out;
}

void append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_continuation(text[i])) {
      // The cut waits for the next character's first byte, so the last kept character stays whole:
      // count 1 on C3 A9 41 cuts at index 2.
      if (characters == count) return text.substr(0, i);
      ++characters;
    }
  }
  return text;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_start(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const Sequence s = sequence_at(text, at);
    if (s.kind != Kind::Valid || !is_white_space(s.code_point)) break;
    at += s.len;
  }
  return text.substr(at);
}

// Walks back from the end: a sequence begins at the last byte that is not a
// continuation byte, at most three bytes before the end. A lead byte is never
// part of the sequence before it, so this finds the same last character as
// decoding from the front.
std::string_view trim_end(std::string_view text) {
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && is_continuation(text[start])) --start;
    const Sequence s = sequence_at(text, start);
    // The sequence must reach the end exactly. In 20 80 the walk back lands on the space, whose
    // length 1 leaves the stray 80 uncovered, so nothing is trimmed.
    if (s.kind != Kind::Valid || start + s.len != text.size() || !is_white_space(s.code_point)) break;
    text.remove_suffix(s.len);
  }
  return text;
}

}  // namespace util::utf8
