/*
 * Tests PCX reading under two sets of rules, and the RGB encoder against both. from_bytes is
 * lenient about padding, overlong runs and trailing data, from_transfer_bytes refuses them, and
 * from_bytes_bounded adds a limit on the decoded size. Inputs come from write_pcx, which stores
 * the scan bytes exactly as given, so a test must encode them itself or pass them through literal.
 * The encoder tests then read their own output back.
 */
#include "assets/pcx_file.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include "pcx_test_writer.h"

namespace {

using assets::pcx_file::PcxFile;
using Bytes = std::vector<std::uint8_t>;

using namespace pcx_test;

TEST(PcxFile, HeaderChecks) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string detail;
  };
  // Each case starts from a header that is valid apart from the one thing it tests, so that no
  // earlier check can answer first.
  Bytes bad_manufacturer = write_pcx({}, {0}, true);
  bad_manufacturer[0] = 11;
  Bytes two_planes = write_pcx({.planes = 2}, {0}, true);
  // A range of 0 to 0xFFFF is 65,536 pixels, one more than 16 bits hold. The infeasible case is
  // refused before decoding, since two encoded bytes give at most one run of 63. 0xC2 announces
  // two copies, but no value byte follows.
  const Case cases[] = {
      {"short", Bytes(127), "PCX too short"},
      {"manufacturer", bad_manufacturer, "Unsupported PCX header"},
      {"planes", two_planes, "Only 1-plane or 3-plane PCX is supported"},
      {"width", write_pcx({.xmin = 0, .xmax = 0xFFFF, .bytes_per_line = 0xFFFF}, {}, true), "Invalid PCX width"},
      {"reversed width", write_pcx({.xmin = 5, .xmax = 4}, {}, true), "Invalid PCX width"},
      {"height", write_pcx({.ymin = 2, .ymax = 1}, {}, true), "Invalid PCX height"},
      {"bytes per line", write_pcx({.xmax = 4, .bytes_per_line = 4}, {}, true), "Invalid PCX bytes per line"},
      {"missing palette", write_pcx({.xmax = 1, .bytes_per_line = 2}, {5, 6}, false), "Missing PCX VGA palette"},
      {"infeasible", write_pcx({.xmax = 999, .bytes_per_line = 1000}, {0xFF, 1}, true),
       "PCX scan needs 1000 bytes but 2 encoded bytes cannot expand past 63"},
      {"ended early", write_pcx({.xmax = 3, .bytes_per_line = 4}, {1, 2}, true), "PCX RLE stream ended early"},
      {"truncated run", write_pcx({.xmax = 3, .bytes_per_line = 4}, {1, 2, 0xC2}, true), "Truncated PCX RLE run"},
  };
  for (const Case& c : cases) {
    auto file = PcxFile::from_bytes(c.bytes);
    ASSERT_FALSE(file) << c.name;
    EXPECT_EQ(file.error().message(), "Parse error in PCX file: " + c.detail) << c.name;
  }
  // xmin 1 with xmax 0xFFFF is the widest picture: 65,535.
  auto widest = PcxFile::from_bytes(
      write_pcx({.xmin = 1, .xmax = 0xFFFF, .bytes_per_line = 0xFFFF}, Bytes(1041 * 2, 0xFF), true));
  // A pair 0xFF 0xFF is a run of 63 bytes of 0xFF. 1,040 pairs give 65,520, which is too few, so
  // 1,041 are needed and the last run goes past the end.
  ASSERT_TRUE(widest);
  EXPECT_EQ(widest->width, 65535);
  EXPECT_EQ(widest->pixels, Bytes(65535, 0xFF));
}

TEST(PcxFile, IndexedPictureWithPaletteAndTransparency) {
  // Width 3, bytes per line 4: the padding byte is dropped.
  const Bytes scan = literal({0, 7, 200, 0, 1, 2, 3, 0});
  const PcxFile file = PcxFile::from_bytes(write_pcx({.xmax = 2, .ymax = 1, .bytes_per_line = 4}, scan, true)).value();
  EXPECT_TRUE(file.is_indexed());
  EXPECT_EQ(file.width, 3);
  EXPECT_EQ(file.height, 2);
  EXPECT_EQ(file.pixels, (Bytes{0, 7, 200, 1, 2, 3}));
  // write_pcx stores entry n as (n, n, n), so the palette bytes are kept as they are, without
  // scaling.
  EXPECT_EQ(file.palette[3 * 200], 200);
  // The argument is the index to make transparent: index 0 gets alpha 0, and without an index the
  // same pixel stays opaque.
  const Bytes rgba = file.to_rgba(0);
  EXPECT_EQ(Bytes(rgba.begin(), rgba.begin() + 8), (Bytes{0, 0, 0, 0, 7, 7, 7, 255}));
  EXPECT_EQ(file.to_rgba(std::nullopt)[3], 255);
}

