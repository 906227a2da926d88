/*
 * Checks the code that carries bridge stamps into a terrain grid. A slot lands in a real cell when
 * its coordinate is on the map and allocated, and otherwise in one shared dummy cell, whose state
 * the tests read back. The family argument chooses between touching raw flags alone and recording
 * full facts; the runtime route also derives deck level and walkability. Gap writes, overlay
 * placement, and the capture and restore of some flag bits come last.
 */
#include "map/resolved_terrain/bridge_flags.h"

#include <gtest/gtest.h>

#include <vector>

#include "terrain_grid_test_support.h"

namespace {

namespace bf = map::resolved_terrain::bridge_flags;
using map::bridge_facts::BridgeFlagStamp;
using map::bridge_facts::BridgeStampFamily;
using map::bridge_facts::BridgeStampSlot;
using map::cell_grid::NativeCellIdentity;
using map::resolved_terrain::bridge_layer::BridgeDirection;
using map::resolved_terrain::bridge_layer::BridgeLayer;

// Row-major index. The default width fits the 100-wide grids; the 10- and 20-wide ones have to
// pass theirs, or the index names another cell.
std::size_t at(std::uint16_t x, std::uint16_t y, std::uint16_t width = 100) { return std::size_t{y} * width + x; }

TEST(NativeBridgeStampTest, SlotsOffTheMapGoToTheDummy) {
  auto grid = terrain_test::row_major_grid(100, 100);
  std::vector<map::resolved_terrain::terrain_cell::ResolvedTerrainCell> cells = grid.cells.chunks().to_vec();
  const map::resolved_terrain::native_cell::SharedCellDummy dummy;
  // Anchor (0, 10) in direction 6 runs off the west edge, while Opposite and ExtraDir6 land on
  // columns 1 and 2. Native mode stores fewer bits than facts mode: the anchor gets 0x1180 and not
  // 0x11380. ExtraDir6 adds no bit here, yet its cell is still listed as a write, with 0.
  const auto writes = bf::apply_native_bridge_flag_stamp_to_parts(
      cells, 100, 100, nullptr, dummy, BridgeFlagStamp::make(0, 10, 6, true), bf::kNativeStampFamily);
  // Forward1 to Forward3 fold to columns 509 to 511: the dummy.
  EXPECT_EQ(writes, (bf::FlagWrites{{at(0, 10), 0x1180}, {at(1, 10), 0x100}, {at(2, 10), 0}}));
  EXPECT_EQ(cells[at(0, 10)].bridge_facts.raw_flags, 0x1180u);
  // Three slots share the dummy, so their flags add up: Forward3 alone would give 0x1000. The
  // coordinate is that of the last of them, so the order of the slots shows.
  EXPECT_EQ(dummy.retained_bridge_flags(), 0x1100u);
  EXPECT_EQ(dummy.requested_coord(), (std::pair<std::int32_t, std::int32_t>{-3, 10}));
  EXPECT_EQ(cells[at(0, 10)].bridge_facts.family, BridgeStampFamily::None);  // native mode keeps the facts

  // A direction above 7 has no slots; a family from 3 to 254 writes nothing.
  EXPECT_TRUE(bf::apply_native_bridge_flag_stamp_to_parts(cells, 100, 100, nullptr, dummy,
                                                          BridgeFlagStamp::make(5, 5, 8, true), 1)
                  .empty());
  EXPECT_TRUE(bf::apply_native_bridge_flag_stamp_to_parts(cells, 100, 100, nullptr, dummy,
                                                          BridgeFlagStamp::make(5, 5, 0, true), 7)
                  .empty());
}

TEST(NativeBridgeStampTest, FactsModeRecordsTheAnchorIdentity) {
  std::vector<bool> mask(100 * 100, true);
  // Cell (50, 50) lies on the map but is unallocated, so the anchor slot goes to the dummy just as
  // an off-map one would. Forward1 at (50, 49) is real and stores an identity that names the dummy
  // instead of index 5050.
  mask[at(50, 50)] = false;
  auto grid = terrain_test::masked_grid(100, 100, mask);
  const auto& dummy = grid.shared_cell_dummy;
  bf::apply_native_bridge_flag_stamp_to_parts(grid.cells, 100, 100, &mask, dummy,
                                              BridgeFlagStamp::make(50, 50, 0, true), 1);
  // The unallocated anchor cell is the dummy; the slots that keep an anchor
  // point at it.
  EXPECT_EQ(grid.cells[at(50, 49)].bridge_facts.native_anchor, NativeCellIdentity::dummy());
  EXPECT_EQ(grid.cells[at(50, 49)].bridge_facts.family, BridgeStampFamily::Nesw);
  EXPECT_EQ(dummy.overlay_identity_state().second, 0);

  const auto writes = bf::apply_native_bridge_flag_stamp_to_parts(grid.cells, 100, 100, &mask, dummy,
                                                                  BridgeFlagStamp::make(20, 20, 6, true), 2);
  EXPECT_EQ(writes.size(), 6u);
  EXPECT_EQ(grid.cells[at(21, 20)].bridge_facts.native_anchor, NativeCellIdentity::real(at(20, 20)));
  bf::apply_native_bridge_flag_stamp_to_parts(grid.cells, 100, 100, &mask, dummy,
                                              BridgeFlagStamp::make(20, 20, 6, false), 2);
  // These columns are Forward1, Forward2, Opposite and ExtraDir6; 17 is left out since Forward3
  // keeps no record. native_anchor goes too, which apply_bridge_fact_slot alone does not do, so
  // the stamp function must drop it itself.
  for (const std::uint16_t x : {19, 18, 21, 22}) {
    EXPECT_EQ(grid.cells[at(x, 20)].bridge_facts.native_anchor, std::nullopt) << x;
    EXPECT_EQ(grid.cells[at(x, 20)].bridge_facts.family, BridgeStampFamily::None) << x;
  }
}

TEST(RuntimeBridgeStampTest, StampsDeriveTheCellsBridgeFields) {
  auto grid = terrain_test::row_major_grid(20, 20);
  for (std::size_t i = 0; i < grid.cells.len(); ++i) grid.cells.at_mut(i).level = 2;
  grid.cells.at_mut(at(5, 3, 20)).bridge_layer = BridgeLayer{0, BridgeDirection::Low};
  grid.cells.at_mut(at(5, 6, 20)).overlay_blocks = true;
  const auto writes = bf::apply_runtime_bridge_mark_stamp(grid, BridgeFlagStamp::make(5, 5, 0, true), 1);
  EXPECT_EQ(writes.size(), 5u);
  const auto& anchor = grid.cells[at(5, 5, 20)];
  EXPECT_EQ(anchor.bridge_facts.raw_flags, 0x11B80u);
  // The deck lies four levels above the ground: 2 + 4 = 6.
  EXPECT_EQ(anchor.bridge_facts.fixed_deck_level, 6);
  EXPECT_TRUE(anchor.has_bridge_deck && anchor.bridge_walkable && anchor.bridge_transition);
  EXPECT_EQ(anchor.bridge_deck_level, 6);
  // The hot cell holds a second copy of the flags, which the stamp has to refresh, or readers of
  // the hot data would see the old word.
  EXPECT_EQ(grid.cells.hot_cell(at(5, 5, 20)).raw_flags, 0x11B80u);
  // Forward2 over a low layer: the layer stays at the ground.
  const auto& forward2 = grid.cells[at(5, 3, 20)];
  EXPECT_EQ(forward2.bridge_layer, (BridgeLayer{2, BridgeDirection::Low}));
  EXPECT_FALSE(forward2.bridge_transition);
  EXPECT_FALSE(grid.cells[at(5, 6, 20)].bridge_walkable);
  EXPECT_EQ(grid.corrected_high_bridge_deck_at(at(5, 4, 20)), 6);

  // Cleared again: a high layer loses its deck, the transition bit stays.
  grid.cells.at_mut(at(5, 4, 20)).bridge_layer = BridgeLayer{6, BridgeDirection::EastWest};
  bf::apply_runtime_bridge_mark_stamp(grid, BridgeFlagStamp::make(5, 5, 0, false), 1);
  const auto& cleared = grid.cells[at(5, 4, 20)];
  EXPECT_TRUE(cleared.has_bridge_deck);  // the clear forgot the family: no lift-off
  EXPECT_TRUE(cleared.bridge_transition);
}

// The coordinate argument decides the target, not the stamp: Opposite of (4, 4) in direction 6
// would be (5, 4), but (-1, 4) is passed and goes to the dummy. The result is false with index 0
// both for no coordinate and for the dummy, so the index means a cell only when the flag is true.
TEST(AuthoredBridgeSlotTest, RealSlotsGetADeckAndTheDummyItsState) {
  auto grid = terrain_test::row_major_grid(10, 10);
  grid.cells.at_mut(at(4, 4, 10)).level = 3;
  const auto stamp = BridgeFlagStamp::make(4, 4, 6, true);
  const auto anchor = NativeCellIdentity::real(at(4, 4, 10));
  EXPECT_EQ(bf::apply_authored_bridge_flag_slot(grid, anchor, stamp, BridgeStampFamily::Nesw, BridgeStampSlot::Anchor,
                                                std::pair{4, 4}),
            (std::pair<bool, std::size_t>{true, at(4, 4, 10)}));
  EXPECT_EQ(grid.cells[at(4, 4, 10)].bridge_facts.fixed_deck_level, 7);
  EXPECT_EQ(bf::apply_authored_bridge_flag_slot(grid, anchor, stamp, BridgeStampFamily::Nesw, BridgeStampSlot::Forward1,
                                                std::nullopt),
            (std::pair<bool, std::size_t>{false, 0}));
  EXPECT_EQ(bf::apply_authored_bridge_flag_slot(grid, anchor, stamp, BridgeStampFamily::Nesw, BridgeStampSlot::Opposite,
                                                std::pair{-1, 4}),
            (std::pair<bool, std::size_t>{false, 0}));
  EXPECT_EQ(grid.shared_cell_dummy.native_anchor(), anchor);
  // 9 is what bridge_setter_state gives for direction 6.
  EXPECT_EQ(grid.shared_cell_dummy.overlay_identity_state().second, 9);
  EXPECT_EQ(grid.shared_cell_dummy.requested_coord(), (std::pair<std::int32_t, std::int32_t>{-1, 4}));
}

// Opening leaves 0x800 and 0x400 both set; closing takes 0x800 away but keeps 0x400, so the cell
// does not return to its earlier 0x800. Off the map the same words come from the dummy, with false
// and index 0.
TEST(BridgeGapWriteTest, OpeningThenClosingLeavesTheClearedMark) {
  auto grid = terrain_test::row_major_grid(100, 10);
  grid.cells.at_mut(at(3, 4)).bridge_facts.raw_flags = 0x800;
  EXPECT_EQ(bf::apply_bridge_gap_flag_write(grid, 3, 4, true), (bf::GapWrite{true, at(3, 4), 0xC00}));
  EXPECT_EQ(bf::apply_bridge_gap_flag_write(grid, 3, 4, false), (bf::GapWrite{true, at(3, 4), 0x400}));
  EXPECT_EQ(bf::apply_bridge_gap_flag_write(grid, -1, 5, true), (bf::GapWrite{false, 0, 0xC00}));
  EXPECT_EQ(grid.shared_cell_dummy.requested_coord(), (std::pair<std::int32_t, std::int32_t>{-1, 5}));
  EXPECT_EQ(bf::apply_bridge_gap_flag_write(grid, -1, 5, false), (bf::GapWrite{false, 0, 0x400}));
}

TEST(RuntimeOverlayBridgeTest, BridgeOverlaysSetTheDeckOthersNothing) {
  auto grid = terrain_test::row_major_grid(10, 10);
  grid.cells.at_mut(at(2, 2, 10)).level = 3;
  grid.cells.at_mut(at(3, 2, 10)).level = 3;
  const auto before = grid.cells[at(2, 2, 10)];
  bf::set_runtime_overlay_bridge_identity(grid, 2, 2, 26);
  // Column 10 is one past the edge. Unchecked, its row-major index would be 30, which is the cell
  // (0, 3).
  bf::set_runtime_overlay_bridge_identity(grid, 10, 2, 24);
  EXPECT_EQ(grid.mutation_epoch, 0u);
  EXPECT_EQ(grid.cells[at(2, 2, 10)], before);
  // Overlay 25 puts the deck four above level 3, at 7. Overlay 74 below is a low bridge whose deck
  // stays at the ground, 3. The epoch rises by one for each of these two calls and not for the
  // ignored ones.
  bf::set_runtime_overlay_bridge_identity(grid, 2, 2, 25);
  EXPECT_EQ(grid.cells[at(2, 2, 10)].bridge_layer, (BridgeLayer{7, BridgeDirection::NorthSouth}));
  EXPECT_TRUE(grid.cells[at(2, 2, 10)].bridge_walkable);
  bf::set_runtime_overlay_bridge_identity(grid, 3, 2, 74);
  EXPECT_EQ(grid.cells[at(3, 2, 10)].bridge_layer, (BridgeLayer{3, BridgeDirection::Low}));
  EXPECT_EQ(grid.cells[at(3, 2, 10)].bridge_deck_level, 3);
  EXPECT_FALSE(grid.cells[at(3, 2, 10)].bridge_walkable);
  EXPECT_EQ(grid.mutation_epoch, 2u);
}

TEST(RealCellBridgeFlagsTest, CaptureAndRestoreCheckTheShape) {
  std::vector<bool> mask(100 * 100, true);
  mask[7] = false;
  auto grid = terrain_test::masked_grid(100, 100, mask);
  // The word is 0x21780 in all. The capture keeps the bits in 0x1D80, so 0x20000 and 0x200 drop
  // out and 0x1580 remains.
  grid.cells.at_mut(3).bridge_facts.raw_flags = 0x21180 | 0x600;
  const auto captured = bf::capture_real_cell_bridge_flags_0x1180(grid);
  EXPECT_EQ(captured.flags_or_unallocated[3], 0x1580);
  EXPECT_EQ(captured.flags_or_unallocated[7], bf::kUnallocatedCellFlags);
  const auto before = grid.cells.chunks().to_vec();
  EXPECT_TRUE(bf::restore_real_cell_bridge_flags_0x1180(grid, captured));
  EXPECT_EQ(grid.cells.chunks().to_vec(), before);

  auto changed = captured;
  changed.set_allocated_cell(3, 0x180);
  changed.set_allocated_cell(1u << 20, 0x180);  // past the list: ignored
  EXPECT_TRUE(bf::restore_real_cell_bridge_flags_0x1180(grid, changed));
  EXPECT_EQ(grid.cells[3].bridge_facts.raw_flags, 0x20180u | 0x200);  // bits outside 0x1D80 kept

  struct Case {
    const char* name;
    bf::RealCellBridgeFlags0x1180 flags;
  };
  auto taller = captured;
  taller.height = 101;
  EXPECT_FALSE(bf::bridge_flag_authority_matches_shape(grid, taller));
  EXPECT_TRUE(bf::bridge_flag_authority_matches_shape(grid, captured));
  auto foreign = captured;
  foreign.flags_or_unallocated[0] = 0x2000;
  auto unmarked = captured;
  unmarked.flags_or_unallocated[7] = 0;
  auto marked = captured;
  marked.flags_or_unallocated[8] = bf::kUnallocatedCellFlags;
  // Each copy still holds 0x1580 for cell 3, while the grid now has 0x180 in those bits. Two of
  // the bad entries sit at 7 and 8, so a restore that wrote as it checked would already have
  // altered cell 3, and the test after the loop would fail.
  for (const Case& c : {Case{"another shape", taller}, Case{"foreign bits", foreign},
                        Case{"unallocated cell unmarked", unmarked}, Case{"allocated cell marked", marked}}) {
    EXPECT_FALSE(bf::restore_real_cell_bridge_flags_0x1180(grid, c.flags)) << c.name;
  }
  EXPECT_EQ(grid.cells[3].bridge_facts.raw_flags, 0x20180u | 0x200);

  // Without a mask the unallocated mark is refused like any foreign bit.
  auto plain = terrain_test::row_major_grid(100, 100);
  // The shape is the same 100 x 100, so the refusal comes from the mark at index 7 and not from
  // the size.
  EXPECT_FALSE(bf::restore_real_cell_bridge_flags_0x1180(plain, captured));
}

}  // namespace
