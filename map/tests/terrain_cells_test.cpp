/*
 * Checks a store of terrain cells that keeps a short array of hot records beside the full ones.
 * Mutable access marks an index as dirty, and until refresh_hot runs, hot_cell answers for a dirty
 * index from the full cell. A shadow opened by begin_shadow takes the writes to one cell aside,
 * and end_shadow commits them only if certain fields changed. The store helper builds the cells
 * for every test but the last.
 */
#include "map/resolved_terrain/terrain_cells.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using map::resolved_terrain::terrain_cells::HotTerrainCell;
using map::resolved_terrain::terrain_cells::recalc_fields_eq;
using map::resolved_terrain::terrain_cells::TerrainCells;

// n cells with distinct levels and flags, so hot records tell them apart.
TerrainCells store(std::size_t n) {
  std::vector<ResolvedTerrainCell> cells(n);
  for (std::size_t i = 0; i < n; ++i) {
    cells[i].rx = static_cast<std::uint16_t>(i);
    cells[i].level = static_cast<std::uint8_t>(i % 7);
    cells[i].zone_type = static_cast<std::uint8_t>(i % 5);
    cells[i].bridge_facts.raw_flags = static_cast<std::uint32_t>(i);
  }
  return TerrainCells(std::move(cells));
}

TEST(TerrainCells, FreshStoreAnswersFromTheHotArray) {
  const TerrainCells cells = store(600);
  EXPECT_EQ(cells.len(), 600u);
  EXPECT_EQ(cells.hot_len(), 600u);
  EXPECT_FALSE(cells.hot_all_dirty());
  EXPECT_TRUE(cells.hot_dirty_indices().empty());
  // 255 and 256 lie on either side of a chunk boundary, and 599 is the last cell.
  for (std::size_t i : {0u, 255u, 256u, 599u}) {
    EXPECT_EQ(cells.hot_cell(i), HotTerrainCell::of(cells[i]));
    EXPECT_EQ(cells.get(i)->rx, i);
  }
  EXPECT_EQ(cells.get(600), nullptr);
  EXPECT_EQ(cells.before_recalc(600), nullptr);
  EXPECT_DEATH((void)cells[600], "terrain cell index in range");
  // Cell 257 has level 257 % 7 = 5 and zone type 257 % 5 = 2; slope and land type keep their
  // default 0.
  EXPECT_EQ(cells.hot_cell(257).debug(),
            "HotTerrainCell { level: 5, slope_type: 0, land_type: 0, zone_type: 2, raw_flags: 257 }");
}

TEST(TerrainCells, WritesListIndicesUpToSixteen) {
  TerrainCells cells = store(40);
  for (std::size_t i = 0; i < 16; ++i) ASSERT_NE(cells.get_mut(i), nullptr);
  EXPECT_EQ(cells.hot_dirty_indices().size(), 16u);
  ASSERT_NE(cells.get_mut(3), nullptr);  // already listed, but the list is full
  EXPECT_TRUE(cells.hot_all_dirty());
  EXPECT_TRUE(cells.hot_dirty_indices().empty());
  // While everything is dirty no single index is listed, so this write leaves the list empty and
  // the read of 20 goes to the full cell.
  cells.at_mut(20).level = 99;
  EXPECT_TRUE(cells.hot_dirty_indices().empty());
  EXPECT_EQ(cells.hot_cell(20).level, 99);
  cells.refresh_hot();
  EXPECT_FALSE(cells.hot_all_dirty());
  EXPECT_EQ(cells.hot_cell(20).level, 99);
}

TEST(TerrainCells, HotCellReadsThroughUntilRefreshed) {
  TerrainCells cells = store(10);
  const std::uint64_t writes = cells.writes();
  ASSERT_NE(cells.get_mut(4), nullptr);
  ASSERT_NE(cells.get_mut(4), nullptr);
  // The second access to 4 finds it listed and does not list it again, though both accesses are
  // counted.
  EXPECT_EQ(cells.hot_dirty_indices(), (std::vector<std::uint64_t>{4}));
  EXPECT_EQ(cells.writes(), writes + 2);  // counted whether or not anything changed
  cells.at_mut(4).bridge_facts.raw_flags = 0x100;
  EXPECT_EQ(cells.hot_cell(4).raw_flags, 0x100u);
  // Past the end: none, but listed; the refresh skips it.
  EXPECT_EQ(cells.get_mut(12), nullptr);
  EXPECT_EQ(cells.hot_dirty_indices(), (std::vector<std::uint64_t>{4, 12}));
  // Two accesses came after the count of two, at_mut for 4 and the get_mut for 12 that found no
  // cell, and together they add just one.
  EXPECT_EQ(cells.writes(), writes + 3);
  // 12 is listed as dirty, so hot_cell goes to the chunked cells and dies on their own bounds
  // check, with another message than at_mut gives below.
  EXPECT_DEATH((void)cells.hot_cell(12), "chunked index in range");
  cells.refresh_hot();
  EXPECT_TRUE(cells.hot_dirty_indices().empty());
  EXPECT_EQ(cells.hot_cell(4).raw_flags, 0x100u);
  EXPECT_DEATH((void)cells.at_mut(10), "terrain cell index in range");
}

