/*
 * Checks how a packed cell section turns into map cells. The tests write 11-byte cell records,
 * compress them into LZO blocks, encode the stream as base64 and decode it again, then compare the
 * cells, the lookups or the error text. parse_payload compresses and hands over to parse_stream,
 * which goes straight to the block parser; the two tests that start from INI text cover the
 * section lookup as well. The rest deal with payload endings, block errors, the byte budget and
 * cell numbering.
 */
#include "map/packed_data.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packed_test_writer.h"
#include "util/lzo.h"

namespace {

using map::map_error::MapError;
using map::packed_data::IsoMapPackLookup;
using map::packed_data::MapCell;
using map::packed_data::ParsedIsoMapPack;
using packed_test::append;
using packed_test::Bytes;
using packed_test::cell_record;
using packed_test::raw_block;

// The default budget is that of the small grid and does not follow `large`, so a caller testing
// the large grid passes the matching budget itself.
std::expected<ParsedIsoMapPack, MapError> parse_stream(
    const Bytes& stream, bool large = false, std::size_t budget = map::packed_data::iso_map_pack_budget(false)) {
  const std::string text = util::base64::base64_encode(stream);
  return map::packed_data::parse_iso_map_blocks(util::base64::packed_section_bytes(text), large, budget);
}

// The payload as LZO chunks of `chunk` bytes.
std::expected<ParsedIsoMapPack, MapError> parse_payload(const Bytes& payload, std::size_t chunk = 8192) {
  // Chunks are cut by byte count without regard to records: with a chunk of 5 one 11-byte record
  // becomes blocks of 5, 5 and 1 bytes.
  return parse_stream(util::lzo::compress_chunks(payload, chunk));
}

TEST(PackedData, ReadsCellRecordsFromAMapIni) {
  // The tile number is stored low half first, 0x5678 and then 0x1234, so joining the halves the
  // wrong way round fails the comparison below.
  Bytes payload = cell_record(10, 20, 0x12345678, 1, 2, 3);
  append(payload, cell_record(11, 20, -1, 4, 5, 6));
  // Eleven zero bytes read as a record at 0,0, which ends the list; that is why two lookups are
  // expected and not three.
  append(payload, Bytes(11, 0));
  const auto map_ini =
      packed_test::ini(packed_test::packed_section("IsoMapPack5", util::lzo::compress_chunks(payload, 8192)));
  const auto pack = map::packed_data::read_iso_map_pack(map_ini, false);
  ASSERT_TRUE(pack) << pack.error().message();
  EXPECT_EQ(pack->cells, (std::vector<MapCell>{{0x12345678, 10, 20, 1, 2, 3}, {-1, 11, 20, 4, 5, 6}}));
  ASSERT_EQ(pack->lookups.size(), 2u);
  // A lookup holds the cell that was found and, beside it, x and y as the record gave them.
  EXPECT_EQ(pack->lookups[1], (IsoMapPackLookup{std::pair<std::uint16_t, std::uint16_t>{11, 20}, 11, 20}));
}

TEST(PackedData, MissingOrEmptySectionIsMissingIsoMapPack) {
  // A section that is absent and one whose value is blank must give the same error.
  for (const char* text : {"[Map]\nSize=0,0,10,10\n", "[IsoMapPack5]\n1=  \n"}) {
    const auto pack = map::packed_data::read_iso_map_pack(packed_test::ini(text), false);
    ASSERT_FALSE(pack) << text;
    EXPECT_EQ(pack.error().message(), "No [IsoMapPack5] data in map");
  }
}

TEST(PackedData, PayloadEndings) {
  const Bytes one = cell_record(1, 2, 3);
  auto with = [&](Bytes tail) {
    Bytes out = one;
    append(out, tail);
    return out;
  };
  struct Case {
    const char* name;
    Bytes payload;
    std::size_t records;               // when accepted
    std::optional<std::string> error;  // when refused
  };
  // The first four bytes of a record, x and y, decide how it goes on. Four zeros end the list, and
  // whatever follows is ignored. Two or three zeros left over after a record are accepted as an
  // ending, but the same two zeros with no record before them are an error. With 7 bytes left the
  // coordinates 1,2 can be read, so the error asks for the full 11.
  const std::vector<Case> cases = {
      {"ends after the last record", one, 1, {}},
      {"empty payload", {}, 0, {}},
      {"zero record, then more", with(packed_test::Bytes{0, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 1, 2, 3}), 1, {}},
      {"zero record alone", Bytes(4, 0), 0, {}},
      {"two zero bytes after a record", with({0, 0}), 1, {}},
      {"three zero bytes after a record", with({0, 0, 0}), 1, {}},
      {"two bytes after a record, one not zero", with({0, 1}), 0, "Cell data truncated: need 4 bytes, got 2"},
      {"two zero bytes, no record", Bytes(2, 0), 0, "Cell data truncated: need 4 bytes, got 2"},
      {"cut after 7 bytes of a record", with(Bytes(one.begin(), one.begin() + 7)), 0,
       "Cell data truncated: need 11 bytes, got 7"},
  };
  for (const Case& c : cases) {
    // Both chunk sizes must agree, because the ending rules apply to the joined bytes and not to
    // single blocks.
    for (std::size_t chunk : {8192u, 5u}) {  // one block, or records split across blocks
      const auto pack = parse_payload(c.payload, chunk);
      if (c.error) {
        ASSERT_FALSE(pack) << c.name;
        EXPECT_EQ(pack.error().message(), *c.error) << c.name;
      } else {
        ASSERT_TRUE(pack) << c.name << ": " << pack.error().message();
        EXPECT_EQ(pack->lookups.size(), c.records) << c.name;
      }
    }
  }
}

TEST(PackedData, BlockStreamStopsAndErrors) {
  const Bytes record_stream = util::lzo::compress_chunks(cell_record(1, 2, 3), 8192);
  const Bytes second = util::lzo::compress_chunks(cell_record(4, 5, 6), 8192);

  // A zero header ends the stream: the record after it is not read.
  Bytes zero_header = record_stream;
  append(zero_header, raw_block(0, 0));
  append(zero_header, second);
  auto pack = parse_stream(zero_header);
  ASSERT_TRUE(pack);
  EXPECT_EQ(pack->cells.size(), 1u);

  // A short header or short block data ends the stream quietly.
  for (const Bytes& tail : {Bytes{1, 0}, raw_block(50, 11, Bytes(10, 0))}) {
    // The tails are half of a four-byte header, and a header that declares 50 compressed bytes
    // with 10 behind it. The record decoded before them must survive both.
    Bytes stream = record_stream;
    append(stream, tail);
    pack = parse_stream(stream);
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->cells.size(), 1u);
  }

