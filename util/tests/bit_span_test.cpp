#include "util/bit_span.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using util::bit_span::WordMask;

std::vector<WordMask> words(std::size_t first, std::size_t last) {
  std::vector<WordMask> out;
  for (WordMask w : util::bit_span::span_words(first, last)) out.push_back(w);
  return out;
}

TEST(BitSpan, WordsAndMasksCoverTheInclusiveRange) {
  struct Case {
    std::size_t first;
    std::size_t last;
    std::vector<WordMask> words;
  };
  const Case cases[] = {
      {3, 3, {{0, 0x8}}},
      {60, 70, {{0, 0xF000000000000000ull}, {1, 0x7F}}},
      {0, 63, {{0, ~0ull}}},
      {64, 64, {{1, 0x1}}},
      {63, 128, {{0, 0x8000000000000000ull}, {1, ~0ull}, {2, 0x1}}},
      {10, 5, {{0, 0}}},  // beyond last within one word: an empty mask
      {70, 5, {}},        // beyond last in a later word: no word
  };
  for (const Case& c : cases) EXPECT_EQ(words(c.first, c.last), c.words) << c.first << ".." << c.last;
}

}  // namespace
