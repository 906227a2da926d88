/*
 * Checks table-driven square roots of singles and the integer lengths and distances built on them.
 * A root halves the exponent and looks up its fraction by the top 13 fraction bits and the
 * exponent's parity. x87_length recomputes lengths through the emulation, and both results must
 * agree over random and extreme components.
 */
#include "util/native_x87/sqrt_approx.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <numeric>
#include <span>

namespace {

using namespace util::native_x87;

X87Value d(double x) { return *X87Chop53::load_f64(std::bit_cast<std::uint64_t>(x)); }

TEST(SqrtApprox, TableTellingRowsAndSum) {
  const auto& t = sqrt_approx_table();
  struct Row {
    std::size_t index;
    std::uint32_t value;
  };
  // The lower half holds roots of 1 up to 2 and the upper half roots of 2 up to 4, each as 23
  // fraction bits. Row 4608 stands for 1 + 4608/8192 = 1.5625, whose root is 1.25, and 0.25 * 2^23
  // = 2097152.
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
  // 2^24 + 1 does not fit a single's 24-bit significand, so it is cut to 2^24, whose root is 4096.
  EXPECT_EQ(*sqrt_approx_f32(d(16777217)), 0x45800000u);
  EXPECT_EQ(*sqrt_approx_f32(d(-4)), 0x40000000u);
  EXPECT_EQ(*sqrt_approx_f32(d(-0.0)), 0u);
  // An exponent of 128 is one past a single's largest, so the store fails and the error is passed
  // on.
  EXPECT_EQ(sqrt_approx_f32(X87Value{1ull << 52, 128, false}).error(), NativeX87Error::store_overflow(X87Format::F32));
  // A subnormal keeps its bits as the fraction: E = -127.
  std::uint32_t sub = *sqrt_approx_f32(*X87Chop53::load_f32(0x00400000));
  // E is odd, so the upper half is used, at 8192 + 4096 = 12288. Halving -127 rounds down to -64,
  // and the unsigned sum wraps to the exponent field 127 - 64 = 63.
  EXPECT_EQ(sub,
            sqrt_approx_table()[8192 + (0x00400000u >> 10)] + (static_cast<std::uint32_t>(-64) << 23) + 0x3F800000u);
}

TEST(SqrtApprox, Lengths) {
  struct Case {
    std::array<std::int32_t, 3> v;
    bool three;
    std::int32_t length;
  };
  // Lengths are cut, not rounded: 65536 * sqrt(3) is about 113511.7 and gives 113511.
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
  // The 2 by 2 footprint takes 256 off the 300; the larger one brings the distance to 0.
  EXPECT_EQ(object_distance({0, 0, 0}, {300, 0, 0}, Footprint{2, 2}), 44);
  EXPECT_EQ(object_distance({0, 0, 0}, {300, 0, 0}, Footprint{3, 3}), 0);
  EXPECT_EQ(object_distance({0, 0, 0}, {0, 300, 0}, std::nullopt), 300);
}

// The length by the x87 route: squares summed in the emulation, the table
// root of the sum stored to a single, cut to an integer.
std::int32_t x87_length(std::span<const std::int32_t> c) {
  // The first square starts the sum, so c must not be empty.
  X87Value acc = X87Chop53::mul(X87Chop53::load_i32(c[0]), X87Chop53::load_i32(c[0]));
  for (std::int32_t v : c.subspan(1)) {
    acc = X87Chop53::add(acc, X87Chop53::mul(X87Chop53::load_i32(v), X87Chop53::load_i32(v)));
  }
  return X87Chop53::ftol_i32_low_masked(*X87Chop53::load_f32(*sqrt_approx_f32(acc)));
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
    // b's x is zero or negative, so the x difference can reach 2^26 - 2 and cross the 2^25 limit
    // named below.
    LeptonPoint b{-(static_cast<std::int32_t>(next()) & mask), static_cast<std::int32_t>(next()) & mask, 0};
    std::array<std::int32_t, 3> diff{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    ASSERT_EQ(distance_3d_leptons(a, b), x87_length(diff));
    ASSERT_EQ(sqrt_approx_length(diff), x87_length(diff));
    const std::array<std::int32_t, 2> flat{diff[0], diff[1]};
    ASSERT_EQ(sqrt_approx_length(flat), x87_length(flat));
    // The expected sum takes the components as x, z, y. The order can matter only once an add has
    // to be cut to 53 bits.
    ASSERT_EQ(object_distance(a, b, std::nullopt), x87_length(std::array<std::int32_t, 3>{diff[0], diff[2], diff[1]}));
  }
  // At 2^25 and beyond, and past three components, the x87 route runs, with
  // its truncated squares.
  for (const std::array<std::int32_t, 3> c : {std::array<std::int32_t, 3>{1 << 30, 0, 0},
                                              {(1 << 25) - 1, (1 << 25) - 1, (1 << 25) - 1},
                                              {1 << 25, 3, -7},
                                              {INT32_MIN, INT32_MAX, -1}}) {
    EXPECT_EQ(sqrt_approx_length(c), x87_length(c));
  }
  const std::array<std::int32_t, 5> many{(1 << 25) - 1, (1 << 25) - 1, (1 << 25) - 1, (1 << 25) - 1, 9};
  EXPECT_EQ(sqrt_approx_length(many), x87_length(many));
  // Each difference is 2^32 - 1, past a 32-bit integer; the check asks for a positive length, not
  // for a certain value.
  EXPECT_GT(distance_3d_leptons({INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN, INT32_MIN}), 0);
}

}  // namespace
