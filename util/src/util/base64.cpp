/*
 * Turns bytes into base64 text and back, three bytes to four characters, by way of a 32-bit word
 * that holds 24 bits. base64_decode is strict and reports the first thing it finds wrong, while
 * PackedSectionBytes works lazily: next hands out bytes from a small buffer and calls fill for
 * another four characters once the buffer is used up. Both decoders take their digit values from
 * sextet.
 */
#include "util/base64.h"

#include <fmt/format.h>

#include "util/utf8.h"

namespace util::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The quoted debug form of a character: 'c', with escapes for quotes,
// backslashes and control characters.
std::string debug_char(char32_t c) {
  switch (c) {
    case '\'':
      return "'\\''";
    case '\\':
      return "'\\\\'";
    case '\n':
      return "'\\n'";
    case '\r':
      return "'\\r'";
    case '\t':
      return "'\\t'";
    case 0:
      return "'\\0'";
    default:
      break;
  }
  if (c < 0x20 || c == 0x7f) return fmt::format("'\\u{{{:x}}}'", static_cast<std::uint32_t>(c));
  std::string out = "'";
  utf8::append(out, c);
  return out + "'";
}

}  // namespace

std::optional<std::uint8_t> sextet(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return std::nullopt;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t w = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(w >> 18) & 63];
    out += kAlphabet[(w >> 12) & 63];
    out += kAlphabet[(w >> 6) & 63];
    out += kAlphabet[w & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    // One byte spreads over two characters, the second ending in four zero bits: 0x4D gives 010011
    // and 010000, so "TQ==".
    std::uint32_t w = bytes[i] << 16;
    out += kAlphabet[(w >> 18) & 63];
    out += kAlphabet[(w >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    std::uint32_t w = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kAlphabet[(w >> 18) & 63];
    out += kAlphabet[(w >> 12) & 63];
    out += kAlphabet[(w >> 6) & 63];
    out += '=';
  }
  return out;
}

util::Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t word = 0;
  std::size_t in_group = 0;
  std::size_t alphabet_count = 0;
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8::next_code_point(text, i);
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    if (padding > 0) return util::fail("Invalid base64: data after padding");
    // The range test must come before the cast, which would otherwise turn a code point such as
    // U+0141 into the letter 'A'.
    std::optional<std::uint8_t> v = c < 0x80 ? sextet(static_cast<char>(c)) : std::nullopt;
    if (!v) return util::fail("Invalid base64 character: {}", debug_char(c));
    ++alphabet_count;
    word = (word << 6) | *v;
    if (++in_group == 4) {
      out.push_back(static_cast<std::uint8_t>(word >> 16));
      out.push_back(static_cast<std::uint8_t>(word >> 8));
      out.push_back(static_cast<std::uint8_t>(word));
      word = 0;
      in_group = 0;
    }
  }
  // Padding counts towards the length: "TQ==" is 2 + 2 and passes, "TQ" is 2 + 0 and fails.
  if ((alphabet_count + padding) % 4 != 0) {
    return util::fail("Invalid base64: length {} (+ {} padding) is not a multiple of 4", alphabet_count, padding);
  }
  if (in_group == 3) {
    // Three characters hold 18 bits. The shift moves them to the top of the 24-bit word, where the
    // two whole bytes are read off.
    word <<= 6;
    out.push_back(static_cast<std::uint8_t>(word >> 16));
    out.push_back(static_cast<std::uint8_t>(word >> 8));
  } else if (in_group == 2) {
    word <<= 12;
    out.push_back(static_cast<std::uint8_t>(word >> 16));
  }
  return out;
}

void PackedSectionBytes::fill() {
  // Moves on by four characters, or to the end of the text, whatever they are, so a stray
  // character still uses up its place in the group.
  std::size_t end = std::min(position_ + 4, text_.size());
  std::uint32_t word = 0;
  int valid = 0;
  for (std::size_t i = position_; i < end; ++i) {
    char c = text_[i];
    if (c == '=') break;
    if (std::optional<std::uint8_t> v = sextet(c)) {
      // Valid characters close up from the top: the first goes to bits 18 to 23, the second to
      // bits 12 to 17, even with a stray one between them.
      word |= static_cast<std::uint32_t>(*v) << (18 - 6 * valid);
      ++valid;
    }
  }
  position_ = end;
  pending_[0] = static_cast<std::uint8_t>(word >> 16);
  pending_[1] = static_cast<std::uint8_t>(word >> 8);
  pending_[2] = static_cast<std::uint8_t>(word);
  // A group without any valid character still gives one byte, 0.
  pending_count_ = valid == 4 ? 3 : valid == 3 ? 2 : 1;
  pending_index_ = 0;
}

std::optional<std::uint8_t> PackedSectionBytes::next() {
  // Both start at 0, so the first call fills the buffer. fill leaves at least one byte, so the
  // read below has something to take.
  if (pending_index_ == pending_count_) {
    if (position_ >= text_.size()) return std::nullopt;
    fill();
  }
  return pending_[pending_index_++];
}

}  // namespace util::base64
