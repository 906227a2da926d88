/*
 * Checks how a speed factor is accepted, applied and cleared. Setting validates the number and
 * reports an error without touching the stored factor; applying multiplies the base by it, or
 * gives nullopt when there is nothing to apply.
 */
#include "sim/ext_modules/modifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

using sim::ext_modules::modifiers::kSpeedTerm;
using sim::ext_modules::modifiers::ModifierTerms;

TEST(ModifierTerms, TheSpeedFactorSetterRefusesWhatNoConversionCouldTake) {
  // 2147483648.5 is exact as a double and lies half a unit past the bound, so it tests the limit
  // without rounding onto it.
  const std::vector<double> refused = {std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(), 2147483648.5, -4294967296.0};
  for (const double factor : refused) {
    ModifierTerms terms;
    ASSERT_TRUE(terms.set_speed_factor(1.5));
    const auto set = terms.set_speed_factor(factor);
    ASSERT_FALSE(set) << factor;
    EXPECT_EQ(set.error().message(), "speed factor must be a finite number of magnitude at most 2147483648");
    EXPECT_EQ(terms.applied(kSpeedTerm, 1.0), std::optional(1.5)) << "the earlier factor stays for " << factor;
  }
  // Both bounds, zero and negative zero are factors; the bits are kept.
  for (const double factor : {2147483648.0, -2147483648.0, 0.0, -0.0}) {
    ModifierTerms terms;
    ASSERT_TRUE(terms.set_speed_factor(factor)) << factor;
    const auto value = terms.applied(kSpeedTerm, 1.0);
    ASSERT_TRUE(value) << factor;
    // 0.0 and -0.0 compare equal, so only the sign bit can tell whether negative zero was kept.
    EXPECT_EQ(std::signbit(*value), std::signbit(factor)) << factor;
    EXPECT_EQ(*value, factor);
  }
}

TEST(ModifierTerms, OnlyASetSpeedTermModifiesAndOnlyTheSpeedKind) {
  ModifierTerms terms;
  EXPECT_EQ(terms.applied(kSpeedTerm, 1.0), std::nullopt);
  ASSERT_TRUE(terms.set_speed_factor(1.5));
  EXPECT_EQ(terms.applied(kSpeedTerm, 2.0), std::optional(3.0));
  // Another kind gives nullopt, not the unchanged base, even while a factor is set.
  EXPECT_EQ(terms.applied(kSpeedTerm + 1, 1.0), std::nullopt);
  terms.clear_speed_factor();
  EXPECT_EQ(terms, ModifierTerms{});
}

}  // namespace
