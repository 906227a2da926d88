#include "rules/ruleset/lookup.h"

#include <gtest/gtest.h>

namespace {

using Map = util::lookup_hasher::LookupMap<std::string, int>;

TEST(LookupCi, ExactFirstThenFirstCaseFoldedInMapOrder) {
  Map map;
  map.try_emplace("Gun", 1);
  map.try_emplace("GUN", 2);
  map.try_emplace("Cannon", 3);
  EXPECT_EQ(rules::ruleset::lookup_ci(map, "GUN"), 2);
  EXPECT_EQ(rules::ruleset::lookup_ci(map, "Gun"), 1);
  EXPECT_EQ(rules::ruleset::lookup_ci(map, "gun"), 1);  // "Gun" comes first in the map's order
  EXPECT_EQ(rules::ruleset::lookup_ci(map, "CANNON"), 3);
  EXPECT_EQ(rules::ruleset::lookup_ci(map, "Laser"), std::nullopt);
  EXPECT_EQ(rules::ruleset::lookup_ci(Map(), "Gun"), std::nullopt);
}

}  // namespace

namespace {

TEST(BoundOrNamed, TheBindingOfThisRuleSetElseTheName) {
  Map warheads;
  warheads.try_emplace("AP", 4);
  const std::optional<std::string> ap = "ap";
  const std::optional<std::string> he = "HE";
  // Bound by this rule set (serial 7): the handle, even none.
  EXPECT_EQ(rules::ruleset::bound_or_named<int>(7, 7, 9, ap, warheads), 9);
  EXPECT_EQ(rules::ruleset::bound_or_named<int>(7, 7, std::nullopt, ap, warheads), std::nullopt);
  // Bound by another rule set or not at all: the name, case folded.
  EXPECT_EQ(rules::ruleset::bound_or_named<int>(3, 7, 9, ap, warheads), 4);
  EXPECT_EQ(rules::ruleset::bound_or_named<int>(std::nullopt, 7, std::nullopt, ap, warheads), 4);
  EXPECT_EQ(rules::ruleset::bound_or_named<int>(3, 7, 9, he, warheads), std::nullopt);
  EXPECT_EQ(rules::ruleset::bound_or_named<int>(3, 7, 9, std::nullopt, warheads), std::nullopt);
}

}  // namespace
