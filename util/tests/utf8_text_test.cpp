/*
 * Checks the valid prefix, lossy decoding and trimming of util::utf8_text against fixed byte
 * strings, good and damaged.
 */
#include "util/utf8_text.h"

#include <gtest/gtest.h>

namespace {

namespace u = util::utf8_text;

TEST(Utf8Text, ValidPrefix) {
  struct Case {
    std::string bytes;
    std::size_t valid;
  };
  const Case cases[] = {
      {"plain", 5},
      {"\xc3\xa9", 2},
      {"ab\xff", 2},
      {"a\xc0\xaf", 1},              // overlong
      {"a\xe0\x80\xaf", 1},          // overlong
      {"a\xed\xa0\x80", 1},          // surrogate
      {"a\xf4\x90\x80\x80", 1},      // above 10FFFF
      {"a\xf0\x9f\x98\x80z", 6},
      {"a\xe2\x82", 1},              // cut short
      {std::string("\0x", 2), 2},
  };
  // The result counts bytes, not characters: "\xc3\xa9" is one character but gives 2.
  for (const Case& c : cases) EXPECT_EQ(u::valid_prefix(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8Text, LossyAndTrim) {
  // The breaks between literals keep "b" and "c" from being read as further hex digits. The
  // cut-off pair E2 82 becomes a single U+FFFD.
  EXPECT_EQ(u::lossy("a\xff" "b\xe2\x82" "c\xef\xbf\xbd"), "a\xef\xbf\xbd" "b\xef\xbf\xbd" "c\xef\xbf\xbd");
  EXPECT_EQ(u::trim("\xe3\x80\x80 \t x y\xc2\xa0\n"), "x y");
  EXPECT_EQ(u::trim_start("\xc2\x85z "), "z ");
  EXPECT_EQ(u::trim_end(" z\xe2\x80\xa8"), " z");
  EXPECT_EQ(u::trim("\xff "), "\xff");
  EXPECT_EQ(u::trim("\x0b"), "");  // vertical tab is white space
  EXPECT_EQ(u::trim("\xe2\x80\x8b"), "\xe2\x80\x8b");  // a zero-width space is not
}

}  // namespace
