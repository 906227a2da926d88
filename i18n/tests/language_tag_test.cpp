/*
 * Checks language tags in three steps: a strict parser that normalises or refuses, a looser
 * reduction of tags and system locale names to language, script and region, and the choice of an
 * available language for a list of wanted ones. The closeness values tested in between explain the
 * choices expected at the end.
 */
#include "i18n/language_tag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using i18n::Subtags;

TEST(LanguageIdentifier, StrictSyntax) {
  struct Case {
    const char* text;
    const char* normalised;  // null: refused
  };
  // Normalising changes letter case alone: language and variants lower, script capitalised, region
  // upper. Length decides the part, so the four letters of "ploc" are taken as a script and become
  // "Ploc", while "1996" starts with a digit and is a variant. Extensions, private use and
  // underscores are refused.
  const Case cases[] = {
      {"de", "de"},
      {"pt-br", "pt-BR"},
      {"ZH-hant-tw", "zh-Hant-TW"},
      {"es-419", "es-419"},
      {"de-CH-1996", "de-CH-1996"},
      {"sl-rozaj-BISKE", "sl-rozaj-biske"},
      {"qps-ploc", "qps-Ploc"},
      {"und", "und"},
      {"12345678", nullptr},
      {"x", nullptr},
      {"", nullptr},
      {"abcde", nullptr},
      {"de-", nullptr},
      {"-de", nullptr},
      {"de--DE", nullptr},
      {"de_DE", nullptr},
      {"de-u-co-phonebk", nullptr},
      {"en-x-private", nullptr},
      {"i-klingon", nullptr},
      {"sgn-BE-FR", nullptr},
      {"de-DE-1", nullptr},
      {"en-US-abc", nullptr},
      {"de DE", nullptr},
      {"dé", nullptr},
      {"en-Latn-US-Latn", nullptr},
  };
  for (const Case& c : cases) {
    auto id = i18n::parse_language_identifier(c.text);
    if (c.normalised) {
      ASSERT_TRUE(id.has_value()) << c.text;
      EXPECT_EQ(id->tag(), c.normalised) << c.text;
    } else {
      EXPECT_FALSE(id.has_value()) << c.text;
    }
  }
}

TEST(Subtags, OfTagsAndLocaleNames) {
  // The encoding after the dot is dropped, and so is the modifier after the at sign below, which
  // is why "sr_RS@latin" has no script.
  EXPECT_EQ(Subtags::of("de_DE.UTF-8"), (Subtags{"de", std::nullopt, "DE"}));
  EXPECT_EQ(Subtags::of("sr_RS@latin"), (Subtags{"sr", std::nullopt, "RS"}));
  // Chinese without a script gets one from its region: Hant for HK and MO, Hans for SG or no
  // region. A script that is given stays, even in "zh-Hant-CN".
  EXPECT_EQ(Subtags::of("zh-HK"), (Subtags{"zh", "Hant", "HK"}));
  EXPECT_EQ(Subtags::of("zh_MO"), (Subtags{"zh", "Hant", "MO"}));
  EXPECT_EQ(Subtags::of("zh"), (Subtags{"zh", "Hans", std::nullopt}));
  EXPECT_EQ(Subtags::of("zh-SG"), (Subtags{"zh", "Hans", "SG"}));
  EXPECT_EQ(Subtags::of("zh-Hant-CN"), (Subtags{"zh", "Hant", "CN"}));
  EXPECT_EQ(Subtags::of("de-CH-1996"), (Subtags{"de", std::nullopt, "CH"}));
  EXPECT_EQ(Subtags::of("und"), std::nullopt);
  EXPECT_EQ(Subtags::of("und-DE"), std::nullopt);
  EXPECT_EQ(Subtags::of(""), std::nullopt);
  EXPECT_EQ(Subtags::of("en-u-ca-gregory"), std::nullopt);
}

// The values fit a script match counting 2 and a region match 1, where two absent scripts match as
// well. "zh-TW" and "zh-HK" share Hant and get 2. Different languages give no value at all, which
// is not the same as 0.
TEST(Subtags, Closeness) {
  auto c = [](const char* a, const char* b) { return Subtags::closeness(*Subtags::of(a), *Subtags::of(b)); };
  EXPECT_EQ(c("zh-TW", "zh-HK"), 2);
  EXPECT_EQ(c("zh-CN", "zh-HK"), 0);
  EXPECT_EQ(c("pt-BR", "pt_BR"), 3);
  EXPECT_EQ(c("pt-BR", "pt-PT"), 2);
  EXPECT_EQ(c("en", "en-GB"), 2);
  EXPECT_EQ(c("sr-Latn", "sr-Cyrl-RS"), 0);
  EXPECT_EQ(c("de", "fr"), std::nullopt);
}

TEST(BestMatch, BuiltInLanguages) {
  const std::vector<std::string> available = {"en", "ar", "de", "es", "ko",    "pt-BR", "ru",
                                              "sv", "th", "tr", "vi", "zh-CN", "zh-TW"};
  struct Case {
    std::vector<std::string> wanted;
    std::optional<std::string> chosen;
  };
  const Case cases[] = {
      {{"zh-HK"}, "zh-TW"},
      {{"zh"}, "zh-CN"},
      {{"zh-Hant-CN"}, "zh-TW"},
      {{"pt-PT"}, "pt-BR"},
      {{"pt_BR.UTF-8"}, "pt-BR"},
      {{"en-GB"}, "en"},
      {{"fr-FR"}, std::nullopt},
      {{"fr-FR", "de-AT"}, "de"},
      {{"und"}, std::nullopt},
      {{""}, std::nullopt},
      {{}, std::nullopt},
      // The more preferred language decides, even over a later exact match.
      {{"es-MX", "de-DE"}, "es"},
  };
  for (const Case& c : cases) {
    std::optional<std::size_t> index = i18n::best_match(available, c.wanted);
    std::optional<std::string> chosen;
    if (index) chosen = available[*index];
    EXPECT_EQ(chosen, c.chosen) << (c.wanted.empty() ? "(none)" : c.wanted.front());
  }
}

// "en-AU" scores 2 against both entries, so index 0 wins; "en_GB" scores 3 against the second and
// 2 against the first. "x" is no valid tag, and equal spelling does not make it match.
TEST(BestMatch, TiesGoToTheEarlierAndBadTagsNeverMatch) {
  EXPECT_EQ(i18n::best_match(std::vector<std::string>{"en-US", "en-GB"}, std::vector<std::string>{"en-AU"}), 0u);
  EXPECT_EQ(i18n::best_match(std::vector<std::string>{"x", "en"}, std::vector<std::string>{"x", "en"}), 1u);
  EXPECT_EQ(i18n::best_match(std::vector<std::string>{"en-US", "en-GB"}, std::vector<std::string>{"en_GB"}), 1u);
}

}  // namespace
