/*
 * Pins down the conversions between map cells and screen pixels with fixed numbers, then the parts
 * built on them. A cell covers 60 by 30 pixels; a step in x moves it 30 right and 15 down, a step
 * in y 30 left and 15 down, and a level lifts it by 15. Picking a cell from a screen point asks a
 * lookup for levels and bridges, here a hand-filled fake, and the lookup backed by a terrain grid
 * is checked by itself. The last tests build the drawable grid and the playfield box, whose bounds
 * follow from the same projection.
 */
#include "map/iso_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "terrain_grid_test_support.h"
#include "util/rect.h"

namespace {

using map::iso_geometry::build_terrain_grid_from_resolved;
using map::iso_geometry::GridTacticalLookup;
using map::iso_geometry::iso_to_screen;
using map::iso_geometry::PlayfieldPresentationGeometry;
using map::iso_geometry::screen_to_cell_tactical_inverse;
using map::iso_geometry::screen_to_iso;
using map::iso_geometry::screen_to_plane_leptons;
using map::iso_geometry::ScreenPoint;
using map::iso_geometry::tactical_scan_rows;
using map::iso_geometry::TacticalCellLookup;
using map::iso_geometry::TerrainCell;
using map::iso_geometry::TerrainGrid;

using Cell = std::pair<std::uint16_t, std::uint16_t>;

// Levels and bridge cells by coordinate; every other cell is flat ground.
class FakeLookup final : public TacticalCellLookup {
 public:
  std::map<Cell, std::int8_t> levels;
  std::map<Cell, bool> bridges;  // the second flag
  std::map<Cell, std::int8_t> bases;
  // Not derived from levels: a test that raises a cell has to set this too.
  std::int8_t max_level = 0;
  std::int8_t min_level = 0;

