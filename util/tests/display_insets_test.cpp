/*
 * Checks that an inset is scaled from surface to frame size, and that frame_offset applies this to
 * a hook's answer. The hook is process-wide, so the zero offset must be checked before the first
 * install.
 */
#include "util/display_insets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using util::display_insets::Offset;

TEST(DisplayInsets, ScalesWithHalvesAwayFromZero) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::int32_t inset;
    std::uint32_t frame, surface;
    std::int32_t expected;
  };
  // The result is inset * frame / surface: 1 * 3 / 2 = 1.5 gives 2, and 4 * 1 / 3 gives 1. A zero
  // surface returns the inset unchanged, and results outside the 32-bit range are clamped.
  const Case cases[] = {
      {44, 1920, 960, 88},
      {44, 960, 1920, 22},
      {1, 3, 2, 2},
      {-1, 3, 2, -2},
      {5, 1, 3, 2},
      {4, 1, 3, 1},
      {-4, 1, 3, -1},
      {7, 0, 5, 0},
      {44, 1920, 0, 44},
      {-3, 9, 0, -3},
      {kMax, 0xFFFFFFFFu, 1, kMax},
      {kMin, 0xFFFFFFFFu, 1, kMin},
      {kMin, 1, 1, kMin},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(util::display_insets::scale(c.inset, c.frame, c.surface), c.expected)
        << c.inset << " " << c.frame << "/" << c.surface;
  }
}

TEST(DisplayInsets, FrameOffsetUsesTheFirstHook) {
  EXPECT_EQ(util::display_insets::frame_offset(1920, 1080, 960, 540), (Offset{0, 0}));
  util::display_insets::install({[] { return Offset{44, 0}; }});
  // Has no effect, as the first hook stays: 44 * 1920 / 960 = 88 below.
  util::display_insets::install({[] { return Offset{1, 1}; }});
  EXPECT_EQ(util::display_insets::frame_offset(1920, 1080, 960, 540), (Offset{88, 0}));
  EXPECT_EQ(util::display_insets::frame_offset(1920, 1080, 0, 540), (Offset{44, 0}));
}

}  // namespace