TEST(PcxFile, ThreePlanePaletteMarkerBoundsTheScan) {
  // A three-plane picture longer than 896 bytes with 12 at L - 769 is decoded
  // from bytes 128 .. L - 769 only; the "palette" that follows is ignored.
  const Bytes scan = literal({10, 20, 30});
  const Bytes bytes = write_pcx({.planes = 3, .xmax = 0, .bytes_per_line = 1}, scan, true);
  // 128 + 3 + 1 + 768 is 900 bytes, so the marker test applies, and the 12 at offset 131 directly
  // follows the scan.
  ASSERT_GT(bytes.size(), 896u);
  const PcxFile file = PcxFile::from_bytes(bytes).value();
  EXPECT_FALSE(file.is_indexed());
  EXPECT_EQ(file.pixels, (Bytes{10, 20, 30}));
  EXPECT_EQ(file.palette, (std::array<std::uint8_t, 768>{}));
  EXPECT_EQ(file.to_rgba(0), (Bytes{10, 20, 30, 255}));
  // Without the marker the whole tail is scan data, and trailing bytes are ignored.
  Bytes no_marker = write_pcx({.planes = 3, .xmax = 0, .bytes_per_line = 1}, scan, false);
  no_marker.insert(no_marker.end(), 5, 0x11);
  EXPECT_EQ(PcxFile::from_bytes(no_marker).value().pixels, (Bytes{10, 20, 30}));
  // ... which the transfer rules refuse.
  EXPECT_EQ(PcxFile::from_transfer_bytes(no_marker).error().message(),
            "Parse error in PCX file: Unreferenced transfer PCX data");
}

TEST(PcxFile, TransferRulesAndBudget) {
  const Header odd{.planes = 3, .xmax = 4, .bytes_per_line = 6};  // width 5
  Bytes clean;
  // One pass writes one plane's line: five samples and a zero that pads the odd width to 6.
  for (int line = 0; line < 3; ++line) clean.insert(clean.end(), {1, 2, 3, 4, 5, 0});
  EXPECT_TRUE(PcxFile::from_transfer_bytes(write_pcx(odd, literal(clean), false)));
  Bytes padded = clean;
  // Index 5 is the padding byte of the first plane's line. The transfer rules refuse a value
  // there, and the lenient reader drops it.
  padded[5] = 1;
  EXPECT_EQ(PcxFile::from_transfer_bytes(write_pcx(odd, literal(padded), false)).error().message(),
            "Parse error in PCX file: Nonzero transfer PCX row padding");
  EXPECT_TRUE(PcxFile::from_bytes(write_pcx(odd, literal(padded), false)));
  Header wide = odd;
  // Width 5 may be padded to 6 at most, and 8 is refused for its size. The padding here is nonzero
  // too, so this error shows that the line length is checked first.
  wide.bytes_per_line = 8;
  EXPECT_EQ(PcxFile::from_transfer_bytes(write_pcx(wide, literal(Bytes(24, 1)), false)).error().message(),
            "Parse error in PCX file: Unreferenced transfer PCX row data");

  // A final run of 10 where 3 bytes are missing: lenient keeps E bytes.
  const Header row{.planes = 1, .xmax = 9, .bytes_per_line = 10};
  const Bytes overshoot = {1, 2, 3, 0xCA, 9};  // 3 literals + a run of 10 = 13 > 10
  EXPECT_EQ(PcxFile::from_bytes(write_pcx(row, overshoot, true)).value().pixels, (Bytes{1, 2, 3, 9, 9, 9, 9, 9, 9, 9}));
  EXPECT_EQ(PcxFile::from_transfer_bytes(write_pcx(row, overshoot, true)).error().message(),
            "Parse error in PCX file: Unreferenced transfer PCX data");
  // 0xC0 is a run of length zero. The lenient reader takes its value byte, writes nothing and goes
  // on to the run of ten.
  EXPECT_EQ(PcxFile::from_transfer_bytes(write_pcx(row, {0xC0, 1, 0xCA, 2}, true)).error().message(),
            "Parse error in PCX file: Empty transfer PCX RLE run");
  EXPECT_EQ(PcxFile::from_bytes(write_pcx(row, {0xC0, 1, 0xCA, 2}, true)).value().pixels, Bytes(10, 2));

  // The limit counts decoded bytes and is inclusive: ten bytes fail at 9 and pass at 10.
  EXPECT_EQ(PcxFile::from_bytes_bounded(write_pcx(row, {0xCA, 2}, true), 9).error().message(),
            "Parse error in PCX file: Decoded scan exceeds the presentation byte budget");
  EXPECT_TRUE(PcxFile::from_bytes_bounded(write_pcx(row, {0xCA, 2}, true), 10));
}

