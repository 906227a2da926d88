// The area scaler.

#include <gtest/gtest.h>

#include <vector>

#include "render/area_scale.h"

namespace render {
namespace {

// One row of 256 pixels puts each possible byte in red, so any rounding at unchanged size would
// show.
TEST(AreaScale, OwnSizeKeepsEveryByteValue) {
  std::vector<std::uint8_t> pixels;
  for (int v = 0; v < 256; ++v) pixels.insert(pixels.end(), {static_cast<std::uint8_t>(v), 0, 255, 255});
  EXPECT_EQ(area_scale::scale(pixels, 256, 1, 256, 1), pixels);
}

// Each target pixel spans 1.5 source pixels: the first takes all of source 0 and half of source 1,
// hence 1 / 1.5 and 0.5 / 1.5.
TEST(AreaScale, WeightsCoverByArea) {
  auto w = area_scale::axis_weights(3, 2);
  ASSERT_EQ(w.size(), 2u);
  ASSERT_EQ(w[0].size(), 2u);
  EXPECT_EQ(w[0][0].source, 0u);
  EXPECT_NEAR(w[0][0].weight, 2.0 / 3, 1e-6);
  EXPECT_NEAR(w[0][1].weight, 1.0 / 3, 1e-6);
  EXPECT_EQ(w[1][0].source, 1u);
  EXPECT_NEAR(w[1][0].weight, 1.0 / 3, 1e-6);
  EXPECT_NEAR(w[1][1].weight, 2.0 / 3, 1e-6);
}

TEST(AreaScale, TransparencyIsPremultiplied) {
  EXPECT_EQ(area_scale::scale(std::vector<std::uint8_t>(16, 0), 2, 2, 1, 1), std::vector<std::uint8_t>(4, 0));
  // Half-transparent red beside transparent black keeps its hue.
  const std::vector<std::uint8_t> pair{255, 0, 0, 128, 0, 0, 0, 0};
  // Alpha averages to 64, while red stays 255 instead of being halved by the transparent
  // neighbour.
  EXPECT_EQ(area_scale::scale(pair, 2, 1, 1, 1), (std::vector<std::uint8_t>{255, 0, 0, 64}));
  // An empty source yields transparent pixels, 2 x 1 x 4 bytes.
  EXPECT_EQ(area_scale::scale({}, 0, 3, 2, 1), std::vector<std::uint8_t>(8, 0));
  EXPECT_DEATH(area_scale::scale(pair, 3, 1, 1, 1), "width x height");
}

}  // namespace
}  // namespace render
