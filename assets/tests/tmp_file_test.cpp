/*
 * Checks the TMP template decoder against files built by write_tmp: header and cell errors, the
 * placement of diamond and extra pixels on a tile's canvas, the memory budgets, the conversion to
 * RGBA and the separate reader of height fields. Several tests patch or cut the written bytes, so
 * their offsets follow the writer's layout: a 16-byte header, 4 bytes per cell in the offset
 * table, then a 52-byte cell header before the diamond colours. Errors are compared as whole
 * messages, so a change of wording or of check order shows up here.
 */
#include "assets/tmp_file.h"

#include <cstdint>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>
#include "tmp_test_writer.h"

namespace {

using assets::tmp_file::TmpFile;
using Bytes = std::vector<std::uint8_t>;

using namespace tmp_test;

// Some rows break several rules at once, and the message expected tells which check runs first.
// 256x0 has a zero side too, but is reported for its high bytes.
TEST(TmpFile, TemplateValidationOrder) {
  struct Case {
    std::uint32_t w, h, tw, th;
    std::string reason;
  };
  // The count check compares the raw product with the product of the low bytes: 256x1 gives 256
  // against 0, while 256x0 gives 0 on both sides and passes on to the next check. The last row
  // needs 16 + 4 * 4 = 32 bytes.
  const Case cases[] = {
      {256, 1, 60, 30,
       "Raw template cell count 256 disagrees with low-byte count 0 (raw dimensions 256x1, decoded 0x1)"},
      {256, 0, 60, 30, "Template dimensions contain nonzero high bytes: 256x0"},
      {0, 5, 60, 30, "Template dimensions are zero: 0x5"},
      {1, 1, 3, 30, "Tile dimensions too small: 3x30 (min 4x2)"},
      {1, 1, 60, 1, "Tile dimensions too small: 60x1 (min 4x2)"},
      {2, 2, 60, 30, "File too small for offset table: 20 bytes (need 32 for 4 cells)"},
  };
  for (const Case& c : cases) {
    // Twenty bytes hold the header and one table entry, so the 1x1 rows cannot fail for their
    // size.
    Bytes bytes(20);
    put32(bytes, 0, c.w);
    put32(bytes, 4, c.h);
    put32(bytes, 8, c.tw);
    put32(bytes, 12, c.th);
    EXPECT_EQ(TmpFile::from_bytes(bytes).error().message(), "Invalid TMP file: " + c.reason);
  }
  EXPECT_EQ(TmpFile::from_bytes(Bytes(15)).error().message(),
            "Invalid TMP file: File too small for header: 15 bytes (need 16)");
}

TEST(TmpFile, DiamondRowsLandCentred) {
  // The second cell is empty and must still take a place in tiles, so that indexes match cell
  // positions.
  const Bytes bytes =
      write_tmp(2, 1, 60, 30, {Cell{.depth = true, .height_level = 3, .land_type = 7, .slope_type = 2}, std::nullopt});
  const TmpFile file = TmpFile::from_bytes(bytes).value();
  ASSERT_EQ(file.tiles.size(), 2u);
  EXPECT_FALSE(file.tiles[1]);
  const auto& tile = *file.tiles[0];
  EXPECT_EQ(tile.width, 60u);
  EXPECT_EQ(tile.height, 30u);
  EXPECT_EQ(diamond_size(30), 900u);
  // Row 0: 4 pixels at columns 28..31; row 14: the full 60; row 29: empty.
  EXPECT_EQ(tile.color[27], 0);
  // Row 0 is 4 wide, so it starts at column (60 - 4) / 2 = 28. The writer numbers colour bytes
  // from 1, which makes a pixel's value show its place in the stored data.
  EXPECT_EQ(tile.color[28], 1);
  EXPECT_EQ(tile.color[31], 4);
  EXPECT_EQ(tile.color[32], 0);
  const std::size_t row14_start = 4 * (1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14);
  // The fourteen rows above hold 4 * 105 = 420 pixels, so the stored value is 421, which wraps to
  // 165 in a byte.
  EXPECT_EQ(tile.color[14 * 60], static_cast<std::uint8_t>(1 + row14_start));
  EXPECT_EQ(tile.color[14 * 60 + 59], static_cast<std::uint8_t>(1 + row14_start + 59));
  for (std::size_t x = 0; x < 60; ++x) ASSERT_EQ(tile.color[29 * 60 + x], 0);
  EXPECT_EQ(tile.depth[28], 200);
  EXPECT_EQ(tile.depth[0], 0);
  EXPECT_EQ(tile.height_level, 3);
  EXPECT_EQ(tile.land_type, 7);
  EXPECT_EQ(tile.slope_type, 2);
  // The writer stores 100 to 105 in the six radar bytes; the first three belong to the left
  // colour.
  EXPECT_EQ(tile.radar_left, (std::array<std::uint8_t, 3>{100, 101, 102}));
  EXPECT_EQ(tile.radar_right, (std::array<std::uint8_t, 3>{103, 104, 105}));
}

TEST(TmpFile, ExtraAboveTheDiamondGrowsTheCanvas) {
  // The extra image is placed relative to the cell: x is 10 - 10 = 0 and y is 20 - 40 = -20. The
  // canvas therefore gains 20 rows on top, 30 + 20 = 50, and the diamond moves down by 20.
  const Cell cell{.x = 10,
                  .y = 40,
                  .depth = true,
                  .damaged = true,
                  .extra = true,
                  .extra_x = 10,
                  .extra_y = 20,
                  .extra_width = 60,
                  .extra_height = 20};
  const Bytes bytes = write_tmp(1, 1, 60, 30, {cell});
  const TmpFile file = TmpFile::from_bytes(bytes).value();
  const auto& tile = *file.tiles[0];
  EXPECT_EQ(tile.width, 60u);
  EXPECT_EQ(tile.height, 50u);
  EXPECT_EQ(tile.origin_x, 0);
  EXPECT_EQ(tile.origin_y, -20);
  EXPECT_EQ(tile.extra_y_delta, -20);
  EXPECT_TRUE(tile.has_damaged_data);
  EXPECT_EQ(tile.color[0], 0);  // see-through extra byte
  EXPECT_EQ(tile.color[1], 50);
  EXPECT_EQ(tile.depth[1], 77);
  EXPECT_EQ(tile.color[20 * 60 + 28], 1);  // the diamond's first row below the extra
  // This reader must come to the same height of 50 as the full decode, paired with the damaged
  // flag.
  const auto fields = TmpFile::pristine_header_fields_from_bytes(bytes).value();
  EXPECT_EQ(fields, (std::vector<std::pair<std::int32_t, bool>>{{50, true}}));
}

TEST(TmpFile, CellErrors) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string reason;
  };
  Bytes truncated = write_tmp(1, 1, 60, 30, {Cell{}});
  // One byte short of the complete file: the diamond starts at 16 + 4 + 52 = 72 and its 900 bytes
  // should end at 972.
  truncated.resize(16 + 4 + 52 + 899);
  Bytes past_end = write_tmp(1, 1, 60, 30, {Cell{}});
  // Byte 16 is the first entry of the offset table.
  put32(past_end, 16, 100000);
  // The extra-image rows each reach a different limit: INT32_MIN - 1 does not fit in 32 bits, and
  // an origin of 3000 plus a width of 1 makes a canvas 3001 wide. In the last row the second
  // diamond row is already 8 wide on a tile of 4.
  std::vector<Case> cases = {
      {"cell past end", past_end, "Tile cell at offset 100000 extends past file end (972)"},
      {"diamond range", truncated, "Stored diamond color range 72..972 extends past file end 971"},
      {"extra x overflow",
       write_tmp(1, 1, 60, 30,
                 {Cell{.x = 1, .extra = true, .extra_x = INT32_MIN, .extra_width = 1, .extra_height = 1}}),
       "Extra X origin -2147483648 cannot be represented relative to stored tile X 1"},
      {"far extra",
       write_tmp(1, 1, 60, 30, {Cell{.extra = true, .extra_x = 3000, .extra_width = 1, .extra_height = 1}}),
       "Decoded tile dimensions 3001x30 exceed 2048 px a side: the extra image's origin is nowhere near its tile"},
      {"row wider than tile", write_tmp(1, 1, 4, 6, {Cell{}}), "Diamond row 1 width 8 exceeds tile width 4"},
  };
  for (const Case& c : cases) {
    auto file = TmpFile::from_bytes(c.bytes);
    ASSERT_FALSE(file) << c.name;
    EXPECT_EQ(file.error().message(), "Invalid TMP file: " + c.reason) << c.name;
  }
}

