#include "assets/bink_coeffs.h"

#include <gtest/gtest.h>

#include "bink_test_writer.h"

namespace {

using namespace assets::bink_coeffs;
using assets::bink_bits::BitReader;

TEST(BinkDctCoeffs, ReadsPlanesThroughTheWorkList) {
  struct Case {
    const char* name;
    std::vector<int> bits;
    std::vector<std::pair<int, int>> expected;  // block position, value
    std::vector<std::uint8_t> recorded;
    unsigned quantiser;
  };
  std::vector<Case> cases{
      // n = 0: only n and q are read.
      {"no planes", {0, 0, 0, 0, 1, 0, 1, 0}, {}, {}, 5},
      // n = 1: three mode-0 entries pass, (1, 3) is selected; a 1 sign bit at
      // plane 0 gives -1 at block position 1.
      {"plane 0 single", {1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}, {{1, -1}}, {1}, 0},
      // n = 4: at plane 3 the entry (2, 3) gets magnitude 5 and sign 1:
      // -(5 + 8) = -13 at block position 8; planes 2 to 0 pass every entry.
      {"plane 3 magnitude",
       {0,
        0,
        1,
        0,
        /*plane 3*/ 0,
        0,
        0,
        0,
        1,
        1,
        0,
        1,
        1,
        0,
        /*plane 2*/ 0,
        0,
        0,
        0,
        0,
        /*plane 1*/ 0,
        0,
        0,
        0,
        0,
        /*plane 0*/ 0,
        0,
        0,
        0,
        0,
        /*q*/ 0,
        0,
        0,
        0},
       {{8, -13}},
       {2},
       0},
      // n = 1: the mode-0 entry (4, 0) opens group 4..7: coefficient 4 is set
      // at once (+1), 5 to 7 become mode-3 entries before the list start.
      {"group",
       {1, 0, 0, 0, 1, 0, 0, 1, 1, 1, /*(8,1) and the rest*/ 0, 0, 0, 0, 0, 0, /*q*/ 0, 0, 0, 0},
       {{2, 1}},
       {4},
       0},
  };
  for (const Case& c : cases) {
    bink_test::BitWriter w;
    for (int b : c.bits) w.bit(b != 0);
    BitReader reader(w.bytes());
    CoefficientBlock block{};
    block[0] = 77;
    std::array<std::uint8_t, 64> set{};
    auto got = read_dct_coeffs(reader, block, set);
    ASSERT_TRUE(got) << c.name << ": " << got.error().message();
    EXPECT_EQ(got->quantiser, c.quantiser) << c.name;
    ASSERT_EQ(got->count, c.recorded.size()) << c.name;
    for (std::size_t i = 0; i < c.recorded.size(); ++i) EXPECT_EQ(set[i], c.recorded[i]) << c.name;
    CoefficientBlock expected{};
    expected[0] = 77;
    for (auto [at, v] : c.expected) expected[at] = v;
    EXPECT_EQ(block, expected) << c.name;
    EXPECT_EQ(reader.position(), static_cast<std::int64_t>(c.bits.size())) << c.name;
  }
}

TEST(BinkDctCoeffs, ShortStreamsFail) {
  const std::vector<std::uint8_t> none{};
  BitReader empty(none);
  CoefficientBlock block{};
  std::array<std::uint8_t, 64> set{};
  EXPECT_EQ(read_dct_coeffs(empty, block, set).error().message(), "Bink error: read_dct_coeffs EOF");
  bink_test::BitWriter w;
  w.put(15, 4);  // fifteen planes, then nothing
  BitReader cut(w.bytes());
  EXPECT_EQ(read_dct_coeffs(cut, block, set).error().message(), "Bink error: bitstream exhausted");
}

TEST(BinkResidue, StoresRefinesAndStopsOnTheBudget) {
  {
    // Shift 0, mask 1: entries (4,0), (24,0), (44,0) pass; (0, 2) opens
    // group 0..3 whose coefficient 0 is stored as -1; budget 0 then stops.
    bink_test::BitWriter w;
    w.put(0, 3);
    w.bits({0, 0, 0, 1, 0, 1});
    BitReader reader(w.bytes());
    ResidueBlock block{};
    ASSERT_TRUE(read_residue(reader, block, 0));
    ResidueBlock expected{};
    expected[0] = -1;
    EXPECT_EQ(block, expected);
    EXPECT_EQ(reader.position(), 9);
  }
  {
    // Shift 1, mask 2: coefficient 0 stored as -2, 1 to 3 marked; the list
    // holds them before its start. Mask 1: the refinement bit of position 0
    // is 1, so -2 becomes -3, and the budget of 1 runs out there.
    bink_test::BitWriter w;
    w.put(1, 3);
    w.bits({0, 0, 0, 1, /*group*/ 0, 1, 1, 1, 1});
    w.bits({/*mask 1 refinement*/ 1});
    BitReader reader(w.bytes());
    ResidueBlock block{};
    ASSERT_TRUE(read_residue(reader, block, 1));
    ResidueBlock expected{};
    expected[0] = -3;
    EXPECT_EQ(block, expected);
  }
}

TEST(BinkDequantize, ScalesDcAndRecordedCoefficients) {
  CoefficientBlock block{};
  block[0] = 100;
  block[1] = 3;   // coefficient 1
  block[8] = -2;  // coefficient 2
  const std::array<std::uint8_t, 64> set{1, 2};
  unquantize_dct_coeffs(block, kIntraQuantRow0, 2, set);
  EXPECT_EQ(block[0], 3200);               // (100 * 65536) >> 11
  EXPECT_EQ(block[1], (3 * 90901) >> 11);  // 133
  EXPECT_EQ(block[8], -123);               // (-2 * 124989) >> 11 rounds down
}

TEST(BinkDequantize, RowsWithoutValuesServeOnlyDcBlocks) {
  CoefficientBlock dc_only{};
  dc_only[0] = 128;
  const std::array<std::uint8_t, 64> set{};
  ASSERT_TRUE(dequantize(dc_only, true, {1, 0}, set));
  EXPECT_EQ(dc_only[0], 5461);  // (128 * 87381) >> 11

  CoefficientBlock with_ac{};
  with_ac[1] = 1;
  const std::array<std::uint8_t, 64> one{1};
  EXPECT_EQ(dequantize(with_ac, false, {7, 1}, one).error().message(),
            "Bink error: inter quantiser row 7 is not built yet");
}

}  // namespace
