#include "assets/bink_bundles.h"

#include <gtest/gtest.h>

#include "bink_test_writer.h"

namespace {

using assets::bink_bits::BitReader;
using assets::bink_bundles::BundleKind;
using assets::bink_bundles::ValueStreams;

// Flat trees for every stream; the high-nibble tree 7 may be replaced.
void write_trees(bink_test::BitWriter& w, const bink_test::BitWriter* high_tree_7 = nullptr) {
  w.put(0, 8);  // block types, sub-block types
  for (int i = 0; i < 16; ++i) {
    if (i == 7 && high_tree_7 != nullptr) {
      w.append(*high_tree_7);
    } else {
      w.put(0, 4);
    }
  }
  w.put(0, 4 * 5);  // colours, patterns, X and Y offsets, runs
}

struct Fixture {
  ValueStreams streams;
  explicit Fixture(std::size_t blocks) : streams(blocks) {
    auto tables = assets::bink_bits::build_code_tables();
    if (!tables) std::abort();
    streams.set_tables(std::move(*tables));
  }
};

// Counts of the streams after `kind`, all 0 (finished), for a plane of
// width 16 with 2 block columns, where every count is 10 bits wide.
void finish_after(bink_test::BitWriter& w, BundleKind kind) {
  for (std::size_t k = static_cast<std::size_t>(kind) + 1; k < 9; ++k) w.put(0, 10);
}

TEST(BinkValueStreams, CountWidthsFollowThePlaneSize) {
  struct Case {
    unsigned width, columns;
    std::array<unsigned, 9> widths;
  };
  // 640 wide: 80 columns; 4 wide is taken as 8 wide.
  for (const Case c :
       {Case{640, 80, {10, 10, 13, 11, 10, 10, 10, 10, 13}}, Case{4, 1, {10, 9, 10, 10, 10, 10, 10, 10, 10}}}) {
    Fixture f(c.columns);
    bink_test::BitWriter w;
    write_trees(w);
    BitReader reader(w.bytes());
    ASSERT_TRUE(f.streams.start_plane(reader, c.width, c.columns));
    for (std::size_t k = 0; k < 9; ++k) {
      EXPECT_EQ(f.streams.bundle(static_cast<BundleKind>(k)).count_width, c.widths[k]) << c.width << " " << k;
    }
  }
}

TEST(BinkValueStreams, BlockTypeRunsAndVersionCounts) {
  {
    // Symbols 3, 13: a 3 and eight more; a new row then reads 12 first: four 0s.
    Fixture f(4);
    bink_test::BitWriter w;
    write_trees(w);
    w.put(9, 10);
    w.bit(false);
    w.put(3, 4);
    w.put(13, 4);
    finish_after(w, BundleKind::BlockTypes);
    BitReader reader(w.bytes());
    ASSERT_TRUE(f.streams.start_plane(reader, 16, 2));
    ASSERT_TRUE(f.streams.start_row(reader, false));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(f.streams.next_byte(BundleKind::BlockTypes), 3) << i;
    EXPECT_EQ(reader.position(), w.size());
  }
  {
    Fixture f(4);
    bink_test::BitWriter w;
    write_trees(w);
    w.put(4, 10);
    w.bit(false);
    w.put(12, 4);
    finish_after(w, BundleKind::BlockTypes);
    BitReader reader(w.bytes());
    ASSERT_TRUE(f.streams.start_plane(reader, 16, 2));
    ASSERT_TRUE(f.streams.start_row(reader, false));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.streams.next_byte(BundleKind::BlockTypes), 0);
  }
  {
    // A run longer than the values left in the refill.
    Fixture f(4);
    bink_test::BitWriter w;
    write_trees(w);
    w.put(3, 10);
    w.bit(false);
    w.put(12, 4);
    BitReader reader(w.bytes());
    ASSERT_TRUE(f.streams.start_plane(reader, 16, 2));
    EXPECT_EQ(f.streams.start_row(reader, false).error().message(), "Bink error: block-type RLE out of bounds");
  }
  for (const bool version_k : {false, true}) {
    // 187: 187 values in "BIKi"; the end of the stream in "BIKk". 186 in
    // "BIKk" is one value.
    Fixture f(4);
    bink_test::BitWriter w;
    write_trees(w);
    w.put(187, 10);
    if (!version_k) {
      w.bit(true);
      w.put(5, 4);
    }
    finish_after(w, BundleKind::BlockTypes);
    BitReader reader(w.bytes());
    ASSERT_TRUE(f.streams.start_plane(reader, 16, 2));
    ASSERT_TRUE(f.streams.start_row(reader, version_k));
    const auto& b = f.streams.bundle(BundleKind::BlockTypes);
    EXPECT_EQ(b.finished, version_k);
    EXPECT_EQ(b.write - b.start, version_k ? 0u : 187u);
  }
  {
    Fixture f(4);
    bink_test::BitWriter w;
    write_trees(w);
    w.put(186, 10);
    w.bit(false);
    w.put(8, 4);
    finish_after(w, BundleKind::BlockTypes);
    BitReader reader(w.bytes());
    ASSERT_TRUE(f.streams.start_plane(reader, 16, 2));
    ASSERT_TRUE(f.streams.start_row(reader, true));
    const auto& b = f.streams.bundle(BundleKind::BlockTypes);
    EXPECT_EQ(b.write - b.start, 1u);
    EXPECT_EQ(f.streams.next_byte(BundleKind::BlockTypes), 8);
  }
}

