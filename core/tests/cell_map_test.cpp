/*
 * Exercises CellMap, which keeps values for (x, y) cells below 1024 in a growing dense square and
 * the other keys apart from it. Tests insert and remove entries, then compare the for_each walk,
 * the side of the square and the dense count with expected values. Where two maps are paired
 * through sync_into, needs_resync and edits made directly in the copy show whether a sync was full
 * or partial. Save round trips check that the contents survive while the square is sized anew from
 * the loaded keys.
 */
#include "sim/occupancy/cell_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "util/save_codec/entry_points.h"

namespace {

using sim::occupancy::CellKey;
using sim::occupancy::CellMap;

// Flattens a map in for_each order, so comparing two results checks the walk order as well as the
// contents.
std::vector<std::pair<CellKey, std::uint32_t>> entries(const CellMap<std::uint32_t>& map) {
  std::vector<std::pair<CellKey, std::uint32_t>> out;
  map.for_each([&out](CellKey key, std::uint32_t value) { out.emplace_back(key, value); });
  return out;
}

TEST(CellMapTest, TheDenseSquareGrowsInPowersOfTwoAndKeepsItsEntries) {
  struct Step {
    std::uint16_t x;
    std::uint16_t y;
    std::uint32_t side;
  };
  CellMap<std::uint32_t> map;
  EXPECT_EQ(map.side(), 64u);
  EXPECT_TRUE(map.needs_resync());
  // The side is the smallest power of two, at least 64, above both coordinates seen so far: 63
  // fits in 64, 64 needs 128, and (600, 3) goes from 256 straight to 1024.
  const std::vector<Step> steps = {{0, 0, 64},    {63, 63, 64},   {64, 0, 128},      {100, 5, 128},
                                   {0, 200, 256}, {600, 3, 1024}, {1023, 1023, 1024}};
  std::uint32_t value = 1;
  for (const Step& step : steps) {
    map.insert(step.x, step.y, value++);
    EXPECT_EQ(map.side(), step.side) << step.x << "," << step.y;
    EXPECT_EQ(std::uint32_t{1} << map.shift(), map.side());
  }
  EXPECT_EQ(map.dense_len(), steps.size());
  // Reading back only after the last growth shows that values written at side 64 were carried to
  // their places at side 1024.
  value = 1;
  for (const Step& step : steps) {
    ASSERT_NE(map.get(step.x, step.y), nullptr);
    EXPECT_EQ(*map.get(step.x, step.y), value++);
  }
  EXPECT_EQ(map.get(1, 1), nullptr);
}

TEST(CellMapTest, OverflowKeysAreKeptApartAndWalkedInKeyOrder) {
  CellMap<std::uint32_t> map;
  map.insert(5, 2000, 1);
  map.insert(3, 7, 2);
  map.insert(1024, 0, 3);
  map.insert(3, 6, 4);
  map.insert(0, 1024, 5);
  EXPECT_EQ(map.dense_len(), 2u);
  EXPECT_EQ(map.size(), 5u);
  EXPECT_EQ(map.side(), 64u);
  // Both storages are merged by x and then y: (0, 1024) is an overflow key, yet it comes before
  // the dense (3, 6).
  const std::vector<std::pair<CellKey, std::uint32_t>> expected = {
      {{0, 1024}, 5}, {{3, 6}, 4}, {{3, 7}, 2}, {{5, 2000}, 1}, {{1024, 0}, 3}};
  EXPECT_EQ(entries(map), expected);

  auto bytes = util::save_codec::serialize(map);
  ASSERT_TRUE(bytes.has_value());
  auto loaded = util::save_codec::deserialize<CellMap<std::uint32_t>>(*bytes);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(entries(loaded->value), expected);
  EXPECT_TRUE(loaded->rest.empty());
}

TEST(CellMapTest, InsertReplacesAndRemoveHandsBack) {
  CellMap<std::uint32_t> map;
  // (7, 9) is a dense key and (2000, 3) an overflow key, so both storages must answer alike.
  for (const auto& [x, y] : {std::pair<std::uint16_t, std::uint16_t>{7, 9}, {2000, 3}}) {
    EXPECT_EQ(map.insert(x, y, 1), std::nullopt);
    EXPECT_EQ(map.insert(x, y, 2), std::optional<std::uint32_t>(1));
    EXPECT_EQ(map.get_or_insert_with(x, y, [] { return 9u; }), 2u);
    EXPECT_EQ(map.remove(x, y), std::optional<std::uint32_t>(2));
    EXPECT_EQ(map.remove(x, y), std::nullopt);
    EXPECT_EQ(map.get(x, y), nullptr);
    EXPECT_EQ(map.get_or_insert_with(x, y, [] { return 9u; }), 9u);
  }
  EXPECT_EQ(map.size(), 2u);
}

TEST(CellMapTest, RemovalsOutsideTheSquareSetNoFlagButAbsentOverflowKeysAskForAFullSync) {
  CellMap<std::uint32_t> source;
  CellMap<std::uint32_t> copy;
  source.insert(100, 1, 1);
  source.sync_into(copy);
  ASSERT_EQ(source.side(), 128u);
  EXPECT_FALSE(source.needs_resync());
  // (200, 7) is outside the 128 square but below 1024, so it can hold no entry and nothing is
  // marked. The overflow key below raises the flag even though nothing was removed.
  EXPECT_EQ(source.remove(200, 7), std::nullopt);
  EXPECT_FALSE(source.needs_resync());
  EXPECT_EQ(source.remove(1024, 7), std::nullopt);
  EXPECT_TRUE(source.needs_resync());
}

TEST(CellMapTest, SyncCopiesOnlyWrittenCellsIntoItsLastCopy) {
  CellMap<std::vector<std::uint32_t>> source;
  CellMap<std::vector<std::uint32_t>> copy;
  source.insert(1, 1, {1});
  source.insert(2, 2, {2});
  source.sync_into(copy);
  ASSERT_NE(copy.get(2, 2), nullptr);
  EXPECT_FALSE(source.needs_resync());

  // Taking the pointer counts as a write, although the value changes only afterwards through it.
  source.find_for_update(1, 1)->push_back(5);
  source.remove(2, 2);
  source.insert(3, 3, {3});
  source.sync_into(copy);
  ASSERT_NE(copy.get(1, 1), nullptr);
  EXPECT_EQ(*copy.get(1, 1), (std::vector<std::uint32_t>{1, 5}));
  EXPECT_EQ(copy.get(2, 2), nullptr);
  ASSERT_NE(copy.get(3, 3), nullptr);
  EXPECT_EQ(copy.dense_len(), 2u);

  // A sync without writes in between copies nothing but the fill bits. A
  // copy changed behind the source's back shows what a sync touches.
  *copy.find_for_update(1, 1) = {42};
  source.sync_into(copy);
  EXPECT_EQ(*copy.get(1, 1), (std::vector<std::uint32_t>{42}));

  // Growth alone makes the next sync a full copy.
  source.insert(200, 0, {7});
  // The contents are now as before, so only the growth from 64 to 256 explains why the planted 42
  // is overwritten.
  source.remove(200, 0);
  source.sync_into(copy);
  EXPECT_EQ(copy.side(), 256u);
  EXPECT_EQ(*copy.get(1, 1), (std::vector<std::uint32_t>{1, 5}));
}

TEST(CellMapTest, AChangeOfCopyOrACloneSyncsEverything) {
  CellMap<std::uint32_t> source;
  CellMap<std::uint32_t> a;
  CellMap<std::uint32_t> b;
  source.insert(4, 4, 1);
  source.sync_into(a);
  source.sync_into(b);
  ASSERT_NE(b.get(4, 4), nullptr);

  // Write behind the source's back into a: the next sync into a is full
  // because the source last synced into b.
  a.insert(5, 5, 9);
  source.sync_into(a);
  EXPECT_EQ(a.get(5, 5), nullptr);
  EXPECT_EQ(a.size(), 1u);

  // The clone gets its own id and does not know a, although source has just synced into it.
  // Otherwise the clone could leave (6, 6) in place.
  CellMap<std::uint32_t> clone = source;
  EXPECT_FALSE(clone.mark().knows(a.mark()));
  EXPECT_NE(clone.mark().id(), source.mark().id());
  a.insert(6, 6, 9);
  clone.sync_into(a);
  EXPECT_EQ(a.get(6, 6), nullptr);
  EXPECT_EQ(entries(clone), entries(source));
}

TEST(CellMapTest, ALoadedMapHasTheSmallestSquareAndSyncsFully) {
  struct Case {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> keys;
    std::uint32_t side;
  };
  const std::vector<Case> cases = {
      {{}, 64}, {{{63, 0}}, 64}, {{{64, 3}, {1, 1}}, 128}, {{{5, 511}, {1500, 2}}, 512}, {{{2000, 2000}}, 64}};
  for (const Case& c : cases) {
    CellMap<std::uint64_t> map;
    // Leaves the square at 1024 without an entry, so the checks below show that a load ignores the
    // saved map's side.
    map.insert(900, 900, 1);
    map.remove(900, 900);
    for (const auto& [x, y] : c.keys) map.insert(x, y, std::uint64_t{x} * 100000 + y);
    auto bytes = util::save_codec::serialize(map);
    ASSERT_TRUE(bytes.has_value());
    auto loaded = util::save_codec::deserialize<CellMap<std::uint64_t>>(*bytes);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->value.side(), c.side);
    EXPECT_TRUE(loaded->value.needs_resync());
    EXPECT_EQ(loaded->value.keys(), map.keys());
    for (const auto& [x, y] : c.keys) EXPECT_EQ(*loaded->value.get(x, y), std::uint64_t{x} * 100000 + y);

    if (!bytes->empty()) {
      bytes->pop_back();
      EXPECT_FALSE(util::save_codec::deserialize<CellMap<std::uint64_t>>(*bytes).has_value());
    }
  }
}

}  // namespace
