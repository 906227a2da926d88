#include "assets/bink_blocks.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace assets::bink_blocks;

constexpr std::size_t kStride = 24;

struct Plane {
  std::vector<std::uint8_t> samples = std::vector<std::uint8_t>(kStride * 20, 0xAA);
  std::uint8_t at(std::size_t start, std::size_t r, std::size_t c) const { return samples[start + r * kStride + c]; }
};

// Every sample of the 8 by 8 area at `start` equals `value`, and the samples
// just outside it are untouched.
void expect_area(const Plane& p, std::size_t start, std::uint8_t value, const char* what) {
  for (std::size_t r = 0; r < 8; ++r) {
    for (std::size_t c = 0; c < 8; ++c) ASSERT_EQ(p.at(start, r, c), value) << what << " " << r << "," << c;
    EXPECT_EQ(p.at(start, r, 8), 0xAA) << what;
  }
  EXPECT_EQ(p.at(start, 8, 0), 0xAA) << what;
}

TEST(BinkIdct, DcOnlyBlocksWrapModulo256) {
  struct Case {
    std::int32_t dc;
    std::uint8_t put;
    std::uint8_t add_to_aa;
  };
  // (dc + 127) >> 8 per sample: 256v gives v, 300 * 256 gives 44 (no
  // saturation), -256 gives -1.
  for (const Case c : {Case{256 * 7, 7, 0xB1}, Case{300 * 256, 44, 0xD6}, Case{-256, 255, 0xA9}, Case{0, 0, 0xAA}}) {
    CoefficientBlock block{};
    block[0] = c.dc;
    Plane put, add;
    bink_idct_put(put.samples, 1, kStride, block);
    bink_idct_add(add.samples, 1, kStride, block);
    expect_area(put, 1, c.put, "put");
    expect_area(add, 1, c.add_to_aa, "add");
  }
}

TEST(BinkIdct, AcCoefficientFollowsTheIntegerTransform) {
  // Element 0 = 4096 and element 1 = 665: the column pass copies each down
  // its column; the row pass gives 4096 plus 665, 563, 377, 132, -132,
  // -377, -563, -665, then (x + 127) >> 8.
  CoefficientBlock block{};
  block[0] = 4096;
  block[1] = 665;
  Plane p;
  bink_idct_put(p.samples, 0, kStride, block);
  const std::uint8_t row[8] = {19, 18, 17, 17, 15, 15, 14, 13};
  for (std::size_t r = 0; r < 8; ++r) {
    for (std::size_t c = 0; c < 8; ++c) EXPECT_EQ(p.at(0, r, c), row[c]) << r << "," << c;
  }

  // The row pass alone: idct8 with the row adjustment gives the same row.
  const std::vector<std::int32_t> in{0, 0, 4096, 0, 0, 665, 0, 0, 0, 0};
  std::vector<std::int32_t> one_row(8);
  idct8(in, {2, 5, 3, 4, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7}, one_row, true);
  EXPECT_EQ(one_row, (std::vector<std::int32_t>{19, 18, 17, 17, 15, 15, 14, 13}));

  // A lone value in row 1 of column 0 takes the column transform.
  CoefficientBlock column{};
  column[8] = 256;  // s1 of column 0
  Plane q;
  bink_idct_put(q.samples, 0, kStride, column);
  // Column outputs of s1 = 256: a6 = a7 = 256, b0 = 256, b1 = 473, b2 = 217,
  // b3 = 145, b4 = -51 -> 256, 217, 145, 51, -51, -145, -217, -256; each
  // row then holds that value alone in column 0.
  const int column_values[8] = {256, 217, 145, 51, -51, -145, -217, -256};
  for (std::size_t r = 0; r < 8; ++r) {
    // Row transform of (v, 0, ..., 0) is v everywhere: (v + 127) >> 8.
    const auto expected = static_cast<std::uint8_t>((column_values[r] + 127) >> 8);
    for (std::size_t c = 0; c < 8; ++c) EXPECT_EQ(q.at(0, r, c), expected) << r << "," << c;
  }
}

TEST(BinkBlockOps, FillCopyAddAndScale) {
  Plane p;
  fill_block(p.samples, kStride + 2, 9, kStride, 16);
  for (std::size_t r = 0; r < 18; ++r) {
    for (std::size_t c = 0; c < kStride; ++c) {
      const bool inside = r >= 1 && r < 17 && c >= 2 && c < 18;
      ASSERT_EQ(p.samples[r * kStride + c], inside ? 9 : 0xAA) << r << "," << c;
    }
  }

  Plane src, dst;
  for (std::size_t i = 0; i < src.samples.size(); ++i) src.samples[i] = static_cast<std::uint8_t>(i);
  copy_block8(dst.samples, 3, src.samples, kStride + 5, kStride);
  for (std::size_t r = 0; r < 8; ++r) {
    for (std::size_t c = 0; c < 8; ++c) ASSERT_EQ(dst.at(3, r, c), src.at(kStride + 5, r, c));
  }
  EXPECT_EQ(dst.at(3, 0, 8), 0xAA);

  ResidueBlock residue{};
  residue[0] = -1;
  residue[9] = 300;  // low 8 bits: 44
  Plane zero;
  zero.samples.assign(zero.samples.size(), 0);
  add_pixels8(zero.samples, 0, residue, kStride);
  EXPECT_EQ(zero.at(0, 0, 0), 255);
  EXPECT_EQ(zero.at(0, 1, 1), 44);
  EXPECT_EQ(zero.at(0, 0, 1), 0);

  HalfBlock half{};
  for (std::size_t i = 0; i < 64; ++i) half[i] = static_cast<std::uint8_t>(i);
  Plane big;
  scale_block_8x8_to_16x16(half, big.samples, 0, kStride);
  for (std::size_t r = 0; r < 16; ++r) {
    for (std::size_t c = 0; c < 16; ++c) ASSERT_EQ(big.at(0, r, c), (r / 2) * 8 + c / 2) << r << "," << c;
  }
  EXPECT_EQ(big.at(0, 0, 16), 0xAA);
}

}  // namespace