  // A block declaring more than the remaining budget.
  pack = parse_stream(second, false, 10);
  ASSERT_FALSE(pack);
  EXPECT_EQ(pack.error().message(), "LZO decompress error: LZO: output buffer overflow");
  // A budget of exactly one record, 11 bytes, is enough: the limit is inclusive.
  pack = parse_stream(second, false, 11);
  EXPECT_TRUE(pack);
  Bytes budget_spent = record_stream;
  append(budget_spent, second);
  // The blocks share one budget: the first takes 11 of the 21 bytes and leaves 10, one too few for
  // the second.
  pack = parse_stream(budget_spent, false, 21);
  ASSERT_FALSE(pack);
  EXPECT_TRUE(pack.error().get<MapError::Lzo>()->error.is<util::lzo::LzoError::OutputOverflow>());

  // Data that is no LZO stream.
  pack = parse_stream(raw_block(3, 11, {0xFF, 0xFF, 0xFF}));
  // The header gives the true length of the three bytes, so the refusal comes from their content.
  ASSERT_FALSE(pack);
  EXPECT_TRUE(pack.error().is<MapError::Lzo>());
}

TEST(PackedData, CellNumbering) {
  struct Case {
    std::int16_t x, y;
    bool large;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> cell;
  };
  // The expected cells follow from x + y * width, split again into column and row. On the 512-wide
  // grid 600,3 gives 2136, which is row 4, column 88, and -1,5 gives 2559, which is row 4, column
  // 511. A number below zero or past the last cell has no cell: 1024,1023 on the large grid gives
  // 1,048,576, one past the end.
  const std::vector<Case> cases = {
      {600, 3, false, {{88, 4}}},   {-1, 5, false, {{511, 4}}},       {0, 600, false, std::nullopt},
      {-1, 0, false, std::nullopt}, {511, 511, false, {{511, 511}}},  {600, 3, true, {{600, 3}}},
      {0, 1023, true, {{0, 1023}}}, {1024, 1023, true, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto pack = parse_stream(util::lzo::compress_chunks(cell_record(c.x, c.y, 7), 8192), c.large,
                                   map::packed_data::iso_map_pack_budget(c.large));
    ASSERT_TRUE(pack);
    ASSERT_EQ(pack->lookups.size(), 1u);
    EXPECT_EQ(pack->lookups[0], (IsoMapPackLookup{c.cell, c.x, c.y})) << c.x << "," << c.y;
    // A record without a cell still leaves its lookup but adds nothing to the cells.
    EXPECT_EQ(pack->cells.size(), c.cell ? 1u : 0u);
    if (c.cell) {
      EXPECT_EQ(std::pair(pack->cells[0].x, pack->cells[0].y), *c.cell);
    }
  }
}

TEST(PackedData, BudgetsOfTheSizeClasses) {
  // Both budgets are 11 bytes for each cell of the grid plus 4: 512 * 512 * 11 + 4 here, 1024 *
  // 1024 * 11 + 4 below.
  EXPECT_EQ(map::packed_data::iso_map_pack_budget(false), 2'883'588u);
  EXPECT_EQ(map::packed_data::iso_map_pack_budget(true), 11'534'340u);
}

}  // namespace
