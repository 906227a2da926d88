/*
 * Checks a table that numbers distinct sound names and hands out compact ids tied to the table
 * that made them; names it lacks are carried as their own text.
 */
#include "rules/ruleset/sound_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rules::ruleset::SoundName;
using rules::ruleset::SoundNames;

// The second a reuses number 0, so c gets 2 rather than 3. Matching is case-sensitive: A is not in
// the table, and its owned text resolves without one.
TEST(SoundNames, FirstAppearanceNumbersAndExactCase) {
  const std::vector<std::string> names{"a", "b", "a", "c"};
  const SoundNames table = SoundNames::build(names);
  EXPECT_EQ(table.size(), 3u);
  for (const auto& [text, index] : std::vector<std::pair<std::string, std::uint32_t>>{{"a", 0}, {"b", 1}, {"c", 2}}) {
    const SoundName name = table.name(text);
    ASSERT_NE(name.as_id(), nullptr) << text;
    EXPECT_EQ(name.as_id()->index, index);
    EXPECT_EQ(name.as_id()->generation, table.generation());
    EXPECT_EQ(name.resolve(&table), text);
  }
  const SoundName upper = table.name("A");
  EXPECT_TRUE(upper.is_owned());
  EXPECT_EQ(upper.resolve(nullptr), "A");
  EXPECT_EQ(SoundName::constant("Fixed").resolve(nullptr), "Fixed");
}

// Both tables give y the same index, so the generation alone tells their ids apart.
TEST(SoundNames, IdsResolveOnlyAgainstTheirOwnTable) {
  const std::vector<std::string> names{"x", "y"};
  const SoundNames first = SoundNames::build(names);
  const SoundNames second = SoundNames::build(names);
  EXPECT_GT(second.generation(), first.generation());
  const SoundName y = first.name("y");
  EXPECT_EQ(second.name("y").as_id()->index, y.as_id()->index);
  EXPECT_EQ(y.resolve(&first), "y");
  EXPECT_EQ(y.resolve(&second), std::nullopt);
  EXPECT_EQ(y.resolve(nullptr), std::nullopt);
  // The generation matches, but index 2 is one past the two names.
  EXPECT_EQ(SoundName::id({first.generation(), 2}).resolve(&first), std::nullopt);
  EXPECT_GT(rules::ruleset::next_rule_set_serial(), second.generation());
}

}  // namespace
