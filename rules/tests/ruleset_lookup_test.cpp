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
