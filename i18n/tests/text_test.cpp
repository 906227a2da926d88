/*
 * Checks the byte-level text helpers: UTF-8 validation and repair, trimming of Unicode white
 * space, and case handling limited to ASCII. Inputs are written as escaped bytes where the exact
 * encoding matters.
 */
#include "i18n/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, DecodeAndLossyConversion) {
  struct Case {
    std::string bytes;
    bool valid;
    std::string lossy;
  };
  // A sequence that starts well but is cut short becomes one replacement, so E2 82 gives one.
  // Where the second byte can never follow the first, each byte is replaced alone: ED A0 80 gives
  // three.
  const Case cases[] = {
      {"plain", true, "plain"},
      {"\xC3\xA9", true, "\xC3\xA9"},
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"\xE9t\xE9", false, "\xEF\xBF\xBDt\xEF\xBF\xBD"},                                // Latin-1
      {"\xE2\x82", false, "\xEF\xBF\xBD"},                                              // truncated: one replacement
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // surrogate
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xEF\xBF\xBD", true, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(i18n::is_valid_utf8(c.bytes), c.valid) << c.lossy;
    EXPECT_EQ(i18n::to_utf8_lossy(c.bytes), c.lossy);
  }
}

TEST(Utf8, TrimUnicodeWhiteSpace) {
  // Strips a no-break space (C2 A0) in front and a line separator (E2 80 A8) behind, but keeps the
  // inner space.
  EXPECT_EQ(i18n::trim_white_space(" \t\xC2\xA0x y\xE2\x80\xA8\r\n"), "x y");
  EXPECT_EQ(i18n::trim_white_space("\xE3\x80\x80"), "");
  // A zero-width space is not white space.
  EXPECT_EQ(i18n::trim_white_space("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");
  // A stray continuation byte at the end is not white space and must survive the backward scan.
  EXPECT_EQ(i18n::trim_white_space("x\x80"), "x\x80");
  EXPECT_EQ(i18n::trim_white_space(""), "");
}

TEST(AsciiCase, OnlyAsciiLettersChange) {
  EXPECT_EQ(i18n::to_ascii_upper("tilm:ÿé_9"), "TILM:ÿé_9");
  EXPECT_TRUE(i18n::equals_ascii_ignoring_case("Strings", "sTRINGS"));
  EXPECT_FALSE(i18n::equals_ascii_ignoring_case("String", "Strings"));
}

}  // namespace
