/*
 * Imitates a translation by walking UTF-8 text one character at a time and swapping ASCII letters
 * through two tables, while placeholders, conversions and other characters are copied byte for
 * byte. The swapped letters are counted on the way, and that count alone sets the padding before
 * the closing bracket. pseudo_language sends each string of a language through the same walk and
 * leaves the keys as they are.
 */
#include "i18n/pseudo.h"

#include <array>
#include <string_view>

#include "i18n/text.h"

namespace i18n {
namespace {

// Indexed by the letter's distance from 'A': 'D' takes entry 3, U+00D0. kLower works the same way
// from 'a'.
constexpr std::array<char32_t, 26> kUpper = {0x00C5, 0x0181, 0x00C7, 0x00D0, 0x00C9, 0x0191, 0x011C, 0x0124, 0x00CE,
                                             0x0134, 0x0136, 0x013B, 0x1E40, 0x00D1, 0x00D6, 0x00DE, 0x01EA, 0x0154,
                                             0x0160, 0x0162, 0x00DB, 0x1E7C, 0x0174, 0x1E8A, 0x00DD, 0x017D};
constexpr std::array<char32_t, 26> kLower = {0x00E5, 0x0180, 0x00E7, 0x00F0, 0x00E9, 0x0192, 0x011D, 0x0125, 0x00EE,
                                             0x0135, 0x0137, 0x013C, 0x0271, 0x00F1, 0x00F6, 0x00FE, 0x01EB, 0x0155,
                                             0x0161, 0x0163, 0x00FB, 0x1E7D, 0x0175, 0x1E8B, 0x00FD, 0x017E};

// The characters that continue a printf-style conversion after "%".
constexpr std::string_view kConversionChars = "-+ #.lhz$";

// The 0x80 test must come before the cast to char: U+012B would otherwise be cut to 0x2B and pass
// for '+'.
bool continues_conversion(char32_t c) {
  return is_ascii_digit(c) || (c < 0x80 && kConversionChars.find(static_cast<char>(c)) != std::string_view::npos);
}

}  // namespace

std::string pseudo(std::string_view text) {
  if (trim_white_space(text).empty()) return std::string(text);

  std::string out = "[";
  out.reserve(text.size() * 2 + 16);
  std::size_t letters = 0;
  while (!text.empty()) {
    DecodedChar c = decode_utf8(text);
    std::string_view bytes = text.substr(0, c.length);
    text.remove_prefix(c.length);

    if (c.code_point == U'%') {
      out.append(bytes);
      // Each character is copied before it is tested, so the one that ends the conversion is kept
      // too: in "%ld" the 'l' continues and the 'd' ends it, and in "%%" the second sign ends it
      // at once. A space continues as well, so "100% sure" keeps "% s" and only "ure" is swapped.
      while (!text.empty()) {
        DecodedChar next = decode_utf8(text);
        out.append(text.substr(0, next.length));
        text.remove_prefix(next.length);
        if (!continues_conversion(next.code_point)) break;
      }
    } else if (c.code_point == U'{') {
      std::size_t close = text.find('}');
      // The '{' is already off the text, so end counts from the character after it. Without a
      // closing brace the whole rest is copied unchanged.
      std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
      out.append(bytes);
      out.append(text.substr(0, end));
      text.remove_prefix(end);
    } else if (c.code_point >= U'A' && c.code_point <= U'Z') {
      append_utf8(out, kUpper[c.code_point - U'A']);
      ++letters;
    } else if (c.code_point >= U'a' && c.code_point <= U'z') {
      append_utf8(out, kLower[c.code_point - U'a']);
      ++letters;
    } else {
      // The source bytes are copied, not the decoded character, so an ill-formed sequence passes
      // through as it was.
      out.append(bytes);
    }
  }

  if (letters > 1) {
    // Rounded up in both branches: 8 letters give 9 / 2 = 4 and 12 give 14 / 3 = 4. Every sixth
    // padding character is a space, so that long padding can wrap like words.
    std::size_t padding = letters <= 10 ? (letters + 1) / 2 : (letters + 2) / 3;
    out.push_back(' ');
    for (std::size_t i = 1; i <= padding; ++i) out.push_back(i % 6 == 0 ? ' ' : '~');
  }
  out.push_back(']');
  return out;
}

Language pseudo_language(const Language& english) {
  Language language;
  language.tag = std::string(kPseudoTag);
  language.name = pseudo("Pseudo");
  language.strings.reserve(english.strings.size());
  for (const auto& [key, text] : english.strings) language.strings.emplace(key, pseudo(text));
  language.right_to_left = false;
  return language;
}

}  // namespace i18n
