/*
 * Checks how version texts are split into three numbers and when one version satisfies the need
 * for another.
 */
#include "util/version.h"

#include <gtest/gtest.h>

namespace {

using util::version::version_parts;
using util::version::version_serves;
using util::version::VersionParts;

TEST(Version, Parts) {
  struct Case {
    const char* text;
    std::optional<VersionParts> expected;
  };
  // Missing parts count as 0, and spaces are accepted around the text but not inside it. Nine
  // digits pass, while the ten of "1234567890" are refused although the value would fit 32 bits.
  const Case cases[] = {
      {"2", VersionParts{2, 0, 0}},
      {"1.4", VersionParts{1, 4, 0}},
      {" 1.2.3 ", VersionParts{1, 2, 3}},
      {"999999999.0.1", VersionParts{999999999, 0, 1}},
      {"1.2.3.4", std::nullopt},
      {"1..2", std::nullopt},
      {"1.", std::nullopt},
      {"", std::nullopt},
      {"+1.2", std::nullopt},
      {"-1", std::nullopt},
      {"1.a", std::nullopt},
      {"1234567890", std::nullopt},
      {"1. 2", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(version_parts(c.text), c.expected) << c.text;
}

TEST(Version, Serves) {
  struct Case {
    const char* have;
    const char* need;
    bool serves;
  };
  // Parts compare as numbers, so 0.10 serves 0.9.9 because 10 > 9. A numbered version does not
  // serve "latest", but "dev" does.
  const Case cases[] = {
      {"0.4.8", "0.4.8", true},   {"0.4.8", "0.4", true}, {"0.4.8", "0.5", false}, {"0.4.8", "1", false},
      {"0.4.8", "latest", false}, {"dev", "99", true},    {"dev", "latest", true}, {"0.10", "0.9.9", true},
  };
  for (const Case& c : cases) EXPECT_EQ(version_serves(c.have, c.need), c.serves) << c.have << " vs " << c.need;
  EXPECT_EQ(util::version::retail_internal_version(), "1.001TUC");
}

}  // namespace
