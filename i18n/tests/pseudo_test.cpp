/*
 * Pins the exact text that pseudo makes: ASCII letters become accented look-alikes, tildes pad the
 * end and brackets close it, while placeholders and printf specifiers stay as they are. The last
 * test sends a small Language through the same conversion.
 */
#include "i18n/pseudo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Pseudo, Cases) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Up to ten letters, the padding is half their number, rounded down: "Download" has 8 and gets 4
  // tildes, "A" gets none. Letters inside placeholders or specifiers do not count, but ß does.
  // Blank text gets no brackets.
  const Case cases[] = {
      {"Download {name}?", "[Ðöŵñļöåð {name}? ~~~~]"},
      {"OK", "[ÖĶ ~]"},
      {"A", "[Å]"},
      {"{percent}% ({width}x{height})", "[{percent}% ({width}ẋ{height})]"},
      {"Pseudo", "[Þšéûðö ~~~]"},
      {"   ", "   "},
      {"", ""},
      {"%-5.2lfx and %d", "[%-5.2lfẋ åñð %d ~~]"},
      {"50%", "[50%]"},
      {"{open", "[{open]"},
      {"Straße 1", "[Šţŕåßé 1 ~~~]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(i18n::pseudo(c.text), c.expected) << c.text;
  }
}

TEST(Pseudo, PaddingGrowsByAThirdAboveTenLetters) {
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += "å";
  // Above ten letters the padding is a third, rounded up, and the space between groups of five
  // tildes counts: 30 letters give 9 tildes and a space, 11 give 4.
  EXPECT_EQ(i18n::pseudo(std::string(30, 'a')), "[" + thirty + " ~~~~~ ~~~~]");
  EXPECT_EQ(i18n::pseudo("abcdefghij"), "[åƀçðéƒĝĥîĵ ~~~~~]");
  EXPECT_EQ(i18n::pseudo("abcdefghijk"), "[åƀçðéƒĝĥîĵķ ~~~~]");
}

TEST(Pseudo, EveryAsciiLetterHasALookAlike) {
  EXPECT_EQ(i18n::pseudo("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "[ÅƁÇÐÉƑĜĤÎĴĶĻṀÑÖÞǪŔŠŢÛṼŴẊÝŽ ~~~~~ ~~~]");
  EXPECT_EQ(i18n::pseudo("abcdefghijklmnopqrstuvwxyz"), "[åƀçðéƒĝĥîĵķļɱñöþǫŕšţûṽŵẋýž ~~~~~ ~~~]");
}

TEST(Pseudo, LanguageOverEnglish) {
  i18n::Language english = i18n::Language::from_file("en", "[Strings]\nTILM:A=OK\nTILM:B[one]=A\n");
  i18n::Language pseudo = i18n::pseudo_language(english);
  EXPECT_EQ(pseudo.tag, "qps-ploc");
  EXPECT_TRUE(pseudo.is_pseudo());
  EXPECT_EQ(pseudo.name, "[Þšéûðö ~~~]");
  EXPECT_EQ(pseudo.strings.size(), 2u);
  EXPECT_EQ(pseudo.strings.at("TILM:A"), "[ÖĶ ~]");
  // Only the value is converted; the key keeps its [one] suffix so that lookups still match.
  EXPECT_EQ(pseudo.strings.at("TILM:B[one]"), "[Å]");
  EXPECT_FALSE(pseudo.right_to_left);
}

}  // namespace
