/*
 * Checks what writing one cell's flags, level or anchor does to the rest of a terrain grid. A
 * write names its target by identity: a real index reaches a stored cell, the dummy identity
 * reaches the grid's single shared_cell_dummy. Writes to real cells must also bring the derived
 * bridge fields and the hot copy of the cell into line, and a level write can widen the grid's
 * level span. The tests build a small grid, prepare cells through at_mut or the dummy's setters,
 * write, and compare the resulting state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "terrain_grid_test_support.h"

namespace {

using map::bridge_facts::BridgeStampFamily;
using map::cell_grid::NativeCellIdentity;
using map::resolved_terrain::bridge_layer::BridgeDirection;
using map::resolved_terrain::bridge_layer::BridgeLayer;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::LevelSpan;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using terrain_test::row_major_grid;

const NativeCellIdentity kCell = NativeCellIdentity::real(1);

TEST(NativeCellWrites, FlagsDeriveTheBridgeFields) {
  struct Case {
    std::string name;
    std::function<void(ResolvedTerrainCell&)> before;
    std::uint32_t flags;
    // Applied to a copy of the prepared cell, so a field it does not mention must come through the
    // write unchanged.
    std::function<void(ResolvedTerrainCell&)> expected;
  };
  const std::vector<Case> cases = {
      {"deck owner at level 2",
       [](ResolvedTerrainCell& c) {
         // The deck lies four levels above the ground, 2 + 4 = 6. The transition set below
         // survives, because bit 0x200 was not set beforehand for the write to clear.
         c.level = 2;
         c.bridge_transition = true;
       },
       0x180,
       [](ResolvedTerrainCell& c) {
         c.bridge_facts.direction = 6;
         c.bridge_facts.fixed_deck_level = 6;
         c.has_bridge_deck = true;
         c.bridge_walkable = true;
         c.bridge_deck_level = 6;
       }},
      {"deck owner over a transition",
       [](ResolvedTerrainCell& c) {
         c.level = 2;
         // Now bit 0x200 is set beforehand and 0x180 drops it, so unlike in the row above the
         // write turns bridge_transition off.
         c.bridge_facts.raw_flags = 0x200;
         c.bridge_transition = true;
       },
       0x180,
       [](ResolvedTerrainCell& c) {
         c.bridge_facts.direction = 6;
         c.bridge_facts.fixed_deck_level = 6;
         c.has_bridge_deck = true;
         c.bridge_walkable = true;
         c.bridge_deck_level = 6;
         c.bridge_transition = false;
       }},
      {"axis deck, blocked, kept deck level",
       [](ResolvedTerrainCell& c) {
         c.level = 1;
         c.overlay_blocks = true;
         // The write keeps this 9 instead of replacing it with 1 + 4 = 5, although
         // bridge_deck_level does become 5. The low layer is moved to the ground level, 1.
         c.bridge_facts.fixed_deck_level = 9;
         c.bridge_layer = BridgeLayer{0, BridgeDirection::Low};
       },
       0x980,
       [](ResolvedTerrainCell& c) {
         c.bridge_facts.direction = 0;
         c.has_bridge_deck = true;
         c.bridge_walkable = false;
         c.bridge_layer->deck_level = 1;
         c.bridge_deck_level = 5;
       }},
      {"deck without owner", [](ResolvedTerrainCell&) {}, 0x900,
       [](ResolvedTerrainCell& c) {
         // 0x900 lacks bit 0x80, so fixed_deck_level stays as it was, while the cell still gets a
         // deck at 0 + 4 = 4.
         c.bridge_facts.direction = 0;
         c.has_bridge_deck = true;
         c.bridge_walkable = true;
         c.bridge_deck_level = 4;
       }},
      {"deck removed",
       [](ResolvedTerrainCell& c) {
         c.level = 5;
         c.bridge_facts.raw_flags = 0x300;
         c.has_bridge_deck = true;
         c.bridge_walkable = true;
         c.bridge_transition = true;
         c.bridge_deck_level = 9;
       },
       0,
       [](ResolvedTerrainCell& c) {
         c.has_bridge_deck = false;
         c.bridge_walkable = false;
         // Without a deck the deck level falls back to the ground level, 5.
         c.bridge_deck_level = 5;
         c.bridge_transition = false;
       }},
      {"stamped high layer without a deck bit",
       [](ResolvedTerrainCell& c) {
         c.level = 3;
         c.bridge_facts.family = BridgeStampFamily::Nesw;
         // The old flags hold no deck bit either, yet the write still clears the deck and resets
         // its level to 3. The layer's own 9 is left alone.
         c.bridge_layer = BridgeLayer{9, BridgeDirection::EastWest};
         c.has_bridge_deck = true;
         c.bridge_deck_level = 7;
       },
       0,
       [](ResolvedTerrainCell& c) {
         c.has_bridge_deck = false;
         c.bridge_deck_level = 3;
       }},
      {"stamped low layer",
       [](ResolvedTerrainCell& c) {
         c.level = 3;
         c.bridge_facts.family = BridgeStampFamily::Nesw;
         // The Low direction is the one difference from the row above, and it makes the write keep
         // both the deck and its level of 7.
         c.bridge_layer = BridgeLayer{9, BridgeDirection::Low};
         c.has_bridge_deck = true;
         c.bridge_deck_level = 7;
       },
       0, [](ResolvedTerrainCell&) {}},
      {"transition set", [](ResolvedTerrainCell&) {}, 0x200,
       [](ResolvedTerrainCell& c) { c.bridge_transition = true; }},
      {"byte wrap of the deck level", [](ResolvedTerrainCell& c) { c.level = 0xFE; }, 0x180,
       [](ResolvedTerrainCell& c) {
         c.bridge_facts.direction = 6;
         // 0xFE + 4 is 0x102, of which a byte keeps 0x02.
         c.bridge_facts.fixed_deck_level = 2;
         c.has_bridge_deck = true;
         c.bridge_walkable = true;
         c.bridge_deck_level = 2;
       }},
  };
  for (const Case& c : cases) {
    ResolvedTerrainGrid grid = row_major_grid(2, 1);
    c.before(grid.cells.at_mut(1));
    // Brings the hot copies up to date first, so that the empty dirty list checked below says
    // something about the write itself.
    grid.refresh_hot_cells();
    ResolvedTerrainCell expected = grid.cells[1];
    expected.bridge_facts.raw_flags = c.flags;
    c.expected(expected);
    grid.write_native_cell_flags(kCell, c.flags);
    EXPECT_EQ(grid.cells[1], expected) << c.name;
    EXPECT_EQ(grid.cells.hot_cell(1).raw_flags, c.flags) << c.name;
    EXPECT_TRUE(grid.cells.hot_dirty_indices().empty()) << c.name;
  }
}

// Levels are passed signed and stored as a byte, so -2 reads back as 0xFE. The span grows but does
// not shrink: -2 lowers its minimum, 3 falls inside and changes nothing, 6 raises its maximum.
TEST(NativeCellWrites, LevelWidensTheSpanAndMovesDecks) {
  ResolvedTerrainGrid grid = row_major_grid(3, 1);
  grid.level_span = LevelSpan{-1, 4};
  grid.write_native_cell_level(kCell, -2);
  EXPECT_EQ(grid.level_span, (LevelSpan{-2, 4}));
  EXPECT_EQ(grid.cells[1].level, 0xFE);
  EXPECT_EQ(grid.cells[1].bridge_deck_level, 0xFE);
  EXPECT_EQ(grid.cells.hot_cell(1).level, 0xFE);
  grid.write_native_cell_level(kCell, 3);
  EXPECT_EQ(grid.level_span, (LevelSpan{-2, 4}));
  // A NorthSouth layer carries its deck four above the ground, so level 6 puts both deck levels at
  // 10.
  grid.cells.at_mut(1).bridge_layer = BridgeLayer{0, BridgeDirection::NorthSouth};
  grid.write_native_cell_level(kCell, 6);
  EXPECT_EQ(grid.level_span, (LevelSpan{-2, 6}));
  EXPECT_EQ(grid.cells[1].bridge_layer->deck_level, 10);
  EXPECT_EQ(grid.cells[1].bridge_deck_level, 10);
  // A low layer lies on the ground, so level 1 gives 1 for both deck levels.
  grid.cells.at_mut(2).bridge_layer = BridgeLayer{0, BridgeDirection::Low};
  grid.write_native_cell_level(NativeCellIdentity::real(2), 1);
  EXPECT_EQ(grid.cells[2].bridge_layer->deck_level, 1);
  EXPECT_EQ(grid.cells[2].bridge_deck_level, 1);
  // Bit 0x100 lifts the cell's deck level to 2 + 4 = 6, while the low layer itself stays at 2.
  grid.cells.at_mut(2).bridge_facts.raw_flags = 0x100;
  grid.write_native_cell_level(NativeCellIdentity::real(2), 2);
  EXPECT_EQ(grid.cells[2].bridge_layer->deck_level, 2);
  EXPECT_EQ(grid.cells[2].bridge_deck_level, 6);
  EXPECT_DEATH(grid.write_native_cell_level(NativeCellIdentity::real(3), 1), "terrain cell index in range");
}

// The dummy keeps its level signed, and writing it must leave the slope, the requested coordinate
// and the grid's level span untouched.
TEST(NativeCellWrites, DummyAndAnchorWrites) {
  ResolvedTerrainGrid grid = row_major_grid(2, 2);
  grid.shared_cell_dummy.set_level_and_slope(0, 4);
  grid.stamp_dummy_cell_requested_coord(-7, 9);
  grid.write_native_cell_level(NativeCellIdentity::dummy(), -5);
  const auto snapshot = grid.shared_cell_dummy.snapshot();
  EXPECT_EQ(snapshot.level, -5);
  EXPECT_EQ(snapshot.slope_type, 4);
  EXPECT_EQ(grid.dummy_cell_requested_coord(), (std::pair<std::int32_t, std::int32_t>{-7, 9}));
  EXPECT_EQ(grid.level_span, LevelSpan{});
  grid.write_native_cell_flags(NativeCellIdentity::dummy(), 0x180);
  EXPECT_EQ(grid.shared_cell_dummy.raw_flags(), 0x180u);
  grid.write_native_cell_anchor(NativeCellIdentity::dummy(), NativeCellIdentity::real(3));
  EXPECT_EQ(grid.shared_cell_dummy.native_anchor(), NativeCellIdentity::real(3));
  // An anchor is itself an identity, so the dummy can point at a real cell and a real cell at the
  // dummy.
  grid.write_native_cell_anchor(NativeCellIdentity::real(2), NativeCellIdentity::dummy());
  EXPECT_EQ(grid.cells[2].bridge_facts.native_anchor, NativeCellIdentity::dummy());
  EXPECT_EQ(grid.native_cell_anchor(NativeCellIdentity::real(2)), NativeCellIdentity::dummy());
  // Inside a detached run the dummy's level goes to the thread's copy.
  const auto run = grid.shared_cell_dummy.detached_stamps([&] {
    grid.write_native_cell_level(NativeCellIdentity::dummy(), 1);
    return grid.shared_cell_dummy.snapshot().level;
  });
  EXPECT_EQ(run.first, 1);
  EXPECT_TRUE(run.second);
  // The 1 written inside the run was visible there but must not reach the shared dummy, which
  // still holds -5.
  EXPECT_EQ(grid.shared_cell_dummy.snapshot().level, -5);
  EXPECT_DEATH(grid.write_native_cell_anchor(NativeCellIdentity::real(4), std::nullopt), "terrain cell index in range");
}

}  // namespace
