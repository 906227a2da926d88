/*
 * Checks that -du2, in any letter case and as a whole argument, turns the switch on.
 */
#include "util/du2_launch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Du2Launch, Arguments) {
  struct Case {
    std::vector<std::string> arguments;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {{"tilmark", "-du2"}, true},
      {{"-DU2"}, true},
      {{"-Du2", "-map"}, true},
      {{"--du2"}, false},
      {{"-du2x"}, false},
      {{"du2"}, false},
      {{}, false},
      {{"\xff-du2"}, false},
  };
  // The switch is shared state, so a row expecting false after one expecting true also shows that
  // configure clears it.
  for (const Case& c : cases) {
    util::du2_launch::configure(c.arguments);
    EXPECT_EQ(util::du2_launch::enabled(), c.enabled) << (c.arguments.empty() ? "" : c.arguments.back());
  }
  util::du2_launch::request();
  EXPECT_TRUE(util::du2_launch::enabled());
  // A new configure overrides an earlier request.
  util::du2_launch::configure({});
  EXPECT_FALSE(util::du2_launch::enabled());
}

}  // namespace
