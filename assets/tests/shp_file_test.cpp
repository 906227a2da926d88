/*
 * Tests the decoder for SHP(v2) sprite files on files made by the writer in shp_test_writer.h.
 * Whole-file decoding, single-frame decoding and header-only probes run on the same kind of bytes,
 * and exact messages show which check rejected a bad file. The layout used throughout is an 8-byte
 * file header, a 24-byte header per frame, then the frame data. The size budgets are tested as
 * well, since small files can declare very large frames.
 */
#include "assets/shp_file.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include "shp_test_writer.h"

namespace {

using assets::shp_file::FrameBounds;
using assets::shp_file::ShpFile;
using Bytes = std::vector<std::uint8_t>;

using namespace shp_test;

TEST(ShpFile, HeaderValidation) {
  EXPECT_EQ(ShpFile::from_bytes(Bytes(7)).error().message(),
            "Invalid SHP file header: File too small for header: 7 bytes (need at least 8)");
  Bytes bad(8);
  bad[0] = 1;
  EXPECT_EQ(ShpFile::from_bytes(bad).error().message(),
            "Invalid SHP file header: First two bytes should be 0 for SHP(v2) format, got 1");
  Bytes short_table(8 + 24);
  // Offset 6 holds the frame count. Two frames need 8 + 2 * 24 = 56 bytes, but the table has room
  // for one.
  put16(short_table, 6, 2);
  EXPECT_EQ(ShpFile::from_bytes(short_table).error().message(),
            "Invalid SHP file header: File too small for 2 frame headers: 32 bytes (need 56)");
  Bytes empty(8);
  put16(empty, 2, 30);
  const ShpFile file = ShpFile::from_bytes(empty).value();
  EXPECT_TRUE(file.frames.empty());
  EXPECT_EQ(file.width, 30);
}

TEST(ShpFile, DecodesRawAndRleFrames) {
  const Bytes pixels = sample_pixels(13, 9);
  // The same pixels are stored raw and run-length encoded, so both must decode alike. The third
  // frame has no width and therefore needs no data.
  const Bytes file_bytes =
      write_shp(40, 30,
                {{.x = 3, .y = 4, .width = 13, .height = 9, .flags = 0, .radar = {1, 2, 3}, .data = pixels},
                 {.width = 13, .height = 9, .flags = 3, .data = rle_encode(pixels, 13, 9)},
                 {.width = 0, .height = 5}});
  const ShpFile file = ShpFile::from_bytes(file_bytes).value();
  ASSERT_EQ(file.frames.size(), 3u);
  EXPECT_EQ(file.frames[0].pixels, pixels);
  EXPECT_EQ(file.frames[1].pixels, pixels);
  EXPECT_TRUE(file.frames[2].pixels.empty());
  EXPECT_EQ(file.frames[0].radar_color, (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(file.frames[0].x, 3);
  EXPECT_EQ(ShpFile::decode_frame(file_bytes, 1).value().pixels, pixels);
  EXPECT_EQ(ShpFile::decode_frame(file_bytes, 3).error().message(),
            "SHP frame index 3 out of range (file has 3 frames)");
  // The encoded data has no stored length, so it runs from the frame's offset to the end of the
  // file and includes the data of frame 1.
  EXPECT_EQ(ShpFile::encoded_frame_data(file_bytes, 0).value().size(), file_bytes.size() - (8 + 3 * 24));
}

TEST(ShpFile, FrameErrors) {
  struct Case {
    const char* name;
    FrameLayout frame;
    std::string message;
  };
  const std::string p = "Parse error in SHP file: ";
  // Flag value 2 selects run-length rows, each led by a 16-bit length that counts its own two
  // bytes. With one frame, data start at 8 + 24 = 32, which is why offset 32 is the end of a file
  // without data. In the truncated case row 0 uses three bytes, leaving one where a two-byte
  // prefix is due. In the infeasible case five bytes hold at most two zero runs of 255, so 510
  // pixels against the 765 needed.
  const Case cases[] = {
      {"zero offset", {.width = 4, .height = 4, .offset = 0}, p + "Frame 0 is nonempty but has a zero data offset"},
      {"offset past end",
       {.width = 4, .height = 4, .offset = 32},
       p + "Frame 0 data offset 32 is past end of file (32)"},
      {"short raw",
       {.width = 10, .height = 10, .data = Bytes(99, 1)},
       p + "Frame 0 raw data extends past end of file (99 of 100 bytes)"},
      {"rle prefix 2 under-runs",
       {.width = 3, .height = 1, .flags = 2, .data = {2, 0}},
       p + "RLE scanline 0 under-runs: produced 0 of 3 pixels"},
      {"rle prefix below 2",
       {.width = 1, .height = 1, .flags = 2, .data = {1, 0}},
       p + "RLE scanline 0 length 1 is smaller than its 2-byte prefix"},
      {"rle row past data",
       {.width = 1, .height = 1, .flags = 2, .data = {9, 0, 5}},
       p + "RLE scanline 0 extends past frame data (9 > 3)"},
      {"rle ends in zero run",
       {.width = 4, .height = 1, .flags = 2, .data = {4, 0, 7, 0}},
       p + "RLE scanline 0 ends inside a zero run"},
      {"rle truncated second row",
       {.width = 1, .height = 2, .flags = 2, .data = {3, 0, 7, 4}},
       p + "RLE data truncated at scanline 1 (offset 3)"},
      {"rle infeasible",
       {.width = 255, .height = 3, .flags = 2, .data = {4, 0, 0, 255, 0}},
       p + "RLE frame needs 765 pixels but 5 frame bytes cannot produce past 510"},
      {"rle over frame budget",
       {.width = 5000, .height = 5000, .flags = 2, .data = {4, 0}},
       p + "RLE frame rectangle 5000x5000 is 25000000 pixels, past the 16777216-pixel frame budget"},
  };
  for (const Case& c : cases) {
    // The writer stores these frames unchecked, and the errors must come from the decoder before
    // it returns any frame.
    auto file = ShpFile::from_bytes(write_shp(8, 8, {c.frame}));
    ASSERT_FALSE(file) << c.name;
    EXPECT_EQ(file.error().message(), c.message) << c.name;
  }
}

TEST(ShpFile, RleRunsAreCutAtTheRowEnd) {
  // 0x00 0x05 with three pixels left appends three zeros and ends the row;
  // bytes after a complete row are skipped, and c = 0 appends nothing.
  const Bytes data = {9, 0, 7, 0, 0, 0, 5, 0xEE, 0xEE, 5, 0, 8, 0, 3};
  const ShpFile file =
      ShpFile::from_bytes(write_shp(4, 2, {{.width = 4, .height = 2, .flags = 2, .data = data}})).value();
  // Row 0 is 7 plus three of the five zeros; its length of 9 leads past the two 0xEE bytes to row
  // 1, which is 8 plus three zeros.
  EXPECT_EQ(file.frames[0].pixels, (Bytes{7, 0, 0, 0, 8, 0, 0, 0}));
}

TEST(ShpFile, BudgetsCountFrameAreasBeforeDecoding) {
  const FrameLayout frame{.width = 10, .height = 10, .data = Bytes(100, 1)};
  const Bytes two = write_shp(10, 10, {frame, frame});
  EXPECT_EQ(ShpFile::from_bytes_bounded(two, 99).error().message(),
            "Parse error in SHP file: Decoded frames exceed the presentation pixel budget");
  // 100 pixels suffice for one frame but not for both: the budget applies to the sum, and a sum
  // equal to it, 200, is accepted.
  EXPECT_FALSE(ShpFile::from_bytes_bounded(two, 100));
  EXPECT_TRUE(ShpFile::from_bytes_bounded(two, 200));

  // Frames that share one data offset cannot multiply memory past the file budget.
  std::vector<FrameLayout> shared(70, FrameLayout{.width = 1024, .height = 1024, .offset = 8 + 24 * 70});
  Bytes big = write_shp(1024, 1024, shared);
  big.resize(big.size() + 1024 * 1024, 3);
  EXPECT_EQ(ShpFile::from_bytes(big).error().message(),
            "Parse error in SHP file: Decoded frames exceed the 67108864-pixel file budget");
  // Lowers only the count in the header. The data offset stays valid because the six unused frame
  // headers remain in place, and 64 * 1048576 is exactly 67108864.
  big[6] = 64;  // 64 frames fit exactly
  EXPECT_EQ(ShpFile::from_bytes(big).value().frames.size(), 64u);
}

TEST(ShpFile, FrameToRgbaKeepsIndexZeroColourTransparent) {
  const auto palette = assets::pal_file::Palette::from_rgb(
      [](std::uint8_t i) { return assets::pal_file::Color::rgb(i, 10, static_cast<std::uint8_t>(255 - i)); });
  const ShpFile file = ShpFile::from_bytes(write_shp(2, 1, {{.width = 2, .height = 1, .data = {0, 9}}})).value();
  // Index 0 keeps its palette colour 0, 10, 255 and only gets alpha 0; index 9 becomes 9, 10, 246
  // with full alpha.
  EXPECT_EQ(file.frame_to_rgba(0, palette).value(), (Bytes{0, 10, 255, 0, 9, 10, 246, 255}));
  EXPECT_EQ(file.frame_to_rgba(1, palette).error().message(), "SHP frame index 1 out of range (file has 1 frames)");
}

TEST(ShpFile, HeaderProbes) {
  // These frames have sizes but no data, which full decoding would refuse with a zero-offset
  // error. The probes accept them because they read the headers alone.
  const Bytes bytes = write_shp(50, 60,
                                {{.x = -1, .y = 2, .width = 3, .height = 4, .radar = {7, 8, 9}},
                                 {.width = 6, .height = 2},
                                 {.width = 4, .height = 3},
                                 {.width = static_cast<std::uint16_t>(-5), .height = 100}});
  EXPECT_EQ(ShpFile::canvas_size_from_bytes(bytes).value(), (std::pair<std::uint16_t, std::uint16_t>{50, 60}));
  EXPECT_EQ(ShpFile::frame_count_from_bytes(bytes).value(), 4);
  EXPECT_EQ(ShpFile::frame_bounds_from_bytes(bytes, 0).value(), (FrameBounds{-1, 2, 3, 4}));
  // Unlike decode_frame, the frame probes answer an index past the end with a zero value, not an
  // error.
  EXPECT_EQ(ShpFile::frame_bounds_from_bytes(bytes, 4).value(), FrameBounds{});
  EXPECT_EQ(ShpFile::frame_radar_color_from_bytes(bytes, 0).value(), (std::array<std::uint8_t, 3>{7, 8, 9}));
  EXPECT_EQ(ShpFile::frame_radar_color_from_bytes(bytes, 9).value(), (std::array<std::uint8_t, 3>{}));
  // Areas 12, 12, 12 and a negative one: the first of the equal areas wins.
  EXPECT_EQ(ShpFile::largest_frame_from_bytes(bytes), 0u);
  EXPECT_EQ(ShpFile::largest_frame_from_bytes(write_shp(1, 1, {{.width = 1, .height = 1}, {.width = 2, .height = 1}})),
            1u);
  // Too short for a header: the largest-frame probe falls back to 0 while the frame count reports
  // an error.
  EXPECT_EQ(ShpFile::largest_frame_from_bytes(Bytes(3)), 0u);
  EXPECT_FALSE(ShpFile::frame_count_from_bytes(Bytes(3)));
}

}  // namespace
