/*
 * Tests the bitmap font reader on fonts composed by the `fnt_test` writer. Each test describes a
 * layout of glyph records and a map from code points to glyph numbers, parses the bytes, and then
 * asks for glyphs, widths or the drawable set. Glyph numbers in the map start at 1, so number 1 is
 * the first record.
 */
#include "assets/fnt_file.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "fnt_test_writer.h"
#include "test_support/capture_log.h"
#include "util/sha256.h"

namespace {

using assets::fnt_file::FntFile;
using Bytes = std::vector<std::uint8_t>;

using namespace fnt_test;

TEST(FntFile, HeaderChecks) {
  // One byte below the minimum, and all zero: the size is checked before the magic.
  EXPECT_EQ(FntFile::from_bytes(Bytes(131099)).error().message(),
            "Parse error in FNT file: file too small: 131099 < 131100");
  Bytes wrong = write_fnt({});
  wrong[0] = 'F';
  wrong[3] = 't';
  EXPECT_EQ(FntFile::from_bytes(wrong).error().message(),
            "Parse error in FNT file: bad magic: 0x746E6F46, expected 0x546E6F66");
  EXPECT_EQ(FntFile::from_bytes(write_fnt({.bytes_per_row = 0})).error().message(),
            "Parse error in FNT file: zero-valued header field");
  EXPECT_EQ(FntFile::from_bytes(write_fnt({.bytes_per_row = 33})).error().message(),
            "Parse error in FNT file: glyph bitmap of 2 rows of 33 bytes is past 255 rows of 32");
  // A record holds one width byte and then the rows, so 1 + 3 × 2 = 7 bytes are needed.
  EXPECT_EQ(FntFile::from_bytes(write_fnt({.bytes_per_row = 2, .bitmap_rows = 3, .stride = 6})).error().message(),
            "Parse error in FNT file: glyph_stride 6 holds less than its 3 rows of 2 bytes (7)");
  // With one row byte and two rows a record has 3 bytes, so two records end at 131100 + 6 =
  // 131106; dropping one byte gives the size in the message.
  FontLayout short_records{.records = {{1}, {1}}};
  Bytes cut = write_fnt(short_records);
  cut.pop_back();
  EXPECT_EQ(FntFile::from_bytes(cut).error().message(),
            "Parse error in FNT file: file too small for 2 glyphs of 3 bytes: 131105");

  auto& log = test_log::capture();
  log.take_messages();
  const FntFile empty = FntFile::from_bytes(write_fnt({})).value();
  EXPECT_EQ(empty.glyph_count(), 0u);
  EXPECT_TRUE(FntFile::from_bytes(write_fnt({.stride = 3})));
  // A stride larger than needed is accepted and only noted in the log.
  EXPECT_TRUE(FntFile::from_bytes(write_fnt({.stride = 4})));
  const auto messages = log.take_messages();
  EXPECT_NE(
      std::find(messages.begin(), messages.end(), "FNT glyph_stride 4 != expected 3 (1 + 1 × 2), using file value"),
      messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "Parsed GAME.FNT: 0 glyphs, cell_height=10, bitmap_rows=2, bytes_per_row=1"),
            messages.end());
}

