/*
 * Pins how UTF-8 bytes are checked, decoded, encoded, cut and trimmed, on damaged input as well as
 * good. Offsets and lengths are byte counts, except the count given to first_characters, which is
 * in code points. Decoding turns each bad piece into one U+FFFD, while checking and trimming leave
 * the bytes as they are.
 */
#include "util/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace u = util::utf8;

TEST(Utf8, ChecksReportTheValidPrefixAndTheKindOfFault) {
  // An empty second field means either no fault or a sequence cut off by the end of the input;
  // comparing the first field with the size tells them apart. Here 3 is the whole size, while
  // "a\xC3" stops at 1 of 2.
  EXPECT_EQ(util::utf8::check("abc"), (util::utf8::Check{3, std::nullopt}));
  EXPECT_EQ(util::utf8::check("a\xC3"), (util::utf8::Check{1, std::nullopt}));
  EXPECT_EQ(util::utf8::check("a\xE2\x82"), (util::utf8::Check{1, std::nullopt}));
  EXPECT_EQ(util::utf8::check("a\xE2\x28"), (util::utf8::Check{1, 1}));
  EXPECT_EQ(util::utf8::check("\xFF"), (util::utf8::Check{0, 1}));
  // The literal is split because a hex escape takes every hex digit after it, so "\xFFb" would be
  // one escape.
  EXPECT_EQ(util::utf8::decode_lossy("a\xFF"
                                     "b\xE2\x82"),
            "a\uFFFD"
            "b\uFFFD");
  EXPECT_EQ(util::utf8::decode_lossy("\xF0\x9F\x98\x80"), "\U0001F600");
}

