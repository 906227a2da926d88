/*
 * Checks how deck levels of high bridges are recovered from the terrain and how they are read back
 * afterwards. Stamps of one family that follow each other along their direction form a run, and a
 * run gets a single deck level. That level comes from rim tiles just before or after the run when
 * they match, and otherwise from the lower end of the run plus 4. The remaining tests cover the
 * rim tile matching by itself and the queries that find a cell's deck, directly or through its
 * anchor.
 */
#include "map/resolved_terrain/bridge_cells.h"

#include <gtest/gtest.h>

#include <vector>

#include "terrain_grid_test_support.h"

namespace {

namespace bc = map::resolved_terrain::bridge_cells;
using map::bridge_facts::BridgeStampFamily;
using map::bridge_rim_tiles::HighBridgeRimTiles;
using map::bridge_rim_tiles::WoodBridgeRim;
using map::cell_grid::NativeCellIdentity;
using map::resolved_terrain::bridge_layer::BridgeDirection;
using map::resolved_terrain::bridge_layer::BridgeLayer;
using Coord = std::pair<std::uint16_t, std::uint16_t>;

constexpr auto kNesw = BridgeStampFamily::Nesw;
constexpr auto kNwse = BridgeStampFamily::Nwse;

// A 30 x 30 grid at level 2.
terrain_test::ResolvedTerrainGrid level_grid() {
  auto grid = terrain_test::row_major_grid(30, 30);
  // With level 2, a run without ramps comes out at 2 + 4 = 6, so another result shows that a ramp
  // or a changed end was used.
  for (std::size_t i = 0; i < grid.cells.len(); ++i) grid.cells.at_mut(i).level = 2;
  return grid;
}

// The cell has to exist in the grid, because the lookup result is dereferenced unchecked.
void place(terrain_test::ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y, std::int32_t tile,
           std::uint8_t sub_tile, std::uint8_t level) {
  auto& cell = *grid.cell_mut(x, y);
  cell.final_tile_index = tile;
  cell.final_sub_tile = sub_tile;
  cell.level = level;
}

bc::DeckLevels decks_of(const terrain_test::ResolvedTerrainGrid& grid, const std::vector<bc::HighBridgeDeckStamp>& s) {
  return bc::recover_authored_high_bridge_decks(grid, s, bc::resident_cell_lookup(grid));
}

// Both ends are included, so row_of(10, 12, 20) gives three stamps.
std::vector<bc::HighBridgeDeckStamp> row_of(std::uint16_t x0, std::uint16_t x1, std::uint16_t y,
                                            BridgeStampFamily family = kNesw, std::uint8_t direction = 0) {
  std::vector<bc::HighBridgeDeckStamp> out;
  for (std::uint16_t x = x0; x <= x1; ++x) out.push_back({x, y, family, direction});
  return out;
}

TEST(BridgeDeckRecoveryTest, RunsWithoutRampsTakeTheirLowerEndPlusFour) {
  const auto grid = level_grid();
  EXPECT_EQ(decks_of(grid, row_of(10, 12, 20)), (bc::DeckLevels{{{10, 20}, 6}, {{11, 20}, 6}, {{12, 20}, 6}}));
  EXPECT_TRUE(decks_of(grid, {}).empty());

  // Along y the ends' levels differ: the lower one counts.
  auto sloped = level_grid();
  // The ends are now at 2 and 1, so the whole column gets 1 + 4 = 5, including the cells that lie
  // higher.
  sloped.cell_mut(10, 22)->level = 1;
  const std::vector<bc::HighBridgeDeckStamp> column = {{10, 20, kNesw, 6}, {10, 21, kNesw, 6}, {10, 22, kNesw, 6}};
  EXPECT_EQ(decks_of(sloped, column), (bc::DeckLevels{{{10, 20}, 5}, {{10, 21}, 5}, {{10, 22}, 5}}));
  // The same cells with direction 0 are three runs of one cell each.
  std::vector<bc::HighBridgeDeckStamp> across = column;
  for (auto& stamp : across) stamp.direction = 0;
  EXPECT_EQ(decks_of(sloped, across), (bc::DeckLevels{{{10, 20}, 6}, {{10, 21}, 6}, {{10, 22}, 5}}));

  // Two touching rows of different families are two runs.
  auto two = level_grid();
  // The second run has ends at 0 and 2 and gets 4. If the families were merged, the ends would be
  // the cells at 10 and 13 and all four cells would get 6.
  two.cell_mut(12, 20)->level = 0;
  auto stamps = row_of(10, 11, 20, kNesw);
  const auto other = row_of(12, 13, 20, kNwse);
  stamps.insert(stamps.end(), other.begin(), other.end());
  EXPECT_EQ(decks_of(two, stamps), (bc::DeckLevels{{{10, 20}, 6}, {{11, 20}, 6}, {{12, 20}, 4}, {{13, 20}, 4}}));

  // A stamp the lookup cannot resolve is left out.
  EXPECT_TRUE(decks_of(grid, row_of(40, 41, 20)).empty());
}

TEST(BridgeDeckRecoveryTest, RimTilesBeforeAndAfterARunGiveItsDeck) {
  constexpr std::int32_t kRim = 500;  // three-wide rim: anchor 12, road 11
  constexpr std::int32_t kEnd = 501;  // two-wide rim: road 10
  auto grid = level_grid();
  // One tile may have several entries, one for each direction, so the search goes on past an entry
  // whose direction does not match.
  grid.wood_bridge_rim_tiles.rims = {{kRim, WoodBridgeRim{4, 9, 3}},  // another direction is passed over
                                     {kRim, WoodBridgeRim{2, 12, 11}},
                                     {kEnd, WoodBridgeRim{2, std::nullopt, 10}}};
  place(grid, 9, 20, kRim, 11, 4);
  // The anchor tile lies on the first cell of the run at level 2, but the deck is 4, the level of
  // the road cell before the run.
  place(grid, 10, 20, kRim, 12, 2);
  EXPECT_EQ(decks_of(grid, row_of(10, 12, 20)), (bc::DeckLevels{{{10, 20}, 4}, {{11, 20}, 4}, {{12, 20}, 4}}));
  // With a matching ramp at each end the deck is 3, the lower of 4 and 3.
  place(grid, 13, 20, kEnd, 10, 3);
  EXPECT_EQ(decks_of(grid, row_of(10, 12, 20)), (bc::DeckLevels{{{10, 20}, 3}, {{11, 20}, 3}, {{12, 20}, 3}}));
  // Only the end ramp: its level.
  place(grid, 9, 20, kRim, 10, 4);
  EXPECT_EQ(decks_of(grid, row_of(10, 12, 20)).at({11, 20}), 3);

  // Concrete rims: a start tile shared with the cell before, an end tile after.
  auto concrete = level_grid();
  HighBridgeRimTiles rim;
  rim.base = 1000;
  // Set numbers count from 1, so a tile's number is tile - base + 1: 1002 is number 3 and 1006 is
  // number 7.
  rim.top_left = {3, -1};
  rim.bottom_right = {7, -1};
  concrete.high_bridge_rim_tiles = rim;
  place(concrete, 4, 5, 1002, 0, 1);
  place(concrete, 5, 5, 1002, 8, 2);
  place(concrete, 8, 5, 1006, 4, 5);
  EXPECT_EQ(decks_of(concrete, row_of(5, 7, 5)).at({6, 5}), 1);
  // The same tiles without a concrete set (base -1) count for nothing.
  concrete.high_bridge_rim_tiles->base = -1;
  EXPECT_EQ(decks_of(concrete, row_of(5, 7, 5)).at({6, 5}), 6);
}

TEST(HighBridgeRimTilesTest, StartAndEndTests) {
  HighBridgeRimTiles rim;
  rim.base = 1000;
  // Each middle number covers four tiles in a row: 5 takes in numbers 5 to 8, which are tiles 1004
  // to 1007, so 1003 and 1008 fall just outside.
  rim.middle = {5, 20};
  rim.top_right = {30, 31};
  rim.bottom_left = {40, -1};
  struct Case {
    std::int32_t tile;
    std::uint8_t sub_tile;
    std::optional<std::uint8_t> start;
  };
  for (const Case c : {Case{1004, 5, 2}, Case{1007, 5, 2}, Case{1003, 5, std::nullopt}, Case{1008, 5, std::nullopt},
                       Case{1005, 6, std::nullopt}, Case{1020, 7, 4}, Case{1029, 12, 4}, Case{1030, 12, 4},
                       Case{1030, 8, std::nullopt}}) {
    EXPECT_EQ(rim.start_direction(c.tile, c.sub_tile), c.start) << c.tile << " " << int{c.sub_tile};
  }
  // An end needs the tile, the sub-tile and the direction to agree; the false cases below change
  // one of them at a time.
  EXPECT_TRUE(rim.is_end(1039, 2, 4));
  EXPECT_TRUE(rim.is_end(1022, 2, 4));
  EXPECT_FALSE(rim.is_end(1039, 4, 4));
  EXPECT_TRUE(rim.is_end(1004, 4, 2));
  EXPECT_FALSE(rim.is_end(1004, 4, 3));
  // Without a set the set number of tile 0 is 2.
  HighBridgeRimTiles none;
  // With the default base of -1, tile 0 gets the number 0 + 1 + 1 = 2 and matches this entry.
  none.middle = {2, -1};
  EXPECT_EQ(none.start_direction(0, 5), 2);
}

TEST(BridgeCellsTest, DeckQueriesAndBaseLevels) {
  auto grid = terrain_test::row_major_grid(100, 10);
  auto& owner = grid.cells.at_mut(5);
  owner.level = 1;
  owner.bridge_facts.raw_flags = 0x180;
  owner.bridge_facts.fixed_deck_level = 7;
  auto& spanned = grid.cells.at_mut(6);
  spanned.bridge_facts.raw_flags = 0x100;
  // This cell has no deck level of its own. Its deck is read from cell 5, so a change there shows
  // here too.
  spanned.bridge_facts.native_anchor = NativeCellIdentity::real(5);
  auto& orphan = grid.cells.at_mut(7);
  orphan.bridge_facts.raw_flags = 0x100;

  EXPECT_EQ(bc::corrected_high_bridge_deck_at(grid, NativeCellIdentity::real(5)), 7);
  EXPECT_EQ(bc::corrected_high_bridge_deck_at(grid, NativeCellIdentity::real(6)), 7);
  EXPECT_EQ(bc::corrected_high_bridge_deck_at(grid, NativeCellIdentity::real(7)), std::nullopt);
  EXPECT_EQ(bc::corrected_high_bridge_deck_at(grid, NativeCellIdentity::dummy()), std::nullopt);
  // The grid has 100 * 10 cells, so 1000 is the first index past the end.
  EXPECT_EQ(bc::corrected_high_bridge_deck_at(grid, NativeCellIdentity::real(1000)), std::nullopt);
  // The base is the deck minus 4, here 7 - 4 = 3, and not the cell's own level of 1.
  EXPECT_EQ(bc::high_bridge_art_base_level(grid.cells[5]), 3);
  EXPECT_EQ(bc::retained_high_bridge_base_level(grid.cells[5]), 3);

  // A deck of 200 has a base of 196, which no signed byte holds.
  bc::set_authored_high_bridge_deck(grid, NativeCellIdentity::real(5), 200);
  EXPECT_EQ(bc::corrected_high_bridge_deck_at(grid, NativeCellIdentity::real(6)), std::nullopt);
  EXPECT_EQ(bc::retained_high_bridge_base_level(grid.cells[5]), std::nullopt);
  // With no usable deck the art falls back to the cell's own level, where the retained base
  // reports nothing.
  EXPECT_EQ(bc::high_bridge_art_base_level(grid.cells[5]), 1);
  EXPECT_EQ(grid.level_span, (map::resolved_terrain::terrain_cell::LevelSpan{0, 0}));
  bc::set_authored_high_bridge_deck(grid, NativeCellIdentity::real(5), 1);
  // The deck of 1 has a base of 1 - 4 = -3, which widens the grid's level span downwards. The deck
  // of 200 left the span alone.
  EXPECT_EQ(grid.level_span, (map::resolved_terrain::terrain_cell::LevelSpan{-3, 0}));
  // The dummy and an index outside the grid are ignored, so the span does not move.
  bc::set_authored_high_bridge_deck(grid, NativeCellIdentity::dummy(), 30);
  bc::set_authored_high_bridge_deck(grid, NativeCellIdentity::real(5000), 30);
  EXPECT_EQ(grid.level_span, (map::resolved_terrain::terrain_cell::LevelSpan{-3, 0}));

  // (-1, 5) folds to column 511 of row 4: no cell.
  EXPECT_EQ(grid.corrected_high_bridge_deck_level(-1, 5), std::nullopt);

  auto& decked = grid.cells.at_mut(8);
  decked.has_bridge_deck = true;
  decked.bridge_deck_level = 9;
  EXPECT_EQ(bc::high_bridge_deck_level(decked), 9);
  // A layer marked as low hides the deck from this query even though the cell still has a deck
  // level.
  decked.bridge_layer = BridgeLayer{9, BridgeDirection::Low};
  EXPECT_EQ(bc::high_bridge_deck_level(decked), std::nullopt);
  decked.bridge_layer = BridgeLayer{9, BridgeDirection::NorthSouth};
  EXPECT_EQ(bc::high_bridge_deck_level(decked), 9);
  EXPECT_EQ(bc::bridge_flags(grid.cells[5]), 0x180u);

  EXPECT_EQ(bc::concrete_bridge_set_base(grid), -1);
  grid.wood_bridge_set_start = 40;
  EXPECT_EQ(bc::wood_bridge_set_base(grid), 40);
}

}  // namespace