TEST(TerrainCells, ShadowCommitsOnlyRecalculatedChanges) {
  struct Case {
    std::string name;
    std::function<void(ResolvedTerrainCell&)> change;
    bool committed;
  };
  const std::vector<Case> cases = {
      {"variant", [](ResolvedTerrainCell& c) { c.variant = 3; }, false},
      {"render offset", [](ResolvedTerrainCell& c) { c.render_offset_x = -4; }, false},
      {"bridge facts", [](ResolvedTerrainCell& c) { c.bridge_facts.raw_flags = 0xFFFF; }, false},
      {"level", [](ResolvedTerrainCell& c) { c.level = 12; }, true},
      {"tube", [](ResolvedTerrainCell& c) { c.tube_index = map::tube_facts::TubeId{2}; }, true},
      {"ramp",
       [](ResolvedTerrainCell& c) { c.canonical_ramp = map::resolved_terrain::terrain_cell::RampDirection::East; },
       true},
  };
  for (const Case& c : cases) {
    TerrainCells cells = store(300);
    // A copy, because the comparisons below need the value from before the shadow was opened.
    const ResolvedTerrainCell before = cells[260];
    const std::uint64_t writes = cells.writes();
    ASSERT_NE(cells.begin_shadow(260), nullptr);
    EXPECT_EQ(cells.shadow_index(), 260u);
    c.change(*cells.get_mut(260));
    // With the shadow open, get and hot_cell show the changed cell and before_recalc the old one,
    // and nothing is listed as dirty.
    EXPECT_TRUE(cells.hot_dirty_indices().empty()) << c.name;
    EXPECT_EQ(*cells.before_recalc(260), before);
    EXPECT_EQ(cells.hot_cell(260), HotTerrainCell::of(*cells.get(260)));
    EXPECT_NE(*cells.get(260), before);
    cells.end_shadow();
    EXPECT_EQ(cells.shadow_index(), std::nullopt);
    // A commit counts as one write. A dropped shadow counts none and leaves the old cell, so the
    // variant 3 is lost while the level 12 stays.
    EXPECT_EQ(cells.writes(), writes + (c.committed ? 1 : 0)) << c.name;
    EXPECT_EQ(cells[260] == before, !c.committed) << c.name;
    EXPECT_TRUE(cells.hot_dirty_indices().empty()) << c.name;
    EXPECT_EQ(cells.hot_cell(260), HotTerrainCell::of(cells[260])) << c.name;
    // Only the written chunk syncs into a copy that is up to date.
    auto copy = cells.chunks();
    cells.chunks_mut().sync_into(copy);
    ResolvedTerrainCell& changed = cells.at_mut(260);
    // 260 % 7 is already 1, so in the cases that leave the level alone this changes nothing; the
    // mutable access by itself marks the chunk. That chunk starts at 256 and ends at 300, the
    // length of the store.
    changed.level = 1;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    cells.chunks_mut().sync_into_ranges(copy, [&](std::size_t a, std::size_t b) { ranges.emplace_back(a, b); });
    EXPECT_EQ(ranges, (std::vector<std::pair<std::size_t, std::size_t>>{{256, 300}})) << c.name;
  }
}

TEST(TerrainCells, ShadowEdges) {
  TerrainCells cells = store(5);
  EXPECT_EQ(cells.begin_shadow(5), nullptr);
  EXPECT_EQ(cells.shadow_index(), std::nullopt);
  cells.end_shadow();  // nothing to end
  // A new shadow drops the old one uncommitted.
  cells.begin_shadow(1);
  cells.get_mut(1)->level = 50;
  cells.begin_shadow(2);
  cells.end_shadow();
  // Cell 1 began with level 1 % 7 = 1; the 50 went into the shadow that begin_shadow(2) dropped.
  EXPECT_EQ(cells[1].level, 1);
  // The hot array is rebuilt to the store's length when they differ (the
  // chunks replaced by a sync from a longer store).
  cells.chunks_mut() = store(9).chunks();
  ASSERT_NE(cells.get_mut(7), nullptr);
  cells.refresh_hot();
  EXPECT_EQ(cells.hot_len(), 9u);
  EXPECT_EQ(cells.hot_cell(8), HotTerrainCell::of(cells[8]));
}

TEST(TerrainCells, RecalcFieldsEq) {
  ResolvedTerrainCell a;
  ResolvedTerrainCell b;
  // A difference in any of these eight fields is ignored by the comparison.
  b.rx = 5;
  b.source_tile_index = 7;
  b.legacy_ice_byte = 1;
  b.filled_clear = true;
  b.terrain_object_blocks = true;
  b.terrain_object_occupation = 3;
  b.radar_left = {1, 2, 3};
  b.has_damaged_data = true;
  EXPECT_TRUE(recalc_fields_eq(a, b));
  b.speed_costs.foot = util::native_x87::NativeF32Bits::from_bits(0x3F800000);
  EXPECT_FALSE(recalc_fields_eq(a, b));
  // Makes the two equal again, so that a present layer against an absent one is the sole
  // difference.
  b = a;
  b.bridge_layer = map::resolved_terrain::bridge_layer::BridgeLayer{};
  EXPECT_FALSE(recalc_fields_eq(a, b));
}

}  // namespace
