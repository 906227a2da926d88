/*
 * Checks how the two overlay sections, identity and data, are decoded into grid bytes and joined
 * into overlay entries. The tests compress byte arrays with LCW, add hand-made blocks where sizes
 * must be wrong, and read the result through parse_overlay_packs or, when the decoding error
 * itself matters, through decode. Log lines are part of the expected result, so the shared capture
 * is emptied before the call under test. The last test builds a data pack from a list of cells
 * instead.
 */
#include "map/packed_overlay.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "map/packed_data.h"
#include "packed_test_writer.h"
#include "test_support/capture_log.h"
#include "util/lcw.h"

namespace {

using map::packed_overlay::OverlayEntry;
using packed_test::append;
using packed_test::Bytes;
using packed_test::raw_block;

// Byte i of a pack belongs to column i % 512 and row i / 512 on this grid, which is how the
// indexes below are written.
constexpr std::size_t kCells = map::packed_data::grid_cells(false);

Bytes lcw(const Bytes& payload) { return util::lcw::compress_chunks(payload, 8192); }

// Goes below parse_overlay_packs, which logs a decoding failure and treats the pack as missing, so
// that the error can be compared here.
std::expected<Bytes, util::lcw::LcwError> decode(const Bytes& stream, bool large = false) {
  const std::string text = util::base64::base64_encode(stream);
  return map::packed_overlay::decode_overlay_blocks(util::base64::packed_section_bytes(text), large);
}

TEST(PackedOverlay, EntriesOfAWholeGridWithAShortDataPack) {
  Bytes identity(kCells, map::packed_overlay::kNoOverlay);
  // Type 0 is a real overlay; a cell counts as empty by kNoOverlay, not by zero.
  identity[3] = 0;
  identity[512 * 2 + 7] = 12;
  identity[kCells - 1] = 40;
  Bytes identity_stream = lcw(identity);
  append(identity_stream, raw_block(3, 100, {1, 2, 3}));  // past the whole grid: never read
  // The data ends right after cell 7,2: 512 * 2 + 8 bytes make 512 * 2 + 7 the last index.
  Bytes data(512 * 2 + 8, 0);
  data[3] = 5;
  data[512 * 2 + 7] = 9;
  const auto map_ini = packed_test::ini(packed_test::packed_section("OverlayPack", identity_stream) +
                                        packed_test::packed_section("OverlayDataPack", lcw(data)));

  test_log::capture().take();
  const auto packs = map::packed_overlay::parse_overlay_packs(map_ini, false);
  EXPECT_EQ(packs.identity.bytes.size(), kCells);
  // Entries come in grid order as x, y, type and data. The one at 511,511 lies beyond the short
  // data pack and gets 0.
  EXPECT_EQ(packs.entries, (std::vector<OverlayEntry>{{3, 0, 0, 5}, {7, 2, 12, 9}, {511, 511, 40, 0}}));
  EXPECT_TRUE(packs.data.is_present());
  EXPECT_EQ(packs.data.read_byte(7, 2), 9);
  EXPECT_EQ(packs.data.read_byte(8, 2), std::nullopt);  // past the pack's end
  // read_byte tells a missing byte from a zero one, while byte_at gives 0 for both.
  EXPECT_EQ(packs.data.byte_at(8, 2), 0);
  EXPECT_EQ(packs.identity.read_byte(511, 511), 40);
  EXPECT_EQ(packs.identity.read_byte(512, 0), std::nullopt);  // off the grid
  EXPECT_EQ(test_log::capture().take_messages(),
            (std::vector<std::string>{"Parsed 3 overlay entries from OverlayPack"}));
}

TEST(PackedOverlay, MissingAndShortPacks) {
  // Fewer bytes than the grid: entries for the decoded cells only.
  Bytes identity(600, map::packed_overlay::kNoOverlay);
  // The large grid is asked for below, so index 599 is column 599 of row 0; at a width of 512 it
  // would be 87,1.
  identity[599] = 1;
  const auto packs = map::packed_overlay::parse_overlay_packs(
      packed_test::ini(packed_test::packed_section("OverlayPack", lcw(identity))), true);
  EXPECT_EQ(packs.entries, (std::vector<OverlayEntry>{{599, 0, 1, 0}}));
  EXPECT_TRUE(packs.identity.large);
  EXPECT_FALSE(packs.data.is_present());
  // A missing pack does not take over the grid size asked for: `large` stays false here.
  EXPECT_FALSE(packs.data.large);
  EXPECT_FALSE(packs.data.has_positive_length());

  const auto none = map::packed_overlay::parse_overlay_packs(packed_test::ini("[OverlayPack]\n1= \n"), false);
  EXPECT_TRUE(none.identity.bytes.empty());
  EXPECT_TRUE(none.entries.empty());
}

TEST(PackedOverlay, BlockAllowanceAndZeroHeaders) {
  // Zero headers are skipped.
  Bytes stream = raw_block(0, 0);
  append(stream, lcw(Bytes(10, 4)));
  append(stream, raw_block(0, 0));
  append(stream, lcw(Bytes(5, 6)));
  auto bytes = decode(stream);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 15u);