TEST(BinkValueStreams, ColorsUseTheLastHighNibblesTree) {
  // High-nibble tree 7: code 1 with the explicit list {9}: a single 0 bit
  // decodes to 9.
  bink_test::BitWriter tree7;
  tree7.put(1, 4);
  tree7.bit(true);
  tree7.put(0, 3);
  tree7.put(9, 4);
  {
    Fixture f(4);
    bink_test::BitWriter w;
    write_trees(w, &tree7);
    w.put(0, 10);
    w.put(0, 10);
    w.put(2, 10);
    w.bit(false);
    w.put(7, 4);  // high nibble with tree 0
    w.put(1, 4);
    w.bit(false);  // high nibble with tree 7
    w.put(2, 4);
    finish_after(w, BundleKind::Colors);
    BitReader reader(w.bytes());
    ASSERT_TRUE(f.streams.start_plane(reader, 16, 2));
    ASSERT_TRUE(f.streams.start_row(reader, false));
    EXPECT_EQ(f.streams.next_byte(BundleKind::Colors), 0x71);
    EXPECT_EQ(f.streams.next_byte(BundleKind::Colors), 0x92);
    EXPECT_EQ(reader.position(), w.size());
  }
  {
    // A run of five: one high and one low nibble, five equal bytes.
    Fixture f(4);
    bink_test::BitWriter w;
    write_trees(w);
    w.put(0, 10);
    w.put(0, 10);
    w.put(5, 10);
    w.bit(true);
    w.put(0xC, 4);
    w.put(0x3, 4);
    finish_after(w, BundleKind::Colors);
    BitReader reader(w.bytes());
    ASSERT_TRUE(f.streams.start_plane(reader, 16, 2));
    ASSERT_TRUE(f.streams.start_row(reader, false));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f.streams.next_byte(BundleKind::Colors), 0xC3);
    // Past the refilled values the stream yields what its storage holds.
    EXPECT_EQ(f.streams.next_byte(BundleKind::Colors), 0);
  }
}

TEST(BinkValueStreams, MotionAndDcValues) {
  Fixture f(4);
  bink_test::BitWriter w;
  write_trees(w);
  w.put(0, 10);  // block types
  w.put(0, 10);
  w.put(0, 10);
  w.put(0, 10);
  w.put(3, 10);  // X offsets: a run of magnitude 0, no sign bit
  w.bit(true);
  w.put(0, 4);
  w.put(2, 10);  // Y offsets: -5, 0
  w.bit(false);
  w.put(5, 4);
  w.bit(true);
  w.put(0, 4);
  w.put(1, 10);  // intra DC: one value, 11 bits, unsigned
  w.put(2000, 11);
  w.put(10, 10);  // inter DC: -300, then a group of 8 of width 0, then one of +9
  w.put(300, 10);
  w.bit(true);
  w.put(0, 4);
  w.put(4, 4);
  w.put(9, 4);
  w.bit(false);
  w.put(0, 10);  // runs
  BitReader reader(w.bytes());
  ASSERT_TRUE(f.streams.start_plane(reader, 16, 2));
  ASSERT_TRUE(f.streams.start_row(reader, false));
  EXPECT_EQ(reader.position(), w.size());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.streams.next_offset(BundleKind::XOffsets), 0);
  EXPECT_EQ(f.streams.next_offset(BundleKind::YOffsets), -5);
  EXPECT_EQ(f.streams.next_offset(BundleKind::YOffsets), 0);
  EXPECT_EQ(f.streams.next_dc(BundleKind::IntraDc), 2000);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(f.streams.next_dc(BundleKind::InterDc), -300) << i;

  // The next row refills only the streams whose values are all taken: X, Y
  // and intra DC read a count (0 here), the finished ones and inter DC,
  // which holds one more value, read nothing.
  bink_test::BitWriter again;
  again.put(0, 30);
  BitReader next(again.bytes());
  ASSERT_TRUE(f.streams.start_row(next, false));
  EXPECT_EQ(next.position(), 30);
  EXPECT_EQ(f.streams.next_dc(BundleKind::InterDc), -291);
}

TEST(BinkValueStreams, RefusesRefillsPastTheStorage) {
  struct Case {
    BundleKind kind;
    std::uint32_t count;
    const char* message;
  };
  // One block: 64 bytes per stream; count widths of a 16-wide plane.
  const unsigned widths[9] = {10, 10, 10, 10, 10, 10, 10, 10, 10};
  const Case cases[] = {
      {BundleKind::BlockTypes, 65, "Too many block type values"},
      {BundleKind::Colors, 65, "Too many color values"},
      {BundleKind::Patterns, 65, "Too many pattern values"},
      {BundleKind::XOffsets, 65, "Too many motion values"},
      {BundleKind::IntraDc, 33, "DC run out of bounds"},
      {BundleKind::Runs, 65, "Run value went out of bounds"},
  };
  for (const Case& c : cases) {
    Fixture f(1);
    bink_test::BitWriter w;
    write_trees(w);
    const auto k = static_cast<std::size_t>(c.kind);
    for (std::size_t i = 0; i < k; ++i) w.put(0, widths[i]);
    w.put(c.count, widths[k]);
    w.put(0, 64);  // enough bits for the first DC value and group width
    BitReader reader(w.bytes());
    ASSERT_TRUE(f.streams.start_plane(reader, 16, 2));
    EXPECT_EQ(f.streams.start_row(reader, false).error().message(), std::string("Bink error: ") + c.message);
  }
  {
    Fixture f(1);
    bink_test::BitWriter w;
    write_trees(w);
    for (std::size_t i = 0; i < 6; ++i) w.put(0, widths[i]);
    w.put(9, 10);
    w.put(2047, 11);
    w.put(15, 4);  // group width 15: +32767
    w.put(32767, 15);
    w.bit(false);
    BitReader reader(w.bytes());
    ASSERT_TRUE(f.streams.start_plane(reader, 16, 2));
    EXPECT_EQ(f.streams.start_row(reader, false).error().message(), "Bink error: DC value out of range: 34814");
  }
}

}  // namespace