TEST(Utf8, ValidPrefix) {
  struct Case {
    std::string bytes;
    std::size_t valid;
  };
  // For example, ED A0 80 would decode to U+D800, so only the "a" before it counts. The last row
  // gives its length, since a plain literal would end at the NUL.
  const Case cases[] = {
      {"plain", 5},
      {"\xc3\xa9", 2},
      {"ab\xff", 2},
      {"a\xc0\xaf", 1},          // overlong
      {"a\xe0\x80\xaf", 1},      // overlong
      {"a\xed\xa0\x80", 1},      // surrogate
      {"a\xf4\x90\x80\x80", 1},  // above 10FFFF
      {"a\xf0\x9f\x98\x80z", 6},
      {"a\xe2\x82", 1},  // cut short
      {std::string("\0x", 2), 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(u::check(c.bytes).valid_up_to, c.valid) << c.bytes;
    EXPECT_EQ(u::is_valid(c.bytes), c.valid == c.bytes.size()) << c.bytes;
  }
}

TEST(Utf8, DecodingTakesTheMaximalSubpartOfABadSequence) {
  struct Case {
    std::string bytes;
    u::Decoded first;
  };
  // The length of a bad piece stops before the first byte that cannot continue it: F0 9F 28 takes
  // 2 and leaves 28 to be decoded next.
  const Case cases[] = {
      {"A", {U'A', 1, true}},
      {"\xEF\xBF\xBD", {U'\uFFFD', 3, true}},  // a real U+FFFD is valid
      {"\xF0\x9F\x98\x80", {U'\U0001F600', 4, true}},
      {"\xF0\x9F\x98", {U'\uFFFD', 3, false}},  // cut off
      {"\xF0\x9F\x28", {U'\uFFFD', 2, false}},
      {"\xE0\x80\x80", {U'\uFFFD', 1, false}},  // overlong: the second byte does not fit
      {"\xED\xA0\x80", {U'\uFFFD', 1, false}},  // surrogate
      {"\x80", {U'\uFFFD', 1, false}},
      {"\xC1\xBF", {U'\uFFFD', 1, false}},
  };
  for (const Case& c : cases) {
    const u::Decoded got = u::decode_at(c.bytes, 0);
    EXPECT_EQ(got.code_point, c.first.code_point) << c.bytes;
    EXPECT_EQ(got.length, c.first.length) << c.bytes;
    EXPECT_EQ(got.valid, c.first.valid) << c.bytes;
    // Starting from 0, the advanced offset must equal the decoded length, bad bytes included, so a
    // loop over damaged text still moves on.
    std::size_t at = 0;
    EXPECT_EQ(u::next_code_point(c.bytes, at), c.first.code_point);
    EXPECT_EQ(at, c.first.length);
  }
}

TEST(Utf8, AppendWritesScalarValuesAndReplacesTheRest) {
  std::string out;
  for (char32_t c : {U'\x41', U'\xE9', U'\x20AC', U'\U0001F600', U'\U0010FFFF'}) u::append(out, c);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
  out.clear();
  // Both ends of the surrogate range, the first value past U+10FFFF and the largest 32-bit value.
  // They are built from numbers because a character literal may not name a surrogate.
  for (char32_t c : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) u::append(out, c);
  EXPECT_EQ(out, "\uFFFD\uFFFD\uFFFD\uFFFD");
  EXPECT_TRUE(u::is_valid(out));
}

TEST(Utf8, FirstCharacters) {
  EXPECT_EQ(u::first_characters("a\xC3\xA9z", 2), "a\xC3\xA9");
  EXPECT_EQ(u::first_characters("a\xC3\xA9z", 3), "a\xC3\xA9z");
  // A count past the end gives the whole text.
  EXPECT_EQ(u::first_characters("a\xC3\xA9z", 9), "a\xC3\xA9z");
  EXPECT_EQ(u::first_characters("\xF0\x9F\x98\x80x", 0), "");
  EXPECT_EQ(u::first_characters("\xF0\x9F\x98\x80x", 1), "\xF0\x9F\x98\x80");
}

TEST(Utf8, LossyAndTrim) {
  EXPECT_EQ(u::decode_lossy("a\xff"
                            "b\xe2\x82"
                            "c\xef\xbf\xbd"),
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd"
            "c\xef\xbf\xbd");
  EXPECT_EQ(u::trim("\xe3\x80\x80 \t x y\xc2\xa0\n"), "x y");
  EXPECT_EQ(u::trim_start("\xc2\x85z "), "z ");
  EXPECT_EQ(u::trim_end(" z\xe2\x80\xa8"), " z");
  EXPECT_EQ(u::trim("\xff "), "\xff");
  EXPECT_EQ(u::trim("\x0b"), "");                      // vertical tab is white space
  EXPECT_EQ(u::trim("\xe2\x80\x8b"), "\xe2\x80\x8b");  // a zero-width space is not
}

TEST(Utf8, BadBytesAreNeverWhiteSpace) {
  // Cut-off or stray bytes next to white space stay, at either end.
  EXPECT_EQ(u::trim_end("x\xE3\x80 "), "x\xE3\x80");
  // Trimming from the end must find where the last character starts: C2 A0 is a no-break space and
  // goes, the stray 80 before it stays.
  EXPECT_EQ(u::trim_end("a\x80\xC2\xA0"), "a\x80");
  EXPECT_EQ(u::trim_end("\x80\x80\x80\x80 "), "\x80\x80\x80\x80");
  EXPECT_EQ(u::trim_end("\xF0\xE2\x80\xA8"), "\xF0");
  EXPECT_EQ(u::trim_start(" \xC2"), "\xC2");
  EXPECT_EQ(u::trim_start("\xE2\x80\xA8\xED\xA0\x80"), "\xED\xA0\x80");
  EXPECT_EQ(u::trim(" \xF0\x9F\x98\x80 "), "\xF0\x9F\x98\x80");
}

TEST(Utf8, WhiteSpaceIsTheUnicodeProperty) {
  const char32_t white[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,  0x1680,
                            0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c : white) EXPECT_TRUE(u::is_white_space(c)) << static_cast<std::uint32_t>(c);
  // Near misses: 0x08 and 0x0E flank the run 0x09 to 0x0D, and 0x200B follows 0x200A. 0xFFFD must
  // fail too, as it is what bad bytes decode to.
  const char32_t other[] = {0x00, 0x08, 0x0E, 0x1F, 0x21, 0x84, 0x180E, 0x200B, 0x2060, 0xFEFF, 0xFFFD};
  for (char32_t c : other) EXPECT_FALSE(u::is_white_space(c)) << static_cast<std::uint32_t>(c);
}

}  // namespace
