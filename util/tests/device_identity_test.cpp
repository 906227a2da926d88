/*
 * Checks how a player handle and an optional device suffix are joined under a length limit, and
 * how the suffix comes from an installed hook. The hook is process-wide state, so the second
 * test's steps rely on their order: no hook, first install, refused second install, then changed
 * answers.
 */
#include "util/device_identity.h"

#include <gtest/gtest.h>

namespace {

using util::device_identity::suffixed_handle;

TEST(DeviceIdentity, SuffixedHandle) {
  struct Case {
    std::string_view handle;
    std::optional<std::string> suffix;
    std::size_t max;
    std::string expected;
  };
  // With max 19, the 12-byte handle and the dash leave 6 bytes, so "LivingRoomTablet" is cut to
  // "Living".
  const Case cases[] = {
      {"[New Player]", std::nullopt, 19, "[New Player]"},
      {"[New Player]", "  ", 19, "[New Player]"},
      {"[New Player]", "iPad", 19, "[New Player]-iPad"},
      {"[New Player]", " iPad\n", 19, "[New Player]-iPad"},
      {"[New Player]", "LivingRoomTablet", 19, "[New Player]-Living"},
      {"[New Player]", "x", 12, "[New Player]"},   // cut back to the handle
      {"Ann", "\u00E9t\u00E9", 8, "Ann-\u00E9t"},  // a cut inside a character backs off
      {"Ann", "\u00E9", 5, "Ann-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(suffixed_handle(c.handle, c.suffix, c.max), c.expected) << c.expected;
  }
}

TEST(DeviceIdentity, HandleSuffixFromTheHook) {
  EXPECT_EQ(util::device_identity::handle_suffix(), std::nullopt);
  // Static, so the captureless lambda can read it and later assignments change what the hook
  // returns.
  static std::optional<std::string> answer = " \t Kitchen iPad \n";
  EXPECT_TRUE(util::device_identity::install({[] { return answer; }}));
  EXPECT_FALSE(util::device_identity::install({[] { return std::optional<std::string>("other"); }}));
  EXPECT_EQ(util::device_identity::handle_suffix(), "Kitchen iPad");
  answer = "   ";
  EXPECT_EQ(util::device_identity::handle_suffix(), std::nullopt);
  answer = std::nullopt;
  EXPECT_EQ(util::device_identity::handle_suffix(), std::nullopt);
}

}  // namespace
