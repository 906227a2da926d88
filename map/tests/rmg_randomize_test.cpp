/*
 * Checks the order and bounds of the random draws that fill in map options. A recording source
 * replaces the generator, answering with one end of each range and keeping every call, so a test
 * can compare the exact sequence and predict the resulting options. The last test uses the real
 * generator and checks the state handed on from it.
 */
#include "map/rmg/randomize.h"

#include <vector>

#include <gtest/gtest.h>

#include "map/rmg/options.h"
#include "map/rmg/rng.h"
#include "map/rmg/settings.h"

namespace {

using map::rmg::options::RmgOptions;
using map::rmg::settings::RmgSettings;

// Answers each draw with its upper bound (or the next scripted raw value)
// and records every call.
class RecordingSource final : public map::rmg::randomize::RandomRanged {
 public:
  std::int32_t ranged(std::int32_t lo, std::int32_t hi) override {
    calls.push_back({lo, hi});
    return pick_low ? lo : hi;
  }
  std::uint32_t next_u32() override {
    // The pair -1, -1 marks a raw draw, so that it keeps its place in the recorded sequence.
    calls.push_back({-1, -1});
    return 3;
  }
  bool pick_low = false;
  std::vector<std::pair<std::int32_t, std::int32_t>> calls;
};

TEST(RmgRandomize, AFullRandomizationDrawsFifteenTimesInOrder) {
  RmgSettings settings;
  // The maximums differ by entry, so the expected draw {5, 50} shows that entry 4, the chosen map
  // type, was read.
  settings.vegetation_maximums = {10, 20, 30, 40, 50};
  settings.vegetation_minimums = {5, 5, 5, 5, 5};
  RecordingSource source;
  RmgOptions options;
  options.tilm_fair = true;
  options.extras.values[3] = 2;
  const std::vector<std::int32_t> types = {0, 4};
  const std::vector<std::int32_t> theaters = {1};
  map::rmg::randomize::randomize_from_combos(options, settings, source, "Mine", types, theaters);
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
      {0, 1}, {0, 0},  {-1, -1}, {0, 3},   {0, 3},  {0, 3},     {0, 100},  {20, 100},
      {0, 0}, {0, 20}, {0, 50},  {0, 100}, {5, 50}, {0, 65535}, {0, 65535}};
  EXPECT_EQ(source.calls, expected);
  // The draw {0, 1} over two types answers 1, which selects types[1] = 4.
  EXPECT_EQ(options.map_type, 4);
  EXPECT_EQ(options.theater, 1);
  EXPECT_TRUE(options.urban_areas);
  EXPECT_EQ(options.width, options.height);
  EXPECT_EQ(options.tiberium, 60);  // resources 3
  EXPECT_EQ(options.urban_presence, 0);
  EXPECT_EQ(options.vegetation, 50);
  EXPECT_EQ(options.description, u"Mine");
  EXPECT_TRUE(options.tilm_fair);  // left alone
  EXPECT_EQ(options.extras.values[3], 2);
}

TEST(RmgRandomize, MapTypesOutsideTheTableUseItsEndRowsAndVegetationIsBounded) {
  struct Case {
    std::int32_t map_type, veg_min, veg_max;
    std::pair<std::int32_t, std::int32_t> water, vegetation;
  };
  // Types past either end use the nearest row: 7 the last, -3 the first. The maximum is held to
  // 0..100 (-5 becomes 0, 150 becomes 100) and a larger minimum is lowered to it, so 80 and 50
  // give {50, 50}.
  const Case cases[] = {{7, 0, 0, {0, 100}, {0, 0}},
                        {-3, 80, 50, {75, 100}, {50, 50}},
                        {1, 0, -5, {0, 25}, {0, 0}},
                        {2, 0, 150, {50, 100}, {0, 100}}};
  for (const Case& c : cases) {
    RmgSettings settings;
    settings.vegetation_minimums.fill(c.veg_min);
    settings.vegetation_maximums.fill(c.veg_max);
    RecordingSource source;
    RmgOptions options;
    options.map_type = c.map_type;
    map::rmg::randomize::derive_from_map_type(options, settings, source);
    // Has to stop the test on a wrong count, because indexes 0 and 6 are read next.
    ASSERT_EQ(source.calls.size(), 8u);
    EXPECT_EQ(source.calls[0], c.water) << c.map_type;
    EXPECT_EQ(source.calls[6], c.vegetation) << c.map_type;
  }
}

TEST(RmgRandomize, TheRestIsNormalised) {
  RecordingSource source;
  source.pick_low = true;
  RmgOptions options;
  map::rmg::randomize::randomize_rest(options, RmgSettings{}, source, "");
  EXPECT_EQ(options.resources, 0);
  EXPECT_EQ(options.tiberium, 1);  // 0 x 20 raised to the lower bound
  EXPECT_EQ(options.seed, 0);
}

TEST(RmgRandomize, ContinuationsCarryTheGeneratorsState) {
  auto rng = map::rmg::rng::RmgRng::seeded(42);
  for (int i = 0; i < 300; ++i) rng.next_word();
  const auto parts = map::rmg::randomize::continuation_of(rng).into_native_parts();
  EXPECT_EQ(parts.words, rng.words);
  // Both cursors wrap at 250: 300 - 250 = 50, and 103 + 300 - 250 = 153.
  EXPECT_EQ(parts.cursor_a, 50);
  EXPECT_EQ(parts.cursor_b, 153);
  EXPECT_EQ(parts.flag, 0);
}

}  // namespace
