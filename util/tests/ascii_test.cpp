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

TEST(Ascii, ComparisonsIgnoreOnlyAsciiCase) {
  EXPECT_TRUE(a::equals_ignore_case("Strings", "sTRINGS"));
  EXPECT_FALSE(a::equals_ignore_case("String", "Strings"));
  EXPECT_FALSE(a::equals_ignore_case("\xC3\xA9", "\xC3\x89"));  // é and É are different
  EXPECT_FALSE(a::equals_ignore_case("@", "`"));                // 0x40 and 0x60 differ only in bit 0x20
  EXPECT_TRUE(a::equals_ignore_case("", ""));
  EXPECT_TRUE(a::starts_with_ignore_case("TILM://lobby", "tilm://"));
  EXPECT_FALSE(a::starts_with_ignore_case("til", "tilm"));
  EXPECT_TRUE(a::ends_with_ignore_case("CONQUER.MIX", ".mix"));
  EXPECT_FALSE(a::ends_with_ignore_case("mix", ".mix"));
  EXPECT_TRUE(a::ends_with_ignore_case("x", ""));
}

TEST(Ascii, HexDigitsAndBlanks) {
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const bool decimal = c >= '0' && c <= '9';
    const bool letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    EXPECT_EQ(a::is_hex_digit(ch), decimal || letter) << c;
    EXPECT_EQ(a::is_control_or_space(ch), c <= 32) << c;
  }
  EXPECT_EQ(a::hex_digit_value('0'), 0u);
  EXPECT_EQ(a::hex_digit_value('9'), 9u);
  EXPECT_EQ(a::hex_digit_value('a'), 10u);
  EXPECT_EQ(a::hex_digit_value('F'), 15u);
}

}  // namespace
