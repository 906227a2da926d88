/*
 * Checks that counts_burst_of_two holds only with the switch on and a zero second offset
 * component: {100, 0, 40} passes, {100, 12, 40} does not, and no offset passes without the switch.
 */
#include "sim/combat/fire_emit.h"

#include <gtest/gtest.h>

namespace {

TEST(FireEmit, AOneShotBurstCountsTwoOnlyUnderTheCompatibilitySwitchWithNoLateralOffset) {
  struct Case {
    bool compatibility;
    rules::weapon_offsets::Coordinate flh;
    bool expected;
  };
  for (const Case c : {Case{false, {0, 0, 0}, false}, Case{true, {100, 0, 40}, true}, Case{true, {100, 12, 40}, false},
                       Case{false, {100, 12, 40}, false}}) {
    EXPECT_EQ(sim::combat::fire_emit::counts_burst_of_two(c.compatibility, c.flh), c.expected)
        << c.compatibility << " " << c.flh[1];
  }
}

}  // namespace