  std::string debug() const override { return "FakeLookup"; }
  // A cell that is not listed counts as level 0 instead of nullopt, so the fake has no map edge.
  std::optional<std::int8_t> cell_level(std::uint16_t x, std::uint16_t y) const override {
    const auto found = levels.find({x, y});
    return found == levels.end() ? std::int8_t{0} : found->second;
  }
  std::optional<std::pair<bool, bool>> bridge_cell(std::uint16_t x, std::uint16_t y) const override {
    const auto found = bridges.find({x, y});
    if (found == bridges.end()) return std::pair{false, false};
    return std::pair{true, found->second};
  }
  std::optional<std::int8_t> corrected_bridge_base_level(std::int16_t x, std::int16_t y) const override {
    const auto found = bases.find({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
    if (found == bases.end()) return std::nullopt;
    return found->second;
  }
  std::int8_t max_cell_level() const override { return max_level; }
  std::int8_t min_cell_level() const override { return min_level; }
};

// Halves round away from zero, and the result must fit 0 to 65535 for the cast to be defined.
Cell picked(const map::iso_geometry::TacticalHit& hit) {
  return {static_cast<std::uint16_t>(std::round(hit.ix)), static_cast<std::uint16_t>(std::round(hit.iy))};
}

TEST(IsoGeometry, ProjectionsBothWays) {
  struct Case {
    std::uint16_t x, y;
    std::int8_t level;
    ScreenPoint screen;
  };
  for (const Case& c : {Case{0, 0, 0, {-30, 15}}, Case{1, 0, 0, {0, 30}}, Case{0, 0, 1, {-30, 0}},
                        Case{0, 3, -2, {-120, 90}}, Case{65535, 65535, 0, {-30, 1966065}}}) {
    EXPECT_EQ(iso_to_screen(c.x, c.y, c.level), c.screen) << c.x << "," << c.y;
  }
  // Not the inverse of iso_to_screen: (-30, 15) is where cell (0, 0) is drawn but comes back as
  // (-1, 0), and (0, 30), drawn for (1, 0), comes back as (0, 0).
  EXPECT_EQ(screen_to_iso(-30, 15), (ScreenPoint{-1, 0}));
  EXPECT_EQ(screen_to_iso(0, 30), (ScreenPoint{0, 0}));
}

TEST(IsoGeometry, ScreenToPlaneLeptons) {
  struct Case {
    float sx, sy;
    std::array<std::int32_t, 3> leptons;
  };
  // The expected values floor the point to whole pixels first; x is then 256 * (sx / 60 + (sy -
  // 15) / 30), cut towards zero, and y has the sx term negated. So -0.5 counts as pixel -1, and
  // 256 / 60 = 4.27 gives -4 and 4, while (0.9, 15.5) counts as (0, 15) and gives zeros.
  for (const Case& c : {Case{0, 15, {0, 0, 0}}, Case{0, 45, {256, 256, 0}}, Case{30, 15, {128, -128, 0}},
                        Case{-30, 0, {-256, 0, 0}}, Case{0.9F, 15.5F, {0, 0, 0}}, Case{-0.5F, 15, {-4, 4, 0}}}) {
    EXPECT_EQ(screen_to_plane_leptons(c.sx, c.sy), c.leptons) << c.sx << "," << c.sy;
  }
  // Not a number and beyond the integer range: defined, wrapped answers.
  (void)screen_to_plane_leptons(std::numeric_limits<float>::quiet_NaN(), 1e30F);
}

TEST(IsoGeometry, ScanRowsFollowTheLevelSpan) {
  struct Case {
    std::int8_t max, min;
    std::int64_t rows;
  };
  // Top levels of 4 and -3 both leave 180 rows, and 10 raises that to 210. A lowest level below
  // zero adds 15 rows per level and one more: -2 gives 180 + 31 = 211, -1 gives 180 + 16 = 196.
  for (const Case& c : {Case{4, 0, 180}, Case{10, 0, 210}, Case{-3, 0, 180}, Case{4, -2, 211}, Case{0, -1, 196}}) {
    EXPECT_EQ(tactical_scan_rows(c.max, c.min), c.rows) << int{c.max} << " " << int{c.min};
  }
}

TEST(IsoGeometry, TacticalInverseOnFlatAndRaisedGround) {
  const ScreenPoint point{0, 150};
  const auto fallback = screen_to_cell_tactical_inverse(nullptr, {0, 0}, point);
  EXPECT_FALSE(fallback.on_surface);
  EXPECT_EQ(picked(fallback), (Cell{4, 4}));

  FakeLookup flat;
  EXPECT_EQ(screen_to_cell_tactical_inverse(&flat, {0, 0}, point), fallback);

  FakeLookup raised;
  raised.max_level = 2;
  for (std::uint16_t i = 0; i < 12; ++i) raised.levels[{i, i}] = 2;
  // Cell (4, 4) at level 0 and cell (5, 5) at level 2 are both drawn at (-30, 135), with (0, 150)
  // in their middle. Raising the diagonal therefore moves the pick from (4, 4) to exactly (5, 5).
  const auto hit = screen_to_cell_tactical_inverse(&raised, {0, 0}, point);
  EXPECT_TRUE(hit.on_surface);
  EXPECT_EQ(hit.ix, 5.0F);
  EXPECT_EQ(hit.iy, 5.0F);
  // The origin shifts the screen point.
  EXPECT_EQ(screen_to_cell_tactical_inverse(&raised, {10, 20}, {10, 170}), hit);
}

TEST(IsoGeometry, TacticalInverseOnBridges) {
  struct Case {
    const char* name;
    float py;
    bool west_bridge;
    bool on_surface;
    Cell expected;
  };
  // Cell (5, 5) is a bridge cell (second flag clear) on flat ground; its top
  // is at screen row 165.
  for (const Case& c : {Case{"deck beside a bridge neighbour", 150, true, true, {5, 5}},
                        Case{"no neighbour: flat ground, the fallback", 150, false, false, {4, 4}},
                        Case{"below the top: step south", 170, false, true, {5, 6}}}) {
    FakeLookup lookup;
    lookup.bridges[{5, 5}] = false;
    // At row 150 the deck is hit only with this second bridge cell; without it the same point
    // falls through to the ground pick (4, 4).
    if (c.west_bridge) lookup.bridges[{4, 5}] = false;
    const auto hit = screen_to_cell_tactical_inverse(&lookup, {0, 0}, {0, c.py});
    EXPECT_EQ(hit.on_surface, c.on_surface) << c.name;
    EXPECT_EQ(picked(hit), c.expected) << c.name;
  }
}

TEST(IsoGeometry, GridLookupReadsLevelsBridgesAndDecks) {
  auto grid = terrain_test::row_major_grid(4, 4);
  // Row-major with width 4: index 5 is cell (1, 1) and index 6 is (2, 1).
  grid.cells.at_mut(5).level = 3;
  grid.cells.at_mut(6).bridge_facts.raw_flags = 0x900;
  grid.level_span = {-1, 3};
  const GridTacticalLookup lookup(grid);
  EXPECT_EQ(lookup.cell_level(1, 1), std::int8_t{3});
  // x has to be checked against the width: 0 * 4 + 4 is a valid index, but it belongs to cell (0,
  // 1).
  EXPECT_EQ(lookup.cell_level(4, 0), std::nullopt);
  EXPECT_EQ(lookup.bridge_cell(2, 1), (std::pair{true, true}));
  EXPECT_EQ(lookup.bridge_cell(1, 1), (std::pair{false, false}));
  EXPECT_EQ(lookup.corrected_bridge_base_level(2, 1), std::nullopt);
  EXPECT_EQ(lookup.max_cell_level(), 3);
  EXPECT_EQ(lookup.min_cell_level(), -1);
}

TEST(IsoGeometry, TerrainGridDrawsClearTilesAndSortsByRow) {
  auto grid = terrain_test::row_major_grid(2, 2);
  grid.clear_tile_id = 9;
  grid.tile_registry_len = 100;
  struct Case {
    std::int32_t tile;
    bool filled_clear;
    std::uint16_t drawn;
    std::uint8_t sub_tile;
  };
  // The clear tile 9 replaces 65535, an index equal to the registry length and a cell marked
  // filled_clear. It also resets the sub tile to 0, though each cell is given 2 below.
  const Case cases[] = {{65535, false, 9, 0}, {100, false, 9, 0}, {40, true, 9, 0}, {40, false, 40, 2}};
  for (std::size_t i = 0; i < 4; ++i) {
    auto& cell = grid.cells.at_mut(i);
    cell.final_tile_index = cases[i].tile;
    cell.final_sub_tile = 2;
    cell.filled_clear = cases[i].filled_clear;
  }
  grid.cells.at_mut(3).level = 3;  // (1, 1) raised to the top row

  const TerrainGrid drawn = build_terrain_grid_from_resolved(grid, std::vector<std::uint16_t>{7});
  ASSERT_EQ(drawn.cells.size(), 4u);
  // Sorted by screen row: (1, 1) at 45 - 45 = 0, then (0, 0) at 15. The other two tie at 30 and
  // keep their grid order.
  const std::vector<Cell> order = {{1, 1}, {0, 0}, {1, 0}, {0, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    const TerrainCell& cell = drawn.cells[i];
    EXPECT_EQ((Cell{cell.x, cell.y}), order[i]);
    const Case& c = cases[std::size_t{cell.y} * 2 + cell.x];
    EXPECT_EQ(cell.tile, c.drawn);
    EXPECT_EQ(cell.sub_tile, c.sub_tile);
    EXPECT_EQ(cell.tint, (std::array<float, 3>{1, 1, 1}));
  }
  // The left edge is cell (0, 1) at -60 and the right edge cell (1, 0) at 0 + 60, so the width is
  // 120; the rows run from 0 to 30 + 30.
  EXPECT_EQ(drawn.origin, (ScreenPoint{-60, 0}));
  EXPECT_EQ(drawn.size, (ScreenPoint{120, 60}));
  EXPECT_EQ(drawn.bridge_middle_tiles, (std::vector<std::uint16_t>{7}));

  // The mask is shorter than the grid: cells 2 and 3 have no entry and are dropped like cell 1.
  grid.native_allocated.emplace(std::vector<bool>{true, false});
  const TerrainGrid masked = build_terrain_grid_from_resolved(grid, std::nullopt);
  ASSERT_EQ(masked.cells.size(), 1u);
  EXPECT_EQ(masked.origin, (ScreenPoint{-30, 15}));

  const TerrainGrid empty = build_terrain_grid_from_resolved(terrain_test::row_major_grid(0, 0), std::nullopt);
  constexpr float kLargest = std::numeric_limits<float>::max();
  // With no cell to narrow them the bounds keep their start values, and the size overflows to
  // minus infinity.
  EXPECT_EQ(empty.origin, (ScreenPoint{kLargest, kLargest}));
  EXPECT_TRUE(std::isinf(empty.size[0]) && empty.size[0] < 0);
}

TEST(IsoGeometry, PlayfieldGeometryCoversTheCellsInside) {
  // Inside: 54 < x + y <= 140 and -46 < x - y < 46.
  const auto bounds = map::playfield::PlayfieldBounds::from_raw_local_size(50, 50, util::rect::Rect{0, 0, 50, 50});
  TerrainGrid grid;
  for (const Cell& cell : {Cell{28, 27}, Cell{27, 27}, Cell{70, 70}}) {
    TerrainCell drawn;
    drawn.x = cell.first;
    drawn.y = cell.second;
    // Has no effect on the box: with the level counted, cell (28, 27) would start at row 765
    // instead of 840.
    drawn.level = 5;
    grid.cells.push_back(drawn);
  }
  const auto geometry = PlayfieldPresentationGeometry::from_grid(grid, bounds);
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(geometry->cells, 2u);
  EXPECT_EQ(geometry->origin, (ScreenPoint{-30, 840}));
  // Cell (70, 70) starts at row 2115 and ends at 2145, and 2145 - 840 = 1305. Cell (27, 27) has
  // the sum 54, just outside.
  EXPECT_EQ(geometry->size, (ScreenPoint{90, 1305}));

  // Leaves only the outside cell (27, 27): with nothing inside there is no geometry at all, not an
  // empty one.
  grid.cells.resize(2);
  grid.cells.erase(grid.cells.begin());
  EXPECT_EQ(PlayfieldPresentationGeometry::from_grid(grid, bounds), std::nullopt);
}

}  // namespace