TEST(TmpFile, CanvasBudgets) {
  // A 70,000 × 1,000 cell passes every range check but not the tile budget.
  auto wide = TmpFile::from_bytes(write_tmp(1, 1, 70000, 1000, {Cell{}}));
  // 70,000 * 1,000 is 70,000,000 pixels, which passes 67,108,864 even at one byte a pixel.
  EXPECT_EQ(wide.error().message(),
            "Invalid TMP file: Decoded tile dimensions 70000x1000 exceed the 67108864-byte tile budget");
  // Cells sharing one offset cannot multiply memory past the template budget:
  // each 2,048 × 2,048 canvas takes a quarter of it.
  const Cell far{.extra = true, .extra_x = 2047, .extra_y = 2047, .extra_width = 1, .extra_height = 1};
  // One pixel at 2047, 2047 stretches the canvas to 2,048 a side, or 4,194,304 pixels. Four such
  // cells fill the 16,777,216 exactly and are accepted; the fifth goes over.
  EXPECT_TRUE(TmpFile::from_bytes(write_tmp(2, 2, 60, 30, {far, far, far, far}, true)));
  EXPECT_EQ(TmpFile::from_bytes(write_tmp(5, 1, 60, 30, {far, far, far, far, far}, true)).error().message(),
            "Invalid TMP file: Decoded cells exceed the 16777216-pixel template budget");
}

