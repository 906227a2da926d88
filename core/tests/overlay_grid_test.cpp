/*
 * Checks the overlay grid as a saved record, as the result of loading a finalized map, and as
 * something writers change during play. Cells are stored row by row at y × width + x, and a second
 * list of wall neighbour counts must have the same length. Saving, loading and building from a map
 * payload each refuse lists that do not fit the width and height. Writers also keep a list of
 * changed cells, which is not saved.
 */
#include "sim/terrain/overlay_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/terrain/overlay_cells.h"
#include "sim/terrain/overlay_grid_finalized.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using sim::intern::InternedId;
using sim::overlay_grid::OverlayCell;
using sim::overlay_grid::OverlayGrid;
using Bytes = std::vector<std::uint8_t>;

OverlayGrid grid_of(std::uint16_t width, std::uint16_t height) {
  OverlayGrid grid;
  grid.width = width;
  grid.height = height;
  // Widened before multiplying, since two large 16-bit sides can overflow an int. Both lists are
  // given this length, as the record requires.
  const std::size_t cells = std::size_t{width} * height;
  grid.cells = util::synced::ChunkedVec<OverlayCell>::filled(OverlayCell{}, cells);
  grid.retained_neighbor_counts = util::synced::ChunkedVec<std::uint8_t>::filled(0, cells);
  return grid;
}

TEST(OverlayGridRecords, LayoutBytesAndRoundTrip) {
  const auto layout = sc::layout::describe<std::optional<OverlayGrid>>();
  ASSERT_TRUE(layout);
  for (const char* line : {"OverlayGrid struct{width:u16,height:u16,cells:seq<OverlayCell>,"
                           "retained_neighbor_counts:seq<u8>}\n",
                           "OverlayCell struct{overlay_id:option<u8>,overlay_data:u8,wall_owner:option<InternedId>,"
                           "rubble_building_type:option<InternedId>}\n"}) {
    EXPECT_NE(layout->find(line), std::string::npos) << line << *layout;
  }
  // A cell is an option tag, the data byte and two more option tags, so an empty one is four zero
  // bytes.
  EXPECT_EQ(*sc::serialize(OverlayCell{}), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(*sc::serialize(OverlayCell{12, 4, std::nullopt, std::nullopt}), (Bytes{1, 12, 4, 0, 0}));
  // Two bytes for the overlay, one for the data, and a tag plus four bytes for each interned id
  // make 13.
  EXPECT_EQ(sc::serialize(OverlayCell{1, 2, InternedId{3}, InternedId{4}})->size(), 13u);
  // A grid without rows is valid: two 16-bit sides and two zero counts.
  EXPECT_EQ(sc::serialize(grid_of(3, 0))->size(), 4u + 8u + 8u);

  OverlayGrid grid = grid_of(20, 15);
  // The last cell of the 20 by 15 grid, at (19, 14).
  grid.cells.write(299) = OverlayCell{7, 1, InternedId{2}, std::nullopt};
  grid.retained_neighbor_counts.write(17) = 3;
  grid.pending_dirty_cells = {299};
  const auto bytes = sc::serialize(grid);
  ASSERT_TRUE(bytes);
  auto read = sc::deserialize<OverlayGrid>(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value.cells, grid.cells);
  EXPECT_EQ(read->value.retained_neighbor_counts, grid.retained_neighbor_counts);
  // The dirty list is left out of the saved bytes, so it comes back empty even though index 299
  // was pending.
  EXPECT_TRUE(read->value.pending_dirty_cells.empty());
  EXPECT_EQ(*sc::serialize(read->value), *bytes);
  // A wall owner must name an interned string of the save.
  EXPECT_TRUE(sim::snapshot::saved_ids::walk(read->value, 3));
  const auto unknown = sim::snapshot::saved_ids::walk(read->value, 2);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().owner(), "OverlayCell");
  EXPECT_EQ(unknown.error().field(), "wall_owner");
}

TEST(OverlayGridRecords, CountsMustMatchTheGrid) {
  struct Case {
    std::size_t cells;
    std::size_t counts;
    std::string error;
  };
  const Case cases[] = {
      {5, 6, "an overlay grid of 3 by 2 cells holds 5 cells"},
      {6, 7, "an overlay grid of 3 by 2 cells holds 7 wall neighbour counts"},
      {6, 0, "an overlay grid of 3 by 2 cells holds 0 wall neighbour counts"},
  };
  for (const Case& c : cases) {
    // The plain fields save without the length check. That is how bytes with mismatched counts can
    // be made here, for the checked OverlayGrid to refuse.
    sim::overlay_grid::OverlayGridFields fields;
    fields.width = 3;
    fields.height = 2;
    fields.cells = util::synced::ChunkedVec<OverlayCell>(std::vector<OverlayCell>(c.cells));
    fields.retained_neighbor_counts = util::synced::ChunkedVec<std::uint8_t>(std::vector<std::uint8_t>(c.counts));
    const auto bytes = sc::serialize(fields);
    ASSERT_TRUE(bytes);
    auto read = sc::deserialize<OverlayGrid>(*bytes);
    ASSERT_FALSE(read) << c.error;
    EXPECT_NE(read.error().message().find(c.error), std::string::npos) << read.error().message();
    OverlayGrid grid;
    // Moves the bad fields into a grid through its base, to show that writing is refused with the
    // same message as reading.
    static_cast<sim::overlay_grid::OverlayGridFields&>(grid) = std::move(fields);
    EXPECT_EQ(sc::serialize(grid).error().message(), c.error);
  }
  // The bad tag is the third byte, where wall_owner begins after an absent overlay and its data.
  EXPECT_EQ(sc::deserialize<OverlayCell>(Bytes{0, 0, 2}).error().message(), "invalid Option tag 2");
  // Here the overlay id and the data are complete, and the input ends where the tag of wall_owner
  // should be.
  EXPECT_EQ(sc::deserialize<OverlayCell>(Bytes{1, 0, 0}).error().message(), "unexpected end of input");
}

