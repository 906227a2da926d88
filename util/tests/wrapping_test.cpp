/*
 * Checks 32-bit signed arithmetic that wraps around, partly while compiling and partly at run time
 * over a table of operands and expected results.
 */
#include "util/wrapping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

namespace w = util::wrapping;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Each operation at the edges where signed arithmetic would overflow: the
// result is the low 32 bits of the exact one.
TEST(Wrapping, EachOperationKeepsTheLow32BitsAtTheEdges) {
  // A constant expression may not contain signed overflow, so these lines compile only if the
  // functions wrap without it.
  static_assert(w::add(kMax, 1) == kMin);
  static_assert(w::sub(kMin, 1) == kMax);
  static_assert(w::mul(0x10000, 0x10000) == 0);
  static_assert(w::mul(kMin, -1) == kMin);
  static_assert(w::neg(kMin) == kMin);
  static_assert(w::abs(kMin) == kMin);
  struct Case {
    std::int32_t a, b, add, sub, mul, neg_a, abs_a;
  };
  // For kMax twice, the sum 2^32 - 2 wraps to -2, and the product 2^62 - 2^32 + 1 keeps only its
  // low 32 bits, 1.
  const Case cases[] = {
      {3, -5, -2, 8, -15, -3, 3},        {-7, 2, -5, -9, -14, 7, 7},     {kMax, kMax, -2, 0, 1, -kMax, kMax},
      {kMin, kMin, 0, 0, 0, kMin, kMin}, {0, kMin, kMin, kMin, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(w::add(c.a, c.b), c.add) << c.a << " " << c.b;
    EXPECT_EQ(w::sub(c.a, c.b), c.sub) << c.a << " " << c.b;
    EXPECT_EQ(w::mul(c.a, c.b), c.mul) << c.a << " " << c.b;
    EXPECT_EQ(w::neg(c.a), c.neg_a) << c.a;
    EXPECT_EQ(w::abs(c.a), c.abs_a) << c.a;
  }
}

}  // namespace
