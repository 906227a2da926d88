/*
 * Tests how a text with plural forms is chosen for a count and then filled. The rules of the
 * selected language pick the form, a form it lacks falls back to its [other] or plain text, and
 * after that the English text is chosen by English rules. Each test installs its own catalog
 * through select, since SetUp only prepares English and turns the string-key view off.
 */
#include "i18n/counted.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "catalog_fixtures.h"
#include "i18n/catalog.h"
#include "i18n/pseudo.h"

namespace {

using catalog_test::language;
using i18n::Language;

class CountedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The texts of TILM:X name their language and form, so a result shows which entry it came
    // from.
    english_ = language("en",
                        "[Strings]\nTILM:X[one]=en one {count}\nTILM:X[other]=en other {count}\n"
                        "TILM:Team[one]=Team {team}: {count} seat\nTILM:Team[other]=Team {team}: {count} seats\n");
    i18n::set_show_string_keys(false);
  }
  void TearDown() override { i18n::set_show_string_keys(false); }

  void select(std::shared_ptr<const Language> selected, i18n::ModStrings mods = {}) {
    // The list copies the pointer before the next line moves it away, so this order matters. When
    // English itself is selected, it stands in the list twice.
    i18n::Catalog catalog({english_, selected});
    catalog.selected = std::move(selected);
    catalog.mod_strings = std::move(mods);
    i18n::install_catalog(std::move(catalog));
  }

  std::shared_ptr<const Language> english_;
};

TEST_F(CountedTest, FormChosenByTheSelectedLanguage) {
  select(language("ru", "[Strings]\nTILM:X[one]=ru one\nTILM:X[few]=ru few\nTILM:X[other]=ru other\n"));
  // In Russian, 21 takes one because it ends in 1 and is not 11, 3 takes few, and 5 takes many.
  EXPECT_EQ(i18n::tr_count("TILM:X", 21), "ru one");
  EXPECT_EQ(i18n::tr_count("TILM:X", 3), "ru few");
  EXPECT_EQ(i18n::tr_count("TILM:X", 5), "ru other");  // many is missing: [other]
}

TEST_F(CountedTest, FallbacksOfATranslation) {
  select(language("de", "[Strings]\nTILM:X[one]=de one\nTILM:X[other]=de other\n"));
  EXPECT_EQ(i18n::tr_count("TILM:X", 1), "de one");
  EXPECT_EQ(i18n::tr_count("TILM:X", 2), "de other");

  select(language("de", "[Strings]\nTILM:X=de plain\n"));
  EXPECT_EQ(i18n::tr_count("TILM:X", 1), "de plain");
  EXPECT_EQ(i18n::tr_count("TILM:X", 7), "de plain");

  // A form German never selects: the English counted text by the English rules.
  select(language("de", "[Strings]\nTILM:X[few]=de few\n"));
  EXPECT_EQ(i18n::tr_count("TILM:X", 1), "en one 1");
  EXPECT_EQ(i18n::tr_count("TILM:X", 2), "en other 2");

  // A language with no strings at all.
  select(language("fr", ""));
  EXPECT_EQ(i18n::tr_count("TILM:X", 1), "en one 1");
}

TEST_F(CountedTest, CountIsFilledFirstWithItsSign) {
  select(english_);
  // The form follows the size of the number and the sign is kept in the text, so -1 takes [one].
  EXPECT_EQ(i18n::tr_count("TILM:X", -1), "en one -1");
  // The absolute value of this number does not fit in 32 signed bits, so choosing a form needs a
  // wider or unsigned type.
  EXPECT_EQ(i18n::tr_count("TILM:X", std::numeric_limits<std::int32_t>::min()), "en other -2147483648");
  EXPECT_EQ(i18n::tr_count("TILM:X", std::uint8_t{1}), "en one 1");
  EXPECT_EQ(i18n::tr_count("TILM:X", std::uint32_t{4000000000u}), "en other 4000000000");
  // The count argument is filled in before the caller's values, so the 99 passed under the same
  // name finds no {count} left to replace.
  EXPECT_EQ(i18n::tr_count("TILM:Team", 2, {{"team", 3}, {"count", 99}}), "Team 3: 2 seats");
  EXPECT_EQ(i18n::tr_count("TILM:Gone", 2, {{"a", 1}}), "MISSING:'TILM:Gone'");
  EXPECT_EQ(i18n::find_count("TILM:Gone", {2}), std::nullopt);
  // find_count chooses the form but leaves the placeholder for the caller to fill.
  EXPECT_EQ(i18n::find_count("tilm:x", {1}), "en one {count}");
}

TEST_F(CountedTest, StringKeyViewGivesTheLabelUnfilled) {
  select(english_);
  i18n::set_show_string_keys(true);
  ASSERT_TRUE(i18n::toggle_string_keys());
  EXPECT_EQ(i18n::tr_count("tilm:team", 2, {{"team", 1}}), "TILM:TEAM");
}

TEST_F(CountedTest, ModPlainTextServesEveryCount) {
  i18n::ModStrings mods;
  mods.common.emplace("TILM:X", "mod {count}");
  // German has a matching [one] form for the count 1, and the mod's plain text still wins.
  select(language("de", "[Strings]\nTILM:X[one]=de one\n"), std::move(mods));
  EXPECT_EQ(i18n::tr_count("TILM:X", 1), "mod 1");
  EXPECT_EQ(i18n::tr_count("TILM:X", 5), "mod 5");
}

TEST_F(CountedTest, PseudoLanguageFollowsEnglishRules) {
  select(std::make_shared<const Language>(i18n::pseudo_language(*english_)));
  // The pseudo text is made first and filled afterwards, so {count} must survive the conversion.
  // The form follows English: 1 takes [one] and 0 takes [other].
  EXPECT_EQ(i18n::tr_count("TILM:X", 1), i18n::fill(i18n::pseudo("en one {count}"), {{"count", 1}}));
  EXPECT_EQ(i18n::tr_count("TILM:X", 0), i18n::fill(i18n::pseudo("en other {count}"), {{"count", 0}}));
}

}  // namespace