TEST(FntFile, GlyphBitmapsReadMostSignificantBitFirst) {
  // Width 9 with two bytes per row: the ninth pixel is bit 7 of the second byte.
  const Bytes bytes = write_fnt({.bytes_per_row = 2,
                                 .bitmap_rows = 2,
                                 .records = {{9, 0x81, 0x80, 0x00, 0x00}},
                                 .map = {{'A', 1}, {'B', 1}, {'C', 2}}});
  const FntFile font = FntFile::from_bytes(bytes).value();
  const auto* a = font.glyph('A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width, 9u);
  EXPECT_EQ(a->rgba.size(), 9u * 2u * 4u);
  // The pixels are packed by glyph width, 9 to a row, and not by the 16 bits that a row takes in
  // the file. 0x81 sets pixels 0 and 7, and 0x80 in the second byte sets pixel 8.
  auto ink = [&](std::size_t x, std::size_t y) { return a->rgba[(y * 9 + x) * 4]; };
  EXPECT_EQ(ink(0, 0), 255);
  EXPECT_EQ(ink(1, 0), 0);
  EXPECT_EQ(ink(7, 0), 255);
  EXPECT_EQ(ink(8, 0), 255);
  EXPECT_EQ(ink(8, 1), 0);
  EXPECT_NE(font.glyph('B'), nullptr);
  EXPECT_EQ(font.glyph('C'), nullptr);  // glyph 2 lies past the records
  EXPECT_EQ(font.source_identity()->length, bytes.size());
  EXPECT_EQ(font.source_identity()->sha256_hex, util::sha256::sha256_hex(bytes));
}

TEST(FntFile, PlaceholdersAndTextWidth) {
  FontLayout layout{.records = {{6}, {7}, {3}, {1}, {5}}};
  layout.map = {{'A', 1}, {'B', 2}, {0x20AC, 3}};
  // A glyph shared by 64 code points counts as a placeholder. Glyph 5 just reaches that number,
  // and glyph 4 stays one below it.
  for (std::uint32_t cp = 0x4E00; cp < 0x4E00 + 64; ++cp) layout.map.emplace_back(cp, 5);
  for (std::uint32_t cp = 0x5E00; cp < 0x5E00 + 63; ++cp) layout.map.emplace_back(cp, 4);
  const FntFile font = FntFile::from_bytes(write_fnt(layout)).value();
  EXPECT_EQ(font.placeholder_glyphs(), std::vector<std::uint32_t>{5});
  EXPECT_FALSE(font.draws(0x4E00));
  EXPECT_NE(font.glyph(0x4E00), nullptr);
  EXPECT_TRUE(font.draws(0x5E00));  // 63 uses are not enough
  // Widths 6 and 7 plus one pixel between the glyphs; nothing is added after the last.
  EXPECT_EQ(font.text_width("AB"), 14u);
  EXPECT_EQ(font.text_width("A"), 6u);
  // The literal is split because `B` is a hex digit and would otherwise join the escape before it.
  // The skipped character adds neither width nor a gap.
  EXPECT_EQ(font.text_width("A\xF0\x9F\x98\x80"
                            "B"),
            14u);                                    // U+1F600 is skipped
  EXPECT_EQ(font.text_width("A\xE2\x82\xAC"), 10u);  // U+20AC
  EXPECT_EQ(font.text_width("\xE4\xB8\x80"), 5u);    // a placeholder still measures
  EXPECT_EQ(font.text_width("zz"), 0u);
  EXPECT_EQ(font.text_width(""), 0u);
  const auto drawn = font.drawn_codepoints();
  // The three single characters and the 63 that share glyph 4; the placeholder's code points are
  // left out.
  EXPECT_EQ(drawn.size(), 3u + 63u);
  EXPECT_EQ(drawn.front().first, 'A');
}

TEST(FntFile, IllFormedTextMeasuresOneReplacementPerBadSequence) {
  FontLayout layout{.records = {{6}, {7}, {4}}};
  layout.map = {{'A', 1}, {'B', 2}, {0xFFFD, 3}};
  const FntFile font = FntFile::from_bytes(write_fnt(layout)).value();
  // Three glyphs are measured, with widths 6, 4 and 7, and two gaps between them: 19.
  EXPECT_EQ(font.text_width("A\xE2\x82"
                            "B"),
            6u + 4u + 7u + 2u);  // a cut sequence is one U+FFFD
  EXPECT_EQ(font.text_width("\xF0\x9F\x98"), 4u);
  EXPECT_EQ(font.text_width("\xC0\xAF"), 4u + 4u + 1u);  // neither byte begins a sequence
  // These bytes are well formed and encode U+FFFD itself, so they measure like any other
  // character.
  EXPECT_EQ(font.text_width("\xEF\xBF\xBD"), 4u);
}

TEST(FntFile, BlankFontHasNothing) {
  const FntFile font = FntFile::blank(12, 14);
  EXPECT_EQ(font.glyph_count(), 0u);
  EXPECT_FALSE(font.source_identity());
  EXPECT_EQ(font.bytes_per_row(), 3u);
  // One width byte and 14 rows of 3 bytes: 1 + 42 = 43.
  EXPECT_EQ(font.glyph_stride(), 43u);
  EXPECT_EQ(font.cell_height(), 12u);
  EXPECT_EQ(font.text_width("abc"), 0u);
}

}  // namespace
