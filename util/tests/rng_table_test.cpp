/*
 * Checks that from_words builds a table from exactly 250 words, kept in order, and otherwise
 * returns an error carrying the count it was given.
 */
#include "sim/rng/table.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using sim::rng::table::from_words;

TEST(RngTable, ExactlyTwoHundredFiftyWordsMakeATable) {
  std::vector<std::uint32_t> words(250);
  // Distinct values let the end checks notice a shift: word 249 must be 1744.
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint32_t>(i * 7 + 1);
  auto table = from_words(words);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ((*table)[0], 1u);
  EXPECT_EQ((*table)[249], 249u * 7 + 1);
}

TEST(RngTable, OtherLengthsNameTheCount) {
  for (std::size_t count : {0, 249, 251}) {
    std::vector<std::uint32_t> words(count);
    auto table = from_words(words);
    ASSERT_FALSE(table.has_value()) << count;
    EXPECT_EQ(table.error().count, count);
    EXPECT_EQ(table.error().message(), "the random number table holds " + std::to_string(count) + " words, not 250");
  }
}

}  // namespace
