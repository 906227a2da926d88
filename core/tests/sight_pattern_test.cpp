#include "sim/vision/sight_pattern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

namespace {

namespace sp = sim::vision::sight_pattern;

TEST(SightPattern, CountsRingsAndTellingRows) {
  EXPECT_EQ(sp::kCount[0], 1);
  EXPECT_EQ(sp::kCount[10], 309);
  EXPECT_EQ(sp::kCount[11], 369);
  const sp::Offset block[9] = {{0, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(sp::kOffset[i], block[i]) << i;
  // Each ring of radius r holds cells at Chebyshev distance r, and the first
  // 309 offsets are distinct.
  std::set<std::pair<int, int>> seen;
  for (std::size_t r = 1; r <= 10; ++r) {
    for (std::size_t i = sp::kCount[r - 1]; i < sp::kCount[r]; ++i) {
      const int m = std::max(std::abs(sp::kOffset[i].dx), std::abs(sp::kOffset[i].dy));
      EXPECT_LE(m, static_cast<int>(r)) << i;
      EXPECT_TRUE(seen.insert({sp::kOffset[i].dx, sp::kOffset[i].dy}).second) << i;
    }
  }
  // The border ring lists (-3, 11) twice and has no (3, -11).
  int twice = 0;
  for (std::size_t i = 309; i < 369; ++i) {
    twice += sp::kOffset[i] == sp::Offset{-3, 11};
    EXPECT_FALSE((sp::kOffset[i] == sp::Offset{3, -11}));
  }
  EXPECT_EQ(twice, 2);
  EXPECT_EQ(sp::kOffset[101], (sp::Offset{5, -2}));
  EXPECT_EQ(sp::kStep[101], (sp::Offset{1, 0}));
  EXPECT_EQ(sp::kStep[0], (sp::Offset{0, 0}));
  // (-3, -9): 3/9 rounds to 0 and 9/9 is 1.
  EXPECT_EQ(sp::kOffset[256], (sp::Offset{-3, -9}));
  EXPECT_EQ(sp::kStep[256], (sp::Offset{0, 1}));
  // (2, -1): halves go away from zero, so -2/2 = -1 and 1/2 rounds to 1.
  EXPECT_EQ(sp::kOffset[13], (sp::Offset{2, -1}));
  EXPECT_EQ(sp::kStep[13], (sp::Offset{-1, 1}));
}

TEST(SightPattern, CoveredCountsByRadius) {
  struct Case {
    int radius;
    std::size_t covered;
  };
  for (const Case c :
       {Case{-3, 0}, Case{0, 0}, Case{1, 9}, Case{2, 21}, Case{10, 309}, Case{11, 309}, Case{500, 309}}) {
    EXPECT_EQ(sp::covered(c.radius), c.covered) << c.radius;
  }
}

}  // namespace