  // With 100 cells left a block may still declare 8,000 bytes; only 100 are
  // kept and the grid is whole.
  stream = lcw(Bytes(kCells - 100, 1));
  append(stream, lcw(Bytes(8000, 2)));
  bytes = decode(stream);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), kCells);
  // The last byte is a 2, so the end of the grid was filled from the second stream.
  EXPECT_EQ(bytes->back(), 2);

  // Past the allowance the pack fails and counts as missing.
  stream = lcw(Bytes(kCells - 100, 1));
  // The allowance is 8,192 bytes even with 100 cells left, so 8,193 is the smallest size that is
  // refused.
  append(stream, raw_block(1, 8193, {0x80}));
  bytes = decode(stream);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().message(), "LCW output overflow: need 8193 bytes, buffer is 8192");

  test_log::capture().take();
  const auto packs = map::packed_overlay::parse_overlay_packs(
      packed_test::ini(packed_test::packed_section("OverlayDataPack", stream)), false);
  // The failure reaches the caller just as an absent pack, and the log alone gives the cause.
  EXPECT_FALSE(packs.data.is_present());
  const auto lines = test_log::capture().take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, util::log::Level::Warn);
  EXPECT_EQ(lines[0].target, "map::overlay");
  EXPECT_EQ(lines[0].message,
            "OverlayDataPack LCW decompress failed: LCW output overflow: need 8193 bytes, buffer is 8192");
}

TEST(PackedOverlay, DataPackFromCells) {
  using Pack = map::packed_overlay::OverlayDataPack;
  // Column 600 does not fit a 512-wide grid, so the pack becomes a large one. Column 1024 lies
  // outside that too and is dropped.
  const Pack wide = Pack::from_cells({{600, 3, 7}, {0, 0, 1}, {0, 0, 2}, {1024, 0, 9}});
  EXPECT_TRUE(wide.is_present() && wide.large);
  ASSERT_EQ(wide.bytes.size(), 1'048'576u);
  // 3 * 1024 + 600 = 3,672.
  EXPECT_EQ(wide.bytes[3'672], 7);
  EXPECT_EQ(wide.byte_at(0, 0), 2);  // the later cell wins
  // Two bytes differ from zero, those at 600,3 and 0,0, so the cell off the grid was not written
  // anywhere.
  EXPECT_EQ(std::count(wide.bytes.begin(), wide.bytes.end(), 0), 1'048'576 - 2);

  const Pack narrow = Pack::from_cells({{511, 511, 5}});
  EXPECT_FALSE(narrow.large);
  EXPECT_EQ(narrow.bytes.size(), kCells);
  EXPECT_EQ(narrow.byte_at(511, 511), 5);
  EXPECT_EQ(narrow.read_byte(512, 0), std::nullopt);
  // An empty list still makes a pack of positive length, unlike a default pack, which has none.
  EXPECT_TRUE(Pack::from_cells({}).has_positive_length());
  EXPECT_FALSE(map::packed_overlay::OverlayIdentityPack{}.has_positive_length());
}

}  // namespace
