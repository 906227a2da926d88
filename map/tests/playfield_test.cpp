/*
 * Checks the playfield's geometry: how its bounds are cut from a map size and a local rectangle,
 * which cells lie inside, and how cells convert to local columns and rows and back. Most tests use
 * the bounds of a 50 by 50 map from fifty() and run a table of cases on both sides of an edge. The
 * edge-cell test depends on the two conversions undoing each other, which the local-coordinates
 * test checks first. The last test fixes the saved byte layout.
 */
#include "map/playfield.h"

#include <gtest/gtest.h>

#include <vector>

#include "util/save_codec/save_codec.h"
#include "util/tests/save_codec_test_support.h"

namespace {

using map::playfield::PackedCell;
using map::playfield::PlayfieldBounds;
using util::rect::Rect;

PlayfieldBounds fifty() { return PlayfieldBounds::from_raw_local_size(50, 50, Rect{0, 0, 50, 50}); }

TEST(PlayfieldBounds, FromLocalSizeClipsAndClamps) {
  struct Case {
    std::int32_t width, height;
    Rect local;
    PlayfieldBounds expected;
  };
  // The expected values are the map width, then left, top, width and height. For 50 by 50 the
  // corner moves in to 2,2, and the far edges stop at 50 - 2 = 48 and 50 - 6 = 44, which leaves 46
  // by 42. The rectangle at 30,40 keeps its corner and gets 48 - 30 = 18 by 44 - 40 = 4.
  const std::vector<Case> cases = {
      {50, 50, {0, 0, 50, 50}, {50, 2, 2, 46, 42}},
      {60, 40, {0, 0, 60, 40}, {60, 2, 2, 56, 32}},
      {50, 50, {10, 5, 20, 15}, {50, 10, 5, 20, 15}},
      // Clipped to the map, then kept 2 and 6 cells short of the far edges.
      {50, 50, {30, 40, 40, 40}, {50, 30, 40, 18, 4}},
      // Outside the map: the zero rectangle before the edges are clamped.
      {50, 50, {60, 60, 10, 10}, {50, 2, 2, 0, 0}},
      {50, 50, {0, 0, 0, 10}, {50, 2, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlayfieldBounds::from_raw_local_size(c.width, c.height, c.local), c.expected)
        << c.local.x << "," << c.local.y << " " << c.local.width << "x" << c.local.height;
  }
}

TEST(PlayfieldBounds, SlopeAdjustedHeight) {
  const PlayfieldBounds b = fifty();  // threshold base + level + 2 * 2 + 4
  EXPECT_EQ(b.slope_adjusted_height(10, 3, 0), 3);
  // At level 3 the threshold is 50 + 3 + 4 + 4 = 61. A sloped cell counts one level more below it
  // and keeps its level from 61 on; the slope's number does not change the amount.
  EXPECT_EQ(b.slope_adjusted_height(60, 3, 4), 4);
  EXPECT_EQ(b.slope_adjusted_height(61, 3, 4), 3);
  EXPECT_EQ(b.slope_adjusted_height(50, -2, 1), -1);
  EXPECT_EQ(b.slope_adjusted_height(56, -2, 1), -2);
}

TEST(PlayfieldBounds, ContainmentEdges) {
  const PlayfieldBounds b = fifty();  // 54 < x + y <= 140, -46 < x - y < 46
  struct Case {
    PackedCell cell;
    std::int8_t level;
    std::uint8_t slope;
    bool geometry;
    bool height_aware;
  };
  // Each level moves both limits on x + y by one, so level 2 asks for 56 < x + y <= 142: 28,27
  // (55) drops out and 71,70 (141) comes in. With a slope, 29,28 (57) is below the threshold of 60
  // and counts as level 3, whose lower limit is 57 itself, so it stays outside, while 30,29 (59)
  // passes.
  const std::vector<Case> cases = {
      {{28, 27}, 0, 0, true, true},
      {{27, 27}, 0, 0, false, false},
      {{70, 70}, 0, 0, true, true},
      {{71, 70}, 0, 0, false, false},
      {{50, 5}, 0, 0, true, true},
      {{51, 5}, 0, 0, false, false},
      {{5, 50}, 0, 0, true, true},
      {{5, 51}, 0, 0, false, false},
      // Raised by its level the cell moves down the screen: the bounds on
      // x + y shift, those on x - y do not.
      {{28, 27}, 2, 0, true, false},
      {{71, 70}, 2, 0, false, true},
      {{51, 5}, 2, 0, false, false},
      // A sloped cell near the top edge counts one level more.
      {{29, 28}, 2, 1, true, false},
      {{30, 29}, 2, 1, true, true},
      {{72, 71}, 2, 1, false, false},
      {{28, 27}, -1, 0, true, true},
      {{27, 27}, -1, 0, false, true},
      {{-1, -1}, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(b.contains_geometry_packed(c.cell), c.geometry) << c.cell.first << "," << c.cell.second;
    EXPECT_EQ(b.contains_height_aware_packed(c.cell, c.level, c.slope), c.height_aware)
        << c.cell.first << "," << c.cell.second << " level " << int{c.level} << " slope " << int{c.slope};
  }
}

TEST(PlayfieldBounds, LocalCoordinates) {
  const PlayfieldBounds even = fifty();
  // The row is x + y - 52 and the column is 23 plus half of x - y, so 3,49 gives 52 - 52 = 0 and
  // 23 - 23 = 0.
  EXPECT_EQ(map::playfield::local_to_packed_cell(even, 0, 0), (PackedCell{3, 49}));
  EXPECT_EQ(map::playfield::cell_to_local_point(even, {3, 49}), (std::pair{0, 0}));
  EXPECT_EQ(map::playfield::cell_to_local_point(even, {0, 0}), (std::pair{23, -52}));
  // x - y odd: the halving floors (toward minus infinity).
  EXPECT_EQ(map::playfield::cell_to_local_point(even, {0, 1}), (std::pair{22, -51}));
  const PlayfieldBounds odd = PlayfieldBounds::from_raw_local_size(51, 50, Rect{0, 0, 51, 50});
  EXPECT_EQ(map::playfield::cell_to_local_point(odd, {0, 1}), (std::pair{23, -52}));
  // Each conversion undoes the other, on both parities of the base.
  for (const PlayfieldBounds& b : {even, odd}) {
    // The odd steps 7 and 3 make columns and rows alternate between even and odd, and the ranges
    // start below zero.
    for (std::int32_t column = -3; column < 50; column += 7) {
      for (std::int32_t row = -5; row < 60; row += 3) {
        const PackedCell cell = map::playfield::local_to_packed_cell(b, column, row);
        EXPECT_EQ(map::playfield::cell_to_local_point(b, cell), (std::pair{column, row})) << column << "," << row;
      }
    }
  }
  // With the bounds at zero the row is simply x + y = 65534, which becomes -2 when packed into 16
  // bits.
  const PlayfieldBounds wide{.base = 0, .off_fc = 0, .off_100 = 0, .off_104 = 0, .off_108 = 0};
  EXPECT_EQ(map::playfield::cell_to_local_packed(wide, {32767, 32767}), (PackedCell{0, -2}));
}

TEST(PlayfieldBounds, EdgeCellMovesTheNearerAxis) {
  const PlayfieldBounds b = fifty();  // half-width 23, half-height 21
  struct Case {
    std::int32_t column, row, inset;
    std::pair<std::int32_t, std::int32_t> expected;
  };
  // The coordinate closer to its middle value is the one that moves; the other stays as it is,
  // even outside the field. 22,2 is 1 from the middle column and 19 from the middle row, so the
  // column goes to 0 + 1. Below the middle the near edge is taken, otherwise the far one, and the
  // inset counts inward. At 23,21 both distances are 0 and the row moves, to 42.
  const std::vector<Case> cases = {
      {5, 20, 0, {5, 0}},    {40, 21, 1, {40, 41}}, {22, 2, 1, {1, 2}},
      {30, 80, 0, {46, 80}}, {23, 21, 0, {23, 42}}, {-4, -4, 0, {-4, 0}},
  };
  for (const Case& c : cases) {
    // Cases are given in local coordinates, so they are converted to a cell first and the result
    // is converted back.
    const PackedCell cell = map::playfield::local_to_packed_cell(b, c.column, c.row);
    const PackedCell edge = map::playfield::playfield_edge_cell(b, cell, c.inset);
    EXPECT_EQ(map::playfield::cell_to_local_point(b, edge), c.expected) << c.column << "," << c.row;
  }
}

TEST(PlayfieldBounds, SizeDiamond) {
  struct Case {
    PackedCell cell;
    bool inside;
  };
  // For 50 by 50 the table fits 50 < x + y <= 150 and -50 < x - y < 50: a sum of 50 is outside and
  // 150 inside, while a difference of 49 is inside and 50 outside.
  const std::vector<Case> cases = {
      {{25, 26}, true}, {{25, 25}, false}, {{75, 75}, true}, {{75, 76}, false}, {{50, 1}, true},
      {{51, 1}, false}, {{1, 50}, true},   {{1, 51}, false}, {{-1, 52}, false}, {{-32768, -32768}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map::playfield::size_diamond_contains(50, 50, c.cell), c.inside) << c.cell.first << "," << c.cell.second;
  }
}

TEST(PlayfieldBounds, CornersAndLeptons) {
  using Corners = std::array<std::pair<std::int32_t, std::int32_t>, 4>;
  // The far corners are inclusive: 2 + 4 - 1 = 5 and 3 + 5 - 1 = 7.
  EXPECT_EQ(map::playfield::rect_playfield_corners(2, 3, 4, 5), (Corners{{{2, 3}, {5, 3}, {2, 7}, {5, 7}}}));
  // Corners wrap at 16 bits: 32767 + 2 - 1 becomes -32768, and -32768 + 0 - 1 becomes 32767.
  EXPECT_EQ(map::playfield::rect_playfield_corners(32767, -32768, 2, 0),
            (Corners{{{32767, -32768}, {-32768, -32768}, {32767, 32767}, {-32768, 32767}}}));
  struct Case {
    std::int32_t lepton;
    std::int16_t cell;
  };
  // A cell is 256 leptons, and the division drops the fraction toward zero, so -255 gives 0 and
  // not -1. 10240000 gives 40000, which wraps to -25536.
  for (const Case& c : std::vector<Case>{{-255, 0}, {-256, -1}, {255, 0}, {256, 1}, {76928, 300}, {10240000, -25536}}) {
    EXPECT_EQ(map::playfield::lepton_to_packed_cell_component(c.lepton), c.cell) << c.lepton;
  }
}

TEST(PlayfieldBounds, SavedForm) {
  const PlayfieldBounds b{.base = 50, .off_fc = -2, .off_100 = 3, .off_104 = 46, .off_108 = 42};
  // Five 32-bit values, low byte first, in the order of the fields; fe ff ff ff is the -2.
  EXPECT_EQ(codec_test::encoded(b), "32 00 00 00 fe ff ff ff 03 00 00 00 2e 00 00 00 2a 00 00 00");
  const auto bytes = util::save_codec::serialize(b);
  ASSERT_TRUE(bytes);
  const auto back = util::save_codec::deserialize<PlayfieldBounds>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, b);
  // Two bytes are cut from the last value, and the read must fail.
  EXPECT_NE(codec_test::read_error<PlayfieldBounds>("32 00 00 00 fe ff ff ff 03 00 00 00 2e 00 00 00 2a 00"), "ok");
}

}  // namespace