// A finalizer that hands back lists of the wrong length is a load error.
TEST(OverlayGridRecords, FinalizedListsOfTheWrongShapeAreRefused) {
  struct Case {
    std::size_t cells;
    std::size_t counts;
    bool taken;
  };
  // The grid is 3 by 2, so 6 and 6 is the one pair that fits; each of the others has a single list
  // of the wrong length.
  for (const Case& c : {Case{6, 6, true}, Case{5, 6, false}, Case{6, 7, false}}) {
    map::authored_overlay::FinalizedOverlayPayload payload;
    payload.cells.assign(c.cells, {3, 1});
    payload.wall_counts.assign(c.counts, 0);
    payload.width = 3;
    payload.height = 2;
    const auto grid = sim::overlay_grid::from_finalized_map_payload(std::move(payload));
    ASSERT_EQ(grid.has_value(), c.taken) << c.cells << " " << c.counts;
    if (grid) {
      // Index 5 is cell (2, 1): 1 × 3 + 2.
      EXPECT_EQ(grid->cells[5].overlay_id, 3);
      EXPECT_EQ(grid->cells[5].overlay_data, 1);
      using sim::overlay_grid::FinalizedOverlayCell;
      EXPECT_TRUE(sim::overlay_grid::holds_finalized_map_cell(*grid, 2, 1, FinalizedOverlayCell::from_parts(3, 1)));
      // The id and the data must both match; the right overlay with data 2 is not the same cell.
      EXPECT_FALSE(sim::overlay_grid::holds_finalized_map_cell(*grid, 2, 1, FinalizedOverlayCell::from_parts(3, 2)));
      EXPECT_FALSE(sim::overlay_grid::holds_finalized_map_cell(*grid, 2, 1, FinalizedOverlayCell::from_parts(255, 1)));
      // The id 255 stands for no overlay. A position off the grid counts as empty, so it matches
      // whatever data comes with it.
      EXPECT_TRUE(sim::overlay_grid::holds_finalized_map_cell(*grid, 3, 0, FinalizedOverlayCell::from_parts(255, 9)));
    } else {
      EXPECT_EQ(grid.error().message(), "the finalized overlays hold " + std::to_string(c.cells) + " cells and " +
                                            std::to_string(c.counts) + " wall counts, not 3 × 2");
    }
  }
}

// Writes off the grid do nothing; each writer lists the cell dirty as its
// kind does.
TEST(OverlayGridCells, WritersTouchOnlyCellsOfTheGridAndListWhatTheyChange) {
  namespace og = sim::overlay_grid;
  OverlayGrid grid = grid_of(4, 3);
  // With a width of 4, x = 4 is just outside. Without a check on x the index would be 4, which is
  // cell (0, 1) of the next row.
  EXPECT_FALSE(og::set_wall_owner(grid, 4, 0, InternedId{2}));
  EXPECT_EQ(og::cell_at(grid, 4, 0), OverlayCell{});
  EXPECT_EQ(og::cell_at(grid, -1, 2), OverlayCell{});

  // No overlay: its data stays and nothing is listed; the crate mark writes
  // anyway.
  EXPECT_FALSE(og::set_overlay_data(grid, 1, 1, 9));
  EXPECT_TRUE(grid.pending_dirty_cells.empty());
  EXPECT_TRUE(og::write_crate_mark_data_field(grid, 1, 1, 9));
  EXPECT_EQ(og::cell_at(grid, 1, 1).overlay_data, 9);
  EXPECT_EQ(grid.pending_dirty_cells, (std::vector<std::size_t>{5}));

  // The bridge identity changes only when it differs, unlisted.
  EXPECT_FALSE(og::write_bridge_overlay_identity(grid, 2, 1, 255));
  EXPECT_TRUE(og::write_bridge_overlay_identity(grid, 2, 1, 24));
  EXPECT_FALSE(og::write_bridge_overlay_identity(grid, 2, 1, 24));
  EXPECT_EQ(grid.pending_dirty_cells.size(), 1u);
  EXPECT_TRUE(og::set_overlay_data(grid, 2, 1, 3));
  EXPECT_TRUE(og::set_wall_owner(grid, 2, 1, InternedId{7}));
  EXPECT_TRUE(og::set_rubble_building_type(grid, 3, 2, InternedId{8}));
  // The indexes are 1 × 4 + 1, 1 × 4 + 2 and 2 × 4 + 3. Cell 6 was changed by two listing writers
  // and still appears once.
  EXPECT_EQ(grid.pending_dirty_cells, (std::vector<std::size_t>{5, 6, 11}));
  // Cells without an overlay are left out, even (1, 1) with its data and (3, 2) with its rubble
  // type.
  EXPECT_EQ(og::occupied_entries(grid), (std::vector<og::OccupiedEntry>{{2, 1, 24, 3}}));

  // Clearing resets the whole record.
  EXPECT_EQ(og::clear_overlay(grid, 2, 1), (std::pair<bool, std::optional<std::uint8_t>>{true, 24}));
  EXPECT_EQ(og::cell_at(grid, 2, 1), OverlayCell{});
  EXPECT_EQ(og::clear_overlay(grid, 2, 1), (std::pair<bool, std::optional<std::uint8_t>>{false, std::nullopt}));
  EXPECT_TRUE(og::occupied_entries(grid).empty());
}

}  // namespace
