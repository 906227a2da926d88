/*
 * Pins down text helpers that give meaning only to ASCII characters and leave bytes from 128 up
 * alone. Loops over the 256 byte values cover case change and the blank test, while chosen strings
 * cover comparison, hex digits and trimming. Two ideas of a blank live side by side: trim() takes
 * C-locale white space, whereas is_control_or_space() takes codes 0 to 32 and is handed to the
 * trim_if family.
 */
#include "util/ascii.h"

#include <gtest/gtest.h>

namespace {

namespace a = util::ascii;

TEST(Ascii, OnlyTheAsciiLettersChange) {
  EXPECT_EQ(a::lowercase("Tilm:\xC3\x89[Z]@_9"), "tilm:\xC3\x89[z]@_9");
  EXPECT_EQ(a::uppercase("tilm:\xC3\xA9{a}`_9"), "TILM:\xC3\xA9{A}`_9");
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    EXPECT_EQ(a::to_lower(ch), upper ? static_cast<char>(c + 32) : ch) << c;
    EXPECT_EQ(a::to_upper(ch), lower ? static_cast<char>(c - 32) : ch) << c;
  }
}

TEST(Ascii, ControlsAndSpaceAreTheEnginesBlanks) {
  // Where char is signed, bytes from 128 up are negative, so a plain signed comparison with 32
  // would count them as blanks and fail here.
  for (int c = 0; c < 256; ++c) EXPECT_EQ(a::is_control_or_space(static_cast<char>(c)), c <= 32) << c;
}

TEST(Ascii, ComparisonsIgnoreOnlyAsciiCase) {
  EXPECT_TRUE(a::equals_ignore_case("Strings", "sTRINGS"));
  EXPECT_FALSE(a::equals_ignore_case("String", "Strings"));
  EXPECT_FALSE(a::equals_ignore_case("\xC3\xA9", "\xC3\x89"));  // é and É are different
  EXPECT_FALSE(a::equals_ignore_case("@", "`"));                // 0x40 and 0x60 differ only in bit 0x20
  EXPECT_TRUE(a::equals_ignore_case("", ""));
  EXPECT_TRUE(a::starts_with_ignore_case("TILM://lobby", "tilm://"));
  EXPECT_FALSE(a::starts_with_ignore_case("til", "tilm"));
  EXPECT_TRUE(a::ends_with_ignore_case("CONQUER.MIX", ".mix"));
  // The text is shorter than the suffix, so the lengths must be compared before the tail is looked
  // at.
  EXPECT_FALSE(a::ends_with_ignore_case("mix", ".mix"));
  EXPECT_TRUE(a::ends_with_ignore_case("x", ""));
}

TEST(Ascii, HexDigitsInEitherCase) {
  struct Case {
    char32_t c;
    std::optional<std::uint8_t> value;
  };
  // The refused ASCII characters include the neighbours just outside 0-9, A-F and a-f, where a
  // range that is off by one would show.
  const Case cases[] = {
      {'0', 0},        {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'/', {}},       {':', {}},
      {'@', {}},       {'G', {}}, {'`', {}}, {'g', {}}, {' ', {}}, {0, {}},   {U'\u0135', {}},  // low byte '5'
      {U'\uFF10', {}},                                                                          // fullwidth zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a::hex_value(c.c), c.value) << static_cast<std::uint32_t>(c.c);
    EXPECT_EQ(a::is_hex_digit(c.c), c.value.has_value()) << static_cast<std::uint32_t>(c.c);
  }
}

TEST(Ascii, TrimTakesOnlyTheCLocaleWhiteSpace) {
  EXPECT_EQ(a::trim(" \t\n\v\f\rdu2md.mix \r\n"), "du2md.mix");
  EXPECT_EQ(a::trim("a b"), "a b");
  EXPECT_EQ(a::trim(" \t "), "");
  EXPECT_EQ(a::trim(""), "");
  // NUL, the unit separator and a no-break space are not white space here.
  EXPECT_EQ(a::trim(std::string_view("\0x\x1F", 3)), std::string_view("\0x\x1F", 3));
  EXPECT_EQ(a::trim("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");
}

TEST(Ascii, TrimIfTakesTheChosenBlanksAtTheChosenEnds) {
  // The explicit length of 8 keeps the NUL and the space after it, which a C-string length would
  // cut off.
  const std::string_view text("\x01 x\x1F y\0 ", 8);
  EXPECT_EQ(a::trim_if(text, a::is_control_or_space), "x\x1F y");
  EXPECT_EQ(a::trim_start_if(text, a::is_control_or_space), std::string_view("x\x1F y\0 ", 6));
  EXPECT_EQ(a::trim_end_if(text, a::is_control_or_space), "\x01 x\x1F y");
  EXPECT_EQ(a::trim_if("  ", [](char c) { return c == ' '; }), "");
}

}  // namespace