TEST(TmpFile, TileToRgbaMasksIndexZeroOutsideTheDiamond) {
  Cell zeros{.fill = 0};
  Bytes bytes = write_tmp(3, 1, 60, 31, {zeros, std::nullopt, zeros});
  // Make every diamond byte index 0.
  const std::size_t s = diamond_size(31);
  // A fill of 0 still counts upward from 0, so the bytes are overwritten. The first cell follows
  // the header and three table entries, and its colours start after its own 52 bytes.
  std::fill_n(bytes.begin() + 16 + 12 + 52, s, 0);
  const TmpFile file = TmpFile::from_bytes(bytes).value();
  // Red repeats the index while green and blue are fixed, so a pixel's colour tells which entry it
  // came from.
  const auto palette =
      assets::pal_file::Palette::from_rgb([](std::uint8_t i) { return assets::pal_file::Color::rgb(i, 1, 2); });
  const Bytes rgba = file.tile_to_rgba(0, palette).value();
  ASSERT_EQ(rgba.size(), 60u * 31u * 4u);
  // Since the whole tile is index 0, alpha here depends on the position alone: opaque inside the
  // diamond, clear outside it.
  auto alpha = [&](std::size_t x, std::size_t y) { return rgba[(y * 60 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(30, 15), 255);  // centre
  EXPECT_EQ(alpha(0, 0), 0);      // corner
  EXPECT_EQ(alpha(0, 15), 255);   // the mask counts row 15 as 60 wide
  EXPECT_EQ(alpha(28, 0), 255);
  EXPECT_EQ(alpha(27, 0), 0);
  // A clear corner still carries the colour of entry 0.
  EXPECT_EQ(rgba[0], 0);
  EXPECT_EQ(rgba[1], 1);
  // An empty cell and an index past the last cell give different errors.
  EXPECT_EQ(file.tile_to_rgba(1, palette).error().message(), "Invalid TMP file: Tile 1 is an empty cell");
  EXPECT_EQ(file.tile_to_rgba(3, palette).error().message(), "TMP tile index 3 out of range (template has 3 cells)");
}

TEST(TmpFile, PristineFieldsReadHeadersOnly) {
  const Bytes bytes = write_tmp(
      2, 1, 48, 24,
      {std::nullopt, Cell{.y = 5, .damaged = true, .extra = true, .extra_y = -3, .extra_width = 1, .extra_height = 1}});
  // The empty cell reports the plain tile height. In the other the extra starts at -3 - 5 = -8, so
  // the height is 24 + 8 = 32.
  EXPECT_EQ(TmpFile::pristine_header_fields_from_bytes(bytes).value(),
            (std::vector<std::pair<std::int32_t, bool>>{{24, false}, {32, true}}));
  EXPECT_EQ(TmpFile::pristine_header_fields_from_bytes(Bytes(16)).error().message(),
            "Invalid TMP file: Invalid TMP header/offset table for native draw dimensions");
}

}  // namespace
