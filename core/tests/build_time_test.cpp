// The build time of an object in the retail and the Onyx formulas, the step
// rate derived from it and a house's build-time scale.

#include "sim/production/build_time.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/production/factory.h"

namespace {

namespace bt = sim::production::build_time;
using bt::NativeF32Bits;
using bt::NativeF64Bits;

NativeF32Bits f32(float v) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(v)); }
NativeF64Bits f64(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }

bt::BuildTimeInputs inputs(std::int32_t cost) {
  bt::BuildTimeInputs in;
  in.build_speed = f64(0.8);
  in.wall_coefficient = f64(0.5);
  in.cost = cost;
  in.country_multiplier = f32(1.0f);
  in.type_multiplier = f32(1.0f);
  in.low_power_penalty = f32(1.0f);
  in.min_low_power = f32(0.5f);
  in.max_low_power = f32(0.9f);
  in.multiple_factory = f32(0.8f);
  return in;
}

TEST(BuildTime, TheRetailFormulaFollowsPowerFactoriesAndWalls) {
  struct Case {
    std::string name;
    std::int32_t output;
    std::int32_t drain;
    std::int32_t factories;
    bool wall;
    std::int32_t frames;
  };
  // 1000 × 0.8 × 0.9 = 720 frames at full power.
  const std::vector<Case> cases = {
      {"full power", 100, 50, 0, false, 720},
      {"no plant at all", 0, 0, 1, false, 720},
      {"one factory applies no multiplier", 100, 100, 1, false, 720},
      {"two factories apply it once", 100, 100, 2, false, 576},
      {"three factories twice", 100, 100, 3, false, 460},
      // Ratio 0: 1 - penalty is 0, raised to the minimum 0.5.
      {"no output", 0, 100, 0, false, 1440},
      // Ratio 0.75: factor 0.75, below the maximum.
      {"low power", 75, 100, 0, false, 960},
      // Ratio 0.95: factor 0.95 lowered to the maximum 0.9.
      {"slightly low power", 95, 100, 0, false, 800},
      {"a wall", 100, 50, 0, true, 360},
  };
  for (const Case& c : cases) {
    bt::BuildTimeInputs in = inputs(1000);
    in.power_output = c.output;
    in.power_drain = c.drain;
    in.factory_count = c.factories;
    in.wall_speed_applies = c.wall;
    EXPECT_EQ(bt::time_to_build(in), c.frames) << c.name;
  }
}

TEST(BuildTime, AFactorOfZeroBecomesOneHundredthInTheRetailFormulaOnly) {
  bt::BuildTimeInputs in = inputs(100);
  in.power_output = 0;
  in.power_drain = 100;
  in.min_low_power = f32(0.0f);
  // 100 × 0.8 × 0.9 = 72, over the f32 nearest below 0.01.
  EXPECT_EQ(bt::time_to_build(in), 7200);
  // The Onyx formula raises every factor below 0.01 to the f64 0.01.
  in.min_low_power = f32(0.004f);
  EXPECT_EQ(bt::time_to_build(in), 17999);
  // The Onyx base: trunc(speed × cost / 1000 × 900), each step chopped to
  // 53 bits: 71 for a cost of 100, which over 0.01 gives 7099.
  EXPECT_EQ(bt::onyx_time_to_build(in, {}), 7099);
  EXPECT_EQ(bt::onyx_type_build_time(1000, f64(0.8)), 719);
  bt::OnyxBuildTime cheaper;
  cheaper.cost = 500;
  EXPECT_EQ(bt::onyx_time_to_build(inputs(1000), cheaper), 359);
}

TEST(BuildTime, StepRatesAndHouseScales) {
  namespace factory = sim::production::factory;
  EXPECT_EQ(factory::step_rate(0), 1);
  EXPECT_EQ(factory::step_rate(53), 1);
  EXPECT_EQ(factory::step_rate(54), 1);
  EXPECT_EQ(factory::step_rate(108), 2);
  EXPECT_EQ(factory::step_rate(54 * 300), 255);
  EXPECT_EQ(factory::step_rate(30000), 255);
  EXPECT_EQ(bt::apply_house_scale(720, 65536), 720);
  EXPECT_EQ(bt::apply_house_scale(720, 32768), 360);
  EXPECT_EQ(bt::apply_house_scale(720, -1), 0);
  EXPECT_EQ(bt::apply_house_scale(2000000000, 65536 * 4), 2147483647);
}

}  // namespace
