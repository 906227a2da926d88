/*
 * Tests the store of changed terrain cells: how it is hashed, written back into a grid and saved.
 * Recording a cell keeps a snapshot of its state under its x and y, and those ordered entries then
 * feed the hash, apply_to and the save codec alike. The first two tests rebuild the expected hash
 * input by hand, so a change in field order or count shows up there. The grid tests also watch
 * values derived from the cells, such as the level span and the radar colour marks.
 */
#include "map/resolved_terrain/dynamic_cells.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "terrain_grid_test_support.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace dc = map::resolved_terrain::dynamic_cells;
using dc::DynamicTerrainCells;
using dc::DynamicTerrainCellState;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::LevelSpan;
using map::resolved_terrain::terrain_cell::RampDirection;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using map::resolved_terrain::terrain_cell::TerrainTileAnimation;
using util::state_hasher::StateHasher;

// Everything but the position and the tile keeps its default, so a test sets just the fields it is
// about.
ResolvedTerrainCell cell_at(std::uint16_t x, std::uint16_t y, std::int32_t tile) {
  ResolvedTerrainCell cell;
  cell.rx = x;
  cell.ry = y;
  cell.final_tile_index = tile;
  return cell;
}

// The tag is a separate call and must come before the cells, since the hash depends on the order
// of writes.
std::uint64_t hash_of(const DynamicTerrainCells& cells) {
  StateHasher h;
  dc::hash_section_tag(h);
  cells.hash_simulation(h);
  return h.finish();
}

TEST(DynamicTerrainCells, EmptyFoldsTheTagAndACountOfZero) {
  StateHasher expected;
  // The tag goes in as its length in 64 bits, 24, and then its bytes. The entry count follows even
  // when it is 0.
  expected.write_u64(24);
  const std::string tag = "dynamic-terrain-cells-v2";
  expected.write(std::span(reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()));
  expected.write_u64(0);
  EXPECT_EQ(hash_of(DynamicTerrainCells{}), expected.finish());
}

