/*
 * Pins the saved form of a smudge grid: the text that describes its layout, its exact bytes and
 * the refusals of inconsistent data. Grids built by grid_of are serialized, compared with
 * hand-counted bytes, read back, or patched at a known offset and read again. The counted sizes
 * and offsets all follow from the field order in the layout test, so a changed field moves the
 * numbers in the other tests too.
 */
#include "sim/terrain/smudge_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using sim::smudge_grid::SmudgeCell;
using sim::smudge_grid::SmudgeGrid;
using sim::smudge_grid::SmudgeObject;
using Bytes = std::vector<std::uint8_t>;

SmudgeGrid grid_of(std::uint16_t width, std::uint16_t height, std::vector<std::uint64_t> ids) {
  SmudgeGrid grid;
  grid.width = width;
  grid.height = height;
  // Widening width first makes the product a std::size_t; two 16-bit factors would otherwise
  // multiply as int, which 65535 by 65535 overflows.
  grid.cells = util::synced::ChunkedVec<SmudgeCell>::filled(SmudgeCell{}, std::size_t{width} * height);
  for (const std::uint64_t id : ids) {
    // The map key and stable_id are the same id, because the reader refuses an object kept under
    // another key.
    grid.objects.write()[id] = SmudgeObject{id, static_cast<std::int32_t>(id) + 100, 5, {256, 512, 8}, true, false};
  }
  return grid;
}

TEST(SmudgeGridRecords, LayoutAndBytes) {
  const auto layout = sc::layout::describe<std::optional<SmudgeGrid>>();
  ASSERT_TRUE(layout);
  for (const char* line :
       {"SmudgeGrid struct{width:u16,height:u16,cells:seq<SmudgeCell>,objects:map<u64,SmudgeObject>}\n",
        "SmudgeCell struct{type_id:option<u16>,frame_offset:u8}\n",
        "SmudgeObject struct{stable_id:u64,native_unique_id:i32,type_id:u16,location:SimCoord,"
        "object_alive:bool,in_limbo:bool}\n",
        "SimCoord struct{x:i32,y:i32,z:i32}\n"}) {
    EXPECT_NE(layout->find(line), std::string::npos) << line << *layout;
  }
  EXPECT_EQ(layout->substr(0, layout->find('\n')), "option<SmudgeGrid>");
  // 24 bytes are 2 + 2 for the sides, 8 for the cell count, 2 cells of 2 bytes (absent tag and
  // frame offset) and 8 for the object count.
  EXPECT_EQ(sc::serialize(grid_of(2, 1, {}))->size(), 24u);
  // A side of zero is accepted when the cell list is empty too, since 0 by 7 asks for 0 cells.
  EXPECT_EQ(*sc::serialize(grid_of(0, 7, {})), (Bytes{0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(*sc::serialize(SmudgeCell{5, 3}), (Bytes{1, 5, 0, 3}));
  // 8 + 4 + 2 for the ids and type, 12 for three coordinates and 1 + 1 for the flags make 28.
  EXPECT_EQ(sc::serialize(SmudgeObject{})->size(), 28u);
  EXPECT_EQ(*sc::serialize(std::optional<SmudgeGrid>()), Bytes{0});
}

// Keys are ordered by their little-endian bytes, not by value: 256 is 00 01 and so comes before 1
// (01 00) and 2 (02 00).
TEST(SmudgeGridRecords, ObjectsRoundTripInKeyByteOrderAsChanged) {
  SmudgeGrid grid = grid_of(300, 1, {1, 2, 256});
  // The last cell lies in the second chunk, so the round trip also covers a chunk boundary. Its
  // type makes it 4 bytes long, the extra 2 in the offset below.
  grid.cells.write(299) = SmudgeCell{9, 4};
  // A copy that synchronised before the load.
  util::synced::Synced<sim::smudge_grid::SmudgeObjects> copy;
  grid.objects.sync_into(copy);
  const auto bytes = sc::serialize(grid);
  ASSERT_TRUE(bytes);
  // After width, height and 300 cells of 2 bytes but one of 4: the count
  // and the first key, 256.
  const std::size_t objects_at = 4 + 8 + 2 * 300 + 2;
  EXPECT_EQ((Bytes{(*bytes)[objects_at], (*bytes)[objects_at + 8], (*bytes)[objects_at + 9]}), (Bytes{3, 0, 1}));
  auto read = sc::deserialize<SmudgeGrid>(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value.cells, grid.cells);
  EXPECT_EQ(read->value.cells.chunk_count(), 2u);
  EXPECT_EQ(read->value.objects.get(), grid.objects.get());
  // Loaded objects have to count as changed; otherwise a copy that synchronised earlier would skip
  // them.
  EXPECT_TRUE(read->value.objects.changed());
  EXPECT_EQ(*sc::serialize(read->value), *bytes);
  // The copy takes the loaded objects though they equal what it holds.
  const std::uint64_t before = copy.version();
  read->value.objects.sync_into(copy);
  EXPECT_NE(copy.version(), before);
}

TEST(SmudgeGridRecords, CraftedGridsAreRefused) {
  const Bytes good = *sc::serialize(grid_of(2, 1, {7}));
  struct Case {
    std::size_t at;
    Bytes patch;
    std::string error;
  };
  // Offsets: width 0, height 2, the first cell's tag 12, the object's key 24
  // and its in_limbo byte 59.
  const Case cases[] = {
      {0, {3, 0}, "a smudge grid of 3 by 1 cells holds 2 cells"},
      {2, {0, 0}, "a smudge grid of 2 by 0 cells holds 2 cells"},
      {24, {8}, "smudge 7 is kept under the id 8"},
      {59, {2}, "invalid bool byte 2"},
      {12, {2}, "invalid Option tag 2"},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    // The patch overwrites bytes in place, so the length stays right and the refusal comes from
    // the value itself.
    std::ranges::copy(c.patch, bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
    auto read = sc::deserialize<SmudgeGrid>(bytes);
    ASSERT_FALSE(read) << c.error;
    EXPECT_NE(read.error().message().find(c.error), std::string::npos) << read.error().message();
  }
  EXPECT_EQ(sc::deserialize<std::optional<SmudgeGrid>>(Bytes{2}).error().message(), "invalid Option tag 2");
  // Cuts of 1 up to size - 1 bytes try every non-empty proper prefix, and none may read as a
  // shorter valid grid.
  for (std::size_t cut = 1; cut < good.size(); ++cut) {
    EXPECT_FALSE(sc::deserialize<SmudgeGrid>(std::span(good).first(good.size() - cut)));
  }
  SmudgeGrid short_grid = grid_of(2, 2, {});
  // The writer applies the same cell count rule as the reader: 2 by 2 needs 4 cells and gets 3.
  short_grid.cells = util::synced::ChunkedVec<SmudgeCell>(std::vector<SmudgeCell>(3));
  EXPECT_EQ(sc::serialize(short_grid).error().message(), "a smudge grid of 2 by 2 cells holds 3 cells");
}

}  // namespace
