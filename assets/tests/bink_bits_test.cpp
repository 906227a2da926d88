#include "assets/bink_bits.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "bink_test_writer.h"

namespace {

using assets::bink_bits::BitReader;
using assets::bink_bits::HuffmanTree;
using assets::bink_bits::VlcTable;

std::string reason(const assets::AssetError& e) { return e.message(); }

TEST(BinkBitReader, TakesBitsLeastSignificantFirst) {
  const std::vector<std::uint8_t> one{0x01};
  BitReader bits(one);
  std::vector<bool> got;
  for (int i = 0; i < 8; ++i) got.push_back(*bits.read_bit());
  EXPECT_EQ(got, (std::vector<bool>{true, false, false, false, false, false, false, false}));
  EXPECT_EQ(reason(bits.read_bit().error()), "Bink error: bitstream exhausted");

  const std::vector<std::uint8_t> word{0x34, 0x12};
  BitReader whole(word);
  EXPECT_EQ(*whole.read_bits(16), 0x1234u);
  BitReader nibbles(word);
  for (const std::uint32_t expected : {4u, 3u, 2u, 1u}) EXPECT_EQ(*nibbles.read_bits(4), expected);

  // A read straddling bytes, and a zero-bit read that consumes nothing.
  BitReader straddle(word);
  EXPECT_EQ(*straddle.read_bits(0), 0u);
  EXPECT_EQ(*straddle.read_bits(3), 4u);
  EXPECT_EQ(*straddle.read_bits(10), 0x246u);  // bits 3..12 of 0x1234
}

TEST(BinkBitReader, ShortReadFailsWithoutMoving) {
  const std::vector<std::uint8_t> one{0xFF};
  BitReader bits(one);
  ASSERT_TRUE(bits.read_bits(5));
  auto short_read = bits.read_bits(4);
  ASSERT_FALSE(short_read);
  EXPECT_EQ(reason(short_read.error()), "Bink error: bitstream exhausted reading 4 bits");
  EXPECT_EQ(bits.position(), 5);
  EXPECT_EQ(*bits.read_bits(3), 7u);
}

TEST(BinkVlcTable, DecodesTheFormatsCodes) {
  auto tables = assets::bink_bits::build_code_tables();
  ASSERT_TRUE(tables);
  // Every code tiles its space; the longest is 7 bits.
  for (unsigned i = 0; i < 16; ++i) EXPECT_LE((*tables)[i].bits(), 7u) << i;

  // Table 1: 0 gives symbol 0 in one bit; 1,0,0,0 symbol 1; 1,1,0,0,0 symbol 2.
  bink_test::BitWriter w;
  w.bits({0, 1, 0, 0, 0, 1, 1, 0, 0, 0});
  BitReader reader(w.bytes());
  const VlcTable& t1 = (*tables)[1];
  EXPECT_EQ(t1.decode_vlc(reader), 0);
  EXPECT_EQ(reader.position(), 1);
  EXPECT_EQ(t1.decode_vlc(reader), 1);
  EXPECT_EQ(reader.position(), 5);
  EXPECT_EQ(t1.decode_vlc(reader), 2);
  EXPECT_EQ(reader.position(), 10);

  // Table 13's longest code (7 bits, value 127) is symbol 15.
  bink_test::BitWriter long_code;
  long_code.put(127, 7);
  BitReader long_reader(long_code.bytes());
  EXPECT_EQ((*tables)[13].decode_vlc(long_reader), 15);
}

TEST(BinkVlcTable, RefusesCodesThatDoNotTile) {
  std::array<std::uint8_t, 16> lengths{};
  lengths.fill(4);
  std::array<std::uint8_t, 16> values{};
  values.fill(3);
  auto gaps = VlcTable::build(values, lengths);
  ASSERT_FALSE(gaps);
  EXPECT_EQ(reason(gaps.error()), "Bink error: VLC table has gaps \u2014 codes do not tile the code space");

  lengths.fill(0);
  EXPECT_EQ(reason(VlcTable::build(values, lengths).error()), "Bink error: VLC max length 0 out of range");
  lengths[2] = 14;
  EXPECT_EQ(reason(VlcTable::build(values, lengths).error()), "Bink error: VLC max length 14 out of range");
}

TEST(BinkHuffmanTree, ReadsTheThreeDescriptorForms) {
  struct Case {
    const char* name;
    std::vector<int> bits;
    std::array<std::uint8_t, 16> symbols;
    std::int64_t consumed;
  };
  std::vector<int> merge_swap{0, 1, 0, 0, 0, 0, 0};  // vlc 2, merge, depth 0
  for (int i = 0; i < 8; ++i) merge_swap.push_back(1);
  const std::vector<Case> cases{
      {"flat", {0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 4},
      // vlc 1, explicit, count 0, symbol 5
      {"explicit", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0}, {5, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 12},
      // vlc 1, explicit, count 1, symbols 5 and 5: the highest unseen value is left out
      {"repeated",
       {1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0},
       {5, 5, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14},
       16},
      {"merge swaps every pair", merge_swap, {1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14}, 15},
  };
  for (const Case& c : cases) {
    bink_test::BitWriter w;
    for (int b : c.bits) w.bit(b != 0);
    BitReader reader(w.bytes());
    auto tree = HuffmanTree::read(reader);
    ASSERT_TRUE(tree) << c.name;
    EXPECT_EQ(tree->symbols, c.symbols) << c.name;
    EXPECT_EQ(reader.position(), c.consumed) << c.name;
  }
}

TEST(BinkHuffmanTree, MergeShuffleOfDepthOneInterleavesRuns) {
  // Depth 1: pass 0 swaps every pair (eight 1 bits), pass 1 merges pairs of
  // two taking second, first, second, first... where both runs remain.
  bink_test::BitWriter w;
  w.put(3, 4);
  w.bit(false);
  w.put(1, 2);
  for (int i = 0; i < 8; ++i) w.bit(true);
  for (int i = 0; i < 4; ++i) w.bits({1, 0, 1});  // 3 bits each: the last element follows unread
  BitReader reader(w.bytes());
  auto tree = HuffmanTree::read(reader);
  ASSERT_TRUE(tree);
  // Runs (1,0),(3,2) merge to 3,1,2,0.
  const std::array<std::uint8_t, 16> expected{3, 1, 2, 0, 7, 5, 6, 4, 11, 9, 10, 8, 15, 13, 14, 12};
  EXPECT_EQ(tree->symbols, expected);
  EXPECT_EQ(reader.position(), 7 + 8 + 12);
}

TEST(BinkHuffmanTree, ShortDescriptorsFail) {
  const std::vector<std::uint8_t> none{};
  BitReader empty(none);
  EXPECT_EQ(reason(HuffmanTree::read(empty).error()), "Bink error: tree descriptor EOF");
  bink_test::BitWriter w;
  w.put(1, 4);
  w.put(0, 4);  // explicit-list flag 0, then a depth of 2 bits, then merge bits run out
  BitReader cut(w.bytes());
  EXPECT_EQ(reason(HuffmanTree::read(cut).error()), "Bink error: bitstream exhausted");
}

}  // namespace
