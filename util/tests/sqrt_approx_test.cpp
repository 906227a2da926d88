#include "util/native_x87/sqrt_approx.h"

#include <gtest/gtest.h>

#include <bit>
#include <numeric>

namespace {

using namespace util::native_x87;

X87Value d(double x) { return *X87Chop53::load_f64(std::bit_cast<std::uint64_t>(x)); }

TEST(SqrtApprox, TableTellingRowsAndSum) {
  const auto& t = sqrt_approx_table();
  struct Row {
    std::size_t index;
    std::uint32_t value;
  };
  for (Row r : {Row{0, 0}, Row{1, 511}, Row{4096, 1885296}, Row{4608, 2097152}, Row{8191, 3474313}, Row{8192, 3474675},
                Row{12288, 6140887}, Row{16383, 8388095}}) {
    EXPECT_EQ(t[r.index], r.value) << r.index;
  }
  EXPECT_EQ(std::accumulate(t.begin(), t.end(), std::uint64_t{0}), 64785141459u);
  EXPECT_EQ(std::accumulate(height_table().begin(), height_table().end(), std::int64_t{0}), 19275207);
}

TEST(SqrtApprox, RootsOfSingles) {
  EXPECT_EQ(*sqrt_approx_f32(d(2)), 0x3FB504F3u);
  EXPECT_EQ(*sqrt_approx_f32(d(4)), 0x40000000u);
  EXPECT_EQ(*sqrt_approx_f32(d(16777217)), 0x45800000u);
  EXPECT_EQ(*sqrt_approx_f32(d(-4)), 0x40000000u);
  EXPECT_EQ(*sqrt_approx_f32(d(-0.0)), 0u);
  EXPECT_EQ(sqrt_approx_f32(X87Value{1ull << 52, 128, false}).error(), NativeX87Error::store_overflow(X87Format::F32));
  // A subnormal keeps its bits as the fraction: E = -127.
  std::uint32_t sub = *sqrt_approx_f32(*X87Chop53::load_f32(0x00400000));
  EXPECT_EQ(sub,
            sqrt_approx_table()[8192 + (0x00400000u >> 10)] + (static_cast<std::uint32_t>(-64) << 23) + 0x3F800000u);
}

TEST(SqrtApprox, Lengths) {
  struct Case {
    std::array<std::int32_t, 3> v;
    bool three;
    std::int32_t length;
  };
  const Case cases[] = {
      {{3, 4, 0}, false, 5},
      {{5, 12, 0}, false, 13},
      {{1, 2, 2}, true, 3},
      {{1, 1, 0}, false, 1},
      {{256, 256, 0}, false, 362},
      {{100, 200, 300}, true, 374},
      {{65536, 65536, 65536}, true, 113511},
      {{0, 0, 0}, true, 0},
  };
  for (const Case& c : cases) {
    std::int32_t got =
        c.three ? sqrt_approx_length(c.v) : sqrt_approx_length(std::array<std::int32_t, 2>{c.v[0], c.v[1]});
    EXPECT_EQ(got, c.length) << c.v[0] << "," << c.v[1] << "," << c.v[2];
  }
  EXPECT_EQ(distance_3d_leptons({0, 0, 0}, {3, 4, 0}), 5);
  EXPECT_EQ(distance_3d_leptons({3, 4, 0}, {0, 0, 0}), 5);
  EXPECT_EQ(object_distance({0, 0, 0}, {300, 0, 0}, Footprint{2, 2}), 44);
  EXPECT_EQ(object_distance({0, 0, 0}, {300, 0, 0}, Footprint{3, 3}), 0);
  EXPECT_EQ(object_distance({0, 0, 0}, {0, 300, 0}, std::nullopt), 300);
}

TEST(SqrtApprox, IntegerPathMatchesTheX87Route) {
  std::uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  for (int i = 0; i < 20000; ++i) {
    int bits = static_cast<int>(next() % 26);
    std::int32_t mask = (1 << bits) - 1;
    LeptonPoint a{static_cast<std::int32_t>(next()) & mask, static_cast<std::int32_t>(next()) & mask,
                  static_cast<std::int32_t>(next()) & mask};
    LeptonPoint b{-(static_cast<std::int32_t>(next()) & mask), static_cast<std::int32_t>(next()) & mask, 0};
    std::array<std::int32_t, 3> diff{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    if (diff[0] >= (1 << 25) || diff[0] <= -(1 << 25)) continue;
    ASSERT_EQ(distance_3d_leptons(a, b), sqrt_approx_length(diff));
    ASSERT_EQ(object_distance(a, b, std::nullopt), sqrt_approx_length({diff[0], diff[2], diff[1]}));
  }
  // Beyond 2^25 the x87 route runs, with its truncated squares.
  EXPECT_EQ(distance_3d_leptons({1 << 30, 0, 0}, {0, 0, 0}), sqrt_approx_length({1 << 30, 0, 0}));
  EXPECT_GT(distance_3d_leptons({INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN, INT32_MIN}), 0);
}

TEST(SqrtApprox, HeightOffsets) {
  struct Case {
    std::int32_t z;
    std::int32_t pixels;
  };
  const Case cases[] = {{0, 0},    {1, 0},      {4, 1},       {7, 1},        {104, 15},    {208, 30},
                        {416, 60}, {727, 104},  {728, 105},   {729, 106},    {1000, 145},  {16383, 2352},
                        {-1, 0},   {-104, -14}, {-728, -103}, {-2000, -286}, {20000, 2871}};
  for (const Case& c : cases) EXPECT_EQ(adjust_for_z_standard(c.z), c.pixels) << c.z;
  EXPECT_EQ(*adjust_for_z_with_multiplier(20000, kStandardHeightMultiplier), 2871);
  EXPECT_EQ(adjust_for_z_with_multiplier(5, 0x7FF0000000000000).error(),
            NativeX87Error::non_finite_input(X87Format::F64));
  EXPECT_EQ(adjust_for_z_with_multiplier(INT32_MAX, 0x7FE0000000000000).error(), NativeX87Error::integer_conversion());
}

TEST(SqrtApproxDeathTest, EmptyVectorStops) {
  EXPECT_DEATH(sqrt_approx_length(std::span<const std::int32_t>{}), "a length has at least one component");
}

}  // namespace
