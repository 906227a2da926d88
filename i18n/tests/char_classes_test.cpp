/*
 * Checks the code point ranges used for CJK sizing and for right-to-left letters, then the
 * direction tests built on letters. One text votes 1, -1 or 0 by its first letter outside
 * placeholders, and a list of texts is decided by comparing those votes.
 */
#include "i18n/char_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CharClasses, CjkSizedRanges) {
  // Several values sit right at an edge: 0x10FF is out and 0x1100 is in, 0x3FFFF is in and 0x40000
  // is out.
  for (char32_t c : {U'A', char32_t{0x1F600}, char32_t{0x2FE0}, char32_t{0xA980}, char32_t{0xFFF0}, char32_t{0x10FF},
                     char32_t{0x40000}}) {
    EXPECT_FALSE(i18n::is_cjk_sized(c)) << std::hex << static_cast<unsigned>(c);
  }
  for (char32_t c : {char32_t{0x3042}, char32_t{0xAC00}, char32_t{0xFF01}, char32_t{0x20000}, char32_t{0x1100},
                     char32_t{0x3FFFF}, char32_t{0xD7FF}}) {
    EXPECT_TRUE(i18n::is_cjk_sized(c)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(CharClasses, RightToLeftLetters) {
  EXPECT_TRUE(i18n::is_right_to_left_letter(0x05D0));  // Hebrew alef
  EXPECT_TRUE(i18n::is_right_to_left_letter(0x0627));  // Arabic alef
  EXPECT_TRUE(i18n::is_right_to_left_letter(0xFEFF));
  EXPECT_FALSE(i18n::is_right_to_left_letter(0x058F));
  EXPECT_FALSE(i18n::is_right_to_left_letter(0xFB1C));
  EXPECT_FALSE(i18n::is_right_to_left_letter(U'a'));
}

TEST(CharClasses, ReadingDirection) {
  const std::string hebrew = "{name} \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // {name} shalom
  const std::string english = "Hello";
  EXPECT_EQ(i18n::reading_direction_vote(hebrew), 1);
  EXPECT_EQ(i18n::reading_direction_vote(english), -1);
  // Digits, spaces, punctuation and placeholders cast no vote, so nothing is left to decide by.
  EXPECT_EQ(i18n::reading_direction_vote("123 {x} !"), 0);
  // The first letter decides; a letter inside a placeholder does not count.
  EXPECT_EQ(i18n::reading_direction_vote("{\xD7\xA9} 12 a"), -1);
  // A non-ASCII letter of a left-to-right script.
  EXPECT_EQ(i18n::reading_direction_vote("\xC3\xA9t\xC3\xA9"), -1);

  // Right to left needs a majority: one vote each way is not enough, two against one is, and an
  // empty list reads left to right.
  EXPECT_FALSE(i18n::reads_right_to_left(std::vector<std::string>{hebrew, english}));
  EXPECT_TRUE(i18n::reads_right_to_left(std::vector<std::string>{hebrew, hebrew, english}));
  EXPECT_FALSE(i18n::reads_right_to_left(std::vector<std::string>{}));
}

}  // namespace