TEST(DynamicTerrainCells, OneEntryFoldsItsFieldsInOrder) {
  // 70,000 does not fit in 16 bits, so a narrowed tile number would be noticed.
  ResolvedTerrainCell cell = cell_at(3, 9, 70'000);
  cell.final_sub_tile = 4;
  cell.level = 0xFE;
  cell.tileset_index = 12;
  cell.height_in_pixels = -3;
  cell.canonical_ramp = RampDirection::South;
  cell.speed_costs.track = util::native_x87::NativeF32Bits::from_bits(0x3F00'0000);
  cell.bridge_layer =
      map::resolved_terrain::bridge_layer::BridgeLayer{6, map::resolved_terrain::bridge_layer::BridgeDirection::Low};
  cell.bridge_facts.raw_flags = 0x180;
  cell.bridge_facts.native_anchor = map::cell_grid::NativeCellIdentity::real(77);
  cell.bridge_facts.fixed_deck_level = -2;
  cell.radar_left = {1, 2, 3};
  cell.render_offset_x = 50;
  cell.has_damaged_data = true;
  DynamicTerrainCells cells;
  cells.record(cell);

  StateHasher h;
  // This stream has no section tag: it starts with the entry count, then the key as x and y.
  h.write_u64(1);
  h.write_u16(3), h.write_u16(9);
  h.write_i32(70'000), h.write_u8(4), h.write_u8(0), h.write_u8(0xFE), h.write_u8(0);
  // An optional field goes in as a 1 followed by its value, or as a lone 0 when empty.
  h.write_i64(1), h.write_u16(12);                              // tileset_index
  h.write_u8(0), h.write_u8(0), h.write_u8(0), h.write_i8(-3);  // land, slope, template height, pixels
  // The cell was given an x offset of 50, yet 0 is expected: this drawing value is folded as zero
  // so that it cannot alter the simulation hash.
  h.write_i32(0), h.write_i32(0);                               // render offsets
  // A profile is eight optional speed costs. With track set, at index 1, it folds a 0, then a 1
  // and the raw 32 bits of the float, then six more zeros.
  const auto profile = [&h](bool track) {
    for (int i = 0; i < 8; ++i) {
      const bool present = track && i == 1;
      h.write_isize(present ? 1 : 0);
      if (present) h.write_u32(0x3F00'0000);
    }
  };
  profile(true);
  h.write_u8(0), h.write_u8(0), h.write_u8(0), h.write_u8(0);   // smudge, tiberium, variant, has_ramp
  h.write_i64(1), h.write_i64(3);                               // canonical_ramp South
  h.write_u8(0), h.write_u8(0), h.write_i64(0), h.write_u8(0);  // walk, overlay blocks, zone type, zone
  h.write_u8(0), h.write_u8(0), h.write_u8(0);                  // base walk, base build, base land
  profile(false);
  h.write_u8(0), h.write_u8(0), h.write_u8(0), h.write_u8(0);          // deck, walkable, transition, deck level
  h.write_i64(1), h.write_u8(6), h.write_i64(2);                       // bridge_layer
  h.write_u32(0x180), h.write_i64(0), h.write_i64(0), h.write_i64(0);  // flags, family, direction, anchor
  h.write_i64(1), h.write_i64(0), h.write_u64(77);                     // native_anchor Real(77)
  h.write_i64(1), h.write_i16(-2);                                     // fixed_deck_level
  const std::uint8_t zeros[3] = {};
  // Two radar colours, each a length of 3 and three bytes. The left one was recorded as {1, 2, 3}
  // but still counts as zeros.
  h.write_u64(3), h.write(zeros), h.write_u64(3), h.write(zeros);
  h.write_u8(1);
  EXPECT_EQ(([&] {
              StateHasher got;
              cells.hash_simulation(got);
              return got.finish();
            }()),
            h.finish());
}

TEST(DynamicTerrainCells, WhatTheHashIgnores) {
  DynamicTerrainCells base;
  base.record(cell_at(1, 5, 10));
  base.record(cell_at(2, 0, 11));
  struct Case {
    const char* name;
    std::function<void(ResolvedTerrainCell&)> change;
    bool same;
  };
  const Case cases[] = {
      {"render offset x", [](ResolvedTerrainCell& c) { c.render_offset_x = 9; }, true},
      {"render offset y", [](ResolvedTerrainCell& c) { c.render_offset_y = -9; }, true},
      {"variant", [](ResolvedTerrainCell& c) { c.variant = 3; }, true},
      {"radar colour", [](ResolvedTerrainCell& c) { c.radar_right[2] = 200; }, true},
      {"a field the state lacks", [](ResolvedTerrainCell& c) { c.legacy_ice_byte = 5; }, true},
      {"level", [](ResolvedTerrainCell& c) { c.level = 1; }, false},
      {"bridge facts", [](ResolvedTerrainCell& c) { c.bridge_facts.raw_flags = 0x2000; }, false},
      {"tile", [](ResolvedTerrainCell& c) { c.final_tile_index = 12; }, false},
  };
  for (const Case& c : cases) {
    // Only (2, 0) is recorded again, with one field changed, so a different hash can come from
    // that field alone.
    ResolvedTerrainCell changed = cell_at(2, 0, 11);
    c.change(changed);
    DynamicTerrainCells other = base;
    other.record(changed);
    EXPECT_EQ(hash_of(other) == hash_of(base), c.same) << c.name;
  }
  // Keys run by x first, and a second recording replaces the first.
  std::vector<dc::CellKey> keys;
  // With y first, (2, 0) would stand before (1, 5).
  for (const auto& [key, state] : base.entries()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<dc::CellKey>{{1, 5}, {2, 0}}));
  DynamicTerrainCells twice = base;
  twice.record(cell_at(1, 5, 99));
  EXPECT_EQ(twice.entries().size(), 2u);
  EXPECT_EQ(twice.entries().at({1, 5}).final_tile_index, 99);
  twice.clear();
  EXPECT_TRUE(twice.entries().empty());
}

TEST(DynamicTerrainCells, ApplyWritesTheStateIntoTheGrid) {
  ResolvedTerrainGrid grid = terrain_test::row_major_grid(4, 3);
  grid.set_cell_level(0, 4);
  ASSERT_EQ(grid.level_span, (LevelSpan{0, 4}));
  // Both cells start on tile 30, so that one entry keeps its tile and the other changes it. On a
  // grid 4 wide, index 5 is (1, 1) and index 6 is (2, 1).
  grid.cells.at_mut(5).final_tile_index = 30;
  grid.cells.at_mut(5).legacy_ice_byte = 7;
  grid.cells.at_mut(6).final_tile_index = 30;

  ResolvedTerrainCell same = cell_at(1, 1, 30);  // index 5, same tile
  same.land_type = 3;
  // Read as a signed byte, 254 is -2, which becomes the low end of the span. The deck level 9
  // below gives the high end, 5, above the 4 of cell 0.
  same.level = 254;
  same.bridge_facts.fixed_deck_level = 9;
  same.legacy_ice_byte = 0;
  same.tube_index = map::tube_facts::TubeId{4};
  ResolvedTerrainCell changed = cell_at(2, 1, 31);  // index 6, new tile
  changed.zone_type = 2;
  DynamicTerrainCells cells;
  cells.record(same);
  cells.record(changed);
  // An empty result means that no entry was refused; otherwise the key of the refused one comes
  // back.
  EXPECT_EQ(cells.apply_to(grid), std::nullopt);

  const ResolvedTerrainCell& five = grid.cells[5];
  EXPECT_EQ(five.land_type, 3);
  EXPECT_EQ(five.level, 254);
  EXPECT_EQ(five.legacy_ice_byte, 7);  // not in the state
  // The recorded tube id 4 does not reach the grid.
  EXPECT_EQ(five.tube_index, std::nullopt);
  EXPECT_EQ(grid.level_span, (LevelSpan{-2, 5}));  // the level and the deck base 9 - 4
  // The tile number decides this mark: cell 5 kept tile 30 and stays unmarked, while cell 6 went
  // from 30 to 31 and is marked.
  EXPECT_FALSE(grid.radar_color_valid.get()[5]);
  EXPECT_EQ(grid.cells[6].zone_type, 2);
  EXPECT_EQ(grid.cells[6].final_tile_index, 31);
  EXPECT_TRUE(grid.radar_color_valid.get()[6]);
  // The hot cell is held beside the full one, so a write that skipped it would leave the two at
  // odds.
  EXPECT_EQ(grid.cells.hot_cell(5), map::resolved_terrain::terrain_cells::HotTerrainCell::of(five));
}

TEST(DynamicTerrainCells, ApplyRefusals) {
  // The mask leaves out index 2, which is (2, 0).
  ResolvedTerrainGrid grid = terrain_test::masked_grid(3, 2, {true, true, false, true, true, true});
  const DynamicTerrainCellState state = DynamicTerrainCellState::of(cell_at(0, 0, 44));
  struct Case {
    std::uint16_t x, y;
    bool applied;
  };
  // (3, 0) has to be refused on its x: its row-major index 0 * 3 + 3 = 3 is in range and would
  // land on (0, 1).
  const Case cases[] = {{0, 0, true}, {3, 0, false}, {0, 2, false}, {2, 0, false}, {2, 1, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(dc::apply_dynamic_cell_state(grid, c.x, c.y, state), c.applied) << c.x << "," << c.y;
  }
  // apply_to stops at the first refusal; later entries stay unapplied.
  ResolvedTerrainGrid plain = terrain_test::row_major_grid(3, 2);
  DynamicTerrainCells cells;
  cells.record(cell_at(0, 1, 5));
  cells.record(cell_at(3, 0, 5));
  cells.record(cell_at(4, 0, 5));
  // Entries go in key order, so (0, 1) is applied before (3, 0) is refused, and it is not rolled
  // back: index 3 is (0, 1) and keeps tile 5.
  EXPECT_EQ(cells.apply_to(plain), (dc::CellKey{3, 0}));
  EXPECT_EQ(plain.cells[3].final_tile_index, 5);
}

// Collects the names of the fields a visitor of one kind is shown.
template <util::save_codec::VisitKind Kind>
struct FieldNames {
  // The state's fields method chooses what to show by the visitor's kind, so one state gives
  // different lists for Walk and Write.
  static constexpr util::save_codec::VisitKind kKind = Kind;
  std::vector<std::string> names;
  // Accepts a value of any type with any extra options and ignores them, so one template serves
  // the whole state.
  template <class F, class... O>
  void field(std::string_view name, F&&, const O&...) {
    names.emplace_back(name);
  }
};

TEST(DynamicTerrainCells, SavedIdWalkSeesOnlyTheRulesRecords) {
  DynamicTerrainCellState state;
  FieldNames<util::save_codec::VisitKind::Walk> walk;
  state.fields(walk);
  EXPECT_EQ(walk.names, (std::vector<std::string>{"speed_costs", "base_speed_costs", "bridge_facts"}));
  FieldNames<util::save_codec::VisitKind::Write> write;
  state.fields(write);
  // The count and the two end names pin the saved layout; a field added to the state must be
  // counted here.
  EXPECT_EQ(write.names.size(), 35u);
  EXPECT_EQ(write.names.front(), "final_tile_index");
  EXPECT_EQ(write.names.back(), "has_damaged_data");
}

TEST(DynamicTerrainCells, SavedForms) {
  ResolvedTerrainCell cell = cell_at(7, 8, 123);
  cell.canonical_ramp = RampDirection::East;
  cell.tube_index = map::tube_facts::TubeId{9};
  cell.terrain_object_occupation = -4;
  cell.bridge_facts.native_anchor = map::cell_grid::NativeCellIdentity::dummy();
  cell.radar_left = {4, 5, 6};
  DynamicTerrainCells cells;
  cells.record(cell);
  cells.record(cell_at(1, 2, 3));

  const auto written = util::save_codec::serialize(cells);
  ASSERT_TRUE(written);
  const auto read = util::save_codec::deserialize<DynamicTerrainCells>(*written);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, cells);
  // Bytes left over here would be taken for the start of whatever is saved next.
  EXPECT_TRUE(read->rest.empty());
  // Each cut is shorter than the full size, so a prefix must be refused rather than give a partial
  // store.
  for (std::size_t cut = 0; cut < written->size(); cut += 7) {
    EXPECT_FALSE(util::save_codec::deserialize<DynamicTerrainCells>(std::span(written->data(), cut))) << cut;
  }

  const auto cell_bytes = util::save_codec::serialize(cell);
  ASSERT_TRUE(cell_bytes);
  const auto cell_read = util::save_codec::deserialize<ResolvedTerrainCell>(*cell_bytes);
  ASSERT_TRUE(cell_read);
  EXPECT_EQ(cell_read->value, cell);
  EXPECT_FALSE(
      util::save_codec::deserialize<ResolvedTerrainCell>(std::span(cell_bytes->data(), cell_bytes->size() - 1)));

  const TerrainTileAnimation anim{3, 4, "FLAME", 100, -200, 300, -5};
  const auto anim_bytes = util::save_codec::serialize(anim);
  ASSERT_TRUE(anim_bytes);
  EXPECT_EQ(util::save_codec::deserialize<TerrainTileAnimation>(*anim_bytes)->value, anim);

  // A ramp direction past South is refused.
  auto ramp = util::save_codec::serialize(RampDirection::South);
  ASSERT_TRUE(ramp);
  ASSERT_TRUE(util::save_codec::deserialize<RampDirection>(*ramp));
  // Calling front() on an empty vector is undefined, so this check must end the test first. South
  // is 3, so 4 is the first value past it.
  ASSERT_FALSE(ramp->empty());
  ramp->front() = 4;
  EXPECT_FALSE(util::save_codec::deserialize<RampDirection>(*ramp));
}

}  // namespace
