/*
 * Checks which plural form a language tag picks for a whole number, which forms its rules list,
 * and that the cached lookup agrees with the direct one. The first test runs a table through
 * select, the second compares forms() with complete lists, and the third uses plural_rules as the
 * reference for cached_plural_rules.
 */
#include "i18n/plural_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using i18n::PluralForm;
using F = PluralForm;

TEST(PluralRules, FormsOfNumbersByLanguage) {
  struct Case {
    const char* tag;
    std::uint64_t number;
    PluralForm form;
  };
  // Russian goes by the last digits: 21 gives One and 22 gives Few, yet 11 and 12 give Many.
  // Arabic 102 gives Other because its last two digits, 02, lie outside both 3 to 10 and 11 to 99,
  // and Two needs exactly 2. Spanish needs a whole multiple of a million for Many, so 1000001 is
  // Other. An empty, overlong or unknown tag gives Other even for 1.
  const Case cases[] = {
      {"en", 1, F::One},
      {"en", 0, F::Other},
      {"en", 2, F::Other},
      {"en", 21, F::Other},
      {"ru", 1, F::One},
      {"ru", 21, F::One},
      {"ru", 2, F::Few},
      {"ru", 3, F::Few},
      {"ru", 4, F::Few},
      {"ru", 22, F::Few},
      {"ru", 5, F::Many},
      {"ru", 11, F::Many},
      {"ru", 12, F::Many},
      {"ru", 25, F::Many},
      {"ar", 0, F::Zero},
      {"ar", 1, F::One},
      {"ar", 2, F::Two},
      {"ar", 3, F::Few},
      {"ar", 10, F::Few},
      {"ar", 11, F::Many},
      {"ar", 99, F::Many},
      {"ar", 100, F::Other},
      {"ar", 102, F::Other},
      {"es", 1, F::One},
      {"es", 0, F::Other},
      {"es", 2, F::Other},
      {"es", 1000001, F::Other},
      {"es", 1000000, F::Many},
      {"es", 2000000, F::Many},
      {"pt-BR", 0, F::One},
      {"pt-BR", 1, F::One},
      {"pt-BR", 2, F::Other},
      {"pt-BR", 1000000, F::Many},
      {"PT-br", 1, F::One},
      {"de", 1, F::One},
      {"ja", 1, F::Other},
      {"zh-TW", 1, F::Other},
      {"", 1, F::Other},
      {"12345678", 1, F::Other},
      {"xx", 1, F::Other},
      {"de-u-co-phonebk", 1, F::Other},
      // Above 2^53 the number still selects by its exact digits.
      {"ru", 18446744073709551615u, F::Many},
      {"ru", 9007199254740993u, F::Few},
      {"es", 9007199254000000u, F::Many},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(i18n::plural_rules(c.tag).select({c.number}), c.form) << c.tag << " " << c.number;
  }
}

TEST(PluralRules, FormsInCldrOrder) {
  using V = std::vector<PluralForm>;
  EXPECT_EQ(i18n::plural_rules("en").forms(), (V{F::One, F::Other}));
  EXPECT_EQ(i18n::plural_rules("ru").forms(), (V{F::One, F::Few, F::Many, F::Other}));
  EXPECT_EQ(i18n::plural_rules("ar").forms(), (V{F::Zero, F::One, F::Two, F::Few, F::Many, F::Other}));
  EXPECT_EQ(i18n::plural_rules("es").forms(), (V{F::One, F::Many, F::Other}));
  EXPECT_EQ(i18n::plural_rules("pt-BR").forms(), (V{F::One, F::Many, F::Other}));
  EXPECT_EQ(i18n::plural_rules("ko").forms(), (V{F::Other}));
  EXPECT_EQ(i18n::plural_rules("not a tag").forms(), (V{F::Other}));
}

TEST(PluralRules, CachedRulesAgreeBeyondTheCacheSize) {
  // The list holds 12 different tags; ru and en return after nine or more others, and the second
  // round asks for them all again. A cache slot that answered for the wrong tag would show here as
  // a mismatch.
  const char* tags[] = {"en", "ru", "ar", "es", "pt-BR", "ja", "de", "fr", "pl", "cy", "ga", "ru", "en", "xx"};
  for (int round = 0; round < 2; ++round) {
    for (const char* tag : tags) {
      for (std::uint64_t n : {0u, 1u, 2u, 3u, 5u, 11u, 21u, 101u, 1000000u}) {
        EXPECT_EQ(i18n::cached_plural_rules(tag).select({n}), i18n::plural_rules(tag).select({n})) << tag << n;
      }
      EXPECT_EQ(i18n::cached_plural_rules(tag).forms(), i18n::plural_rules(tag).forms()) << tag;
    }
  }
}

}  // namespace
