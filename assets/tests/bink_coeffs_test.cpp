#include "assets/bink_coeffs.h"

#include <cstdlib>
#include <tuple>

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
  unquantize_dct_coeffs(block, kIntraQuant[0], 2, set);
  EXPECT_EQ(block[0], 3200);               // (100 * 65536) >> 11
  EXPECT_EQ(block[1], (3 * 90901) >> 11);  // 133
  EXPECT_EQ(block[8], -123);               // (-2 * 124989) >> 11 rounds down
}

TEST(BinkDequantize, EveryRowOfBothTables) {
  // Intra row 3 and inter row 15; element 0 serves a block with no recorded
  // coefficient.
  CoefficientBlock intra{};
  intra[0] = 64;
  intra[1] = 7;
  const std::array<std::uint8_t, 64> one{1};
  dequantize(intra, true, {3, 1}, one);
  EXPECT_EQ(intra[0], 4096);  // (64 * 131072) >> 11
  EXPECT_EQ(intra[1], 621);   // (7 * 181802) >> 11
  CoefficientBlock inter{};
  inter[0] = -1;
  inter[8] = -1;
  const std::array<std::uint8_t, 64> two{2};
  dequantize(inter, false, {15, 1}, two);
  EXPECT_EQ(inter[0], -1408);  // (-2883584) >> 11
  EXPECT_EQ(inter[8], -2320);  // (-4749580) >> 11 rounds down
  CoefficientBlock dc_only{};
  dc_only[0] = 128;
  dequantize(dc_only, false, {1, 0}, one);
  EXPECT_EQ(dc_only[0], 5461);  // (128 * 87381) >> 11
}

TEST(BinkQuantTables, RowsFollowTheirFactors) {
  // Element 0 of row q is 65536 times the row's factor, rounded; row 0 of
  // each table is exact, and every element of row q lies within 22 of row
  // 0's element times the factor.
  constexpr std::array<std::uint32_t, 16> kDc{65536,  87381,  109227, 131072,  174763,  229376,  262144,  327680,
                                              393216, 524288, 786432, 1114112, 1441792, 1835008, 2228224, 2883584};
  constexpr std::array<std::pair<std::int64_t, std::int64_t>, 16> kFactor{{{1, 1},
                                                                           {4, 3},
                                                                           {5, 3},
                                                                           {2, 1},
                                                                           {8, 3},
                                                                           {7, 2},
                                                                           {4, 1},
                                                                           {5, 1},
                                                                           {6, 1},
                                                                           {8, 1},
                                                                           {12, 1},
                                                                           {17, 1},
                                                                           {22, 1},
                                                                           {28, 1},
                                                                           {34, 1},
                                                                           {44, 1}}};
  const QuantRow intra0{65536,  90901,  124989, 173365, 85627,  91511,  192998, 160332, 65536,  61146,  147714,
                        98203,  48768,  24862,  67644,  42322,  139144, 121939, 163757, 128663, 83993,  42819,
                        88625,  38536,  144495, 200421, 130042, 180374, 118784, 164758, 102983, 129450, 144495,
                        130042, 121939, 143800, 77586,  122988, 51984,  72104,  115852, 104264, 85638,  74415,
                        181800, 163616, 169909, 147250, 151552, 109419, 119074, 88499,  75369,  36163,  60959,
                        30189,  84236,  66184,  63285,  61265,  57585,  29357,  42200,  25879};
  const QuantRow inter0{65536,  96582,  107945, 149724, 90979,  86695,  148460, 133610, 73728, 57928,  113626,
                        89276,  42118,  21472,  61494,  32917,  112385, 92505,  110777, 87037, 63719,  32484,
                        59952,  30563,  112385, 155883, 105961, 146971, 94208,  130670, 77237, 107131, 123089,
                        110777, 100915, 94605,  55418,  83017,  31642,  43889,  78200,  70378, 44296,  39865,
                        146839, 132151, 138444, 124596, 98304,  77237,  83673,  65742,  53202, 28252,  45284,
                        23085,  59852,  47025,  33903,  27525,  33591,  17125,  18960,  10289};
  for (const auto& [table, row0, name] :
       {std::tuple{&kIntraQuant, &intra0, "intra"}, {&kInterQuant, &inter0, "inter"}}) {
    EXPECT_EQ((*table)[0], *row0) << name;
    for (std::size_t q = 0; q < 16; ++q) {
      EXPECT_EQ((*table)[q][0], kDc[q]) << name << " row " << q;
      const auto [num, den] = kFactor[q];
      for (std::size_t c = 0; c < 64; ++c) {
        const std::int64_t off = den * std::int64_t{(*table)[q][c]} - num * std::int64_t{(*row0)[c]};
        EXPECT_LE(std::abs(off), 22 * den) << name << " row " << q << " element " << c;
      }
    }
  }
}

}  // namespace