TEST(PcxFile, EncoderRunsAndRoundTrip) {
  // 50 equal bytes in the red line: 192 + 47, then 192 + 3.
  Bytes rgb;
  // Red is constant, green changes with every pixel and blue is constant again. The green 0xC5
  // would read as a run count, so it has to be written as a run of one.
  for (int x = 0; x < 50; ++x) rgb.insert(rgb.end(), {0x10, static_cast<std::uint8_t>(x == 0 ? 0xC5 : 0x41 + x), 0x41});
  const Bytes file = assets::pcx_file::encode_direct_rgb(50, 1, rgb).value();
  // The encoder stops a run at 47, although the reader accepts up to 63.
  EXPECT_EQ(Bytes(file.begin() + 128, file.begin() + 132), (Bytes{192 + 47, 0x10, 192 + 3, 0x10}));
  EXPECT_EQ(Bytes(file.begin() + 132, file.begin() + 135), (Bytes{193, 0xC5, 0x42}));
  const PcxFile back = PcxFile::from_transfer_bytes(file).value();
  EXPECT_EQ(back.pixels, rgb);

  const Bytes one = assets::pcx_file::encode_direct_rgb(1, 1, Bytes{1, 2, 200}).value();
  EXPECT_EQ(one.size(), 128u + 1 + 1 + 2);
  EXPECT_EQ(one[1], 5);
  EXPECT_EQ(one[65], 3);
  EXPECT_EQ(one[68], 1);
  // 1 and 2 are stored as they are, while 200 is at least 192 and needs the prefix 193.
  EXPECT_EQ(Bytes(one.begin() + 128, one.end()), (Bytes{1, 2, 193, 200}));

  // Odd widths keep bytes per line at the width.
  Bytes odd_rgb(3 * 5 * 2);
  // Stepping by 37 gives varied bytes on both sides of 192, so plain and escaped values are mixed.
  for (std::size_t i = 0; i < odd_rgb.size(); ++i) odd_rgb[i] = static_cast<std::uint8_t>(i * 37);
  EXPECT_EQ(PcxFile::from_transfer_bytes(assets::pcx_file::encode_direct_rgb(5, 2, odd_rgb).value()).value().pixels,
            odd_rgb);

  // A written file whose scan byte at L - 769 happens to be 12 still reads back.
  Bytes column(3 * 300, 1);
  // The file is 128 + 900 = 1,028 bytes, so L - 769 is offset 259, which is scan byte 131 = 43 * 3
  // + 2. Taking this 12 for a palette marker would leave 131 of the 900 scan bytes.
  column[43 * 3 + 2] = 12;
  const Bytes marked = assets::pcx_file::encode_direct_rgb(1, 300, column).value();
  ASSERT_EQ(marked[marked.size() - 769], 12);
  EXPECT_EQ(PcxFile::from_bytes(marked).value().pixels, column);
  EXPECT_EQ(PcxFile::from_transfer_bytes(marked).value().pixels, column);

  // Two pixels need six bytes.
  EXPECT_EQ(assets::pcx_file::encode_direct_rgb(2, 1, Bytes(5)).error().message(),
            "Parse error in PCX file: RGB buffer does not match the given dimensions");
  EXPECT_EQ(assets::pcx_file::encode_direct_rgb(0, 1, Bytes{}).error().message(),
            "Parse error in PCX file: PCX dimensions must be non-zero");
}

}  // namespace
