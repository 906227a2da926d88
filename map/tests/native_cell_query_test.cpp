/*
 * Tests the queries that look up, walk and read terrain cells by identity. A lookup gives a real
 * cell or the dummy, and a miss stamps the requested coordinate into the dummy, which neighbor
 * then uses as its starting point. A canonical query shares the grid's dummy, so its misses show
 * up in the grid, while an isolated query works on a copy. Further tests cover bridge, water and
 * waterfall tile sets, tile draw heights, tube probes and a cursor that steps over the playfield.
 */
#include "map/resolved_terrain/native_cell_query.h"

#include <gtest/gtest.h>

#include <vector>

#include "terrain_grid_test_support.h"

namespace {

using map::cell_grid::NativeCellIdentity;
using map::playfield::PlayfieldBounds;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::native_cell::NativeCellQuery;
using map::resolved_terrain::native_cell::NativeLocalCellCursor;
using map::resolved_terrain::terrain_cell::PristineTmpHeader;
using terrain_test::row_major_grid;

using Coord = std::pair<std::int32_t, std::int32_t>;
using Cell16 = std::pair<std::int16_t, std::int16_t>;

// Land type of a tunnel cell. It is only half of the tube test: the cell also needs a tube index
// that exists in the grid.
constexpr std::uint8_t kTunnel = 10;

// A 4 x 4 grid with two tubes; the cells listed are tunnel cells of tube 0.
ResolvedTerrainGrid tube_grid(const std::vector<Cell16>& tube_cells) {
  ResolvedTerrainGrid grid = row_major_grid(4, 4);
  // Two tubes make ordinals 0 and 1 valid and 2 the first invalid one, which the tube test below
  // relies on. They exist even when no cell is a tunnel.
  grid.tube_facts.resize(2);
  for (const auto& [x, y] : tube_cells) {
    const std::size_t i = std::size_t(y) * 4 + std::size_t(x);
    grid.cells.at_mut(i).land_type = kTunnel;
    grid.native_tube_indices[i] = map::tube_facts::NativeTubeCellIndex::from_registry_ordinal(0);
  }
  // Runs after the land types are written, so that what the grid derives from its cells matches
  // them.
  grid.refresh_hot_cells();
  return grid;
}

TEST(NativeCellQuery, WorldPositions) {
  const ResolvedTerrainGrid grid = row_major_grid(4, 4);
  const NativeCellQuery query = NativeCellQuery::canonical(grid);
  struct Case {
    std::int32_t x, y;
    std::optional<std::size_t> index;
    Coord stamp;  // of a miss
  };
  // A cell is 256 units wide, so 1023 / 256 = 3 is the last column and 1024 is the first miss. In
  // the last row the cut applies to the stamp and not to the lookup: (1, 0) is on the map, yet the
  // result is a miss.
  const std::vector<Case> cases = {
      {-100, 300, 4, {}},  // divided toward zero: (0, 1)
      {-256, 0, std::nullopt, {-1, 0}},
      {1023, 1023, 15, {}},
      {1024, 0, std::nullopt, {4, 0}},
      {256 * 512, 256, 8, {}},                 // cell (512, 1) numbers as (0, 2)
      {-0x7FFFFFFF, 5, std::nullopt, {1, 0}},  // -8388607 cells, cut to 16 bits
  };
  for (const Case& c : cases) {
    // A marker that no row expects as its stamp, so an unwanted write and a missing one both show.
    // find_world must leave it in place; lookup_world may replace it, but only on a miss.
    grid.stamp_dummy_cell_requested_coord(77, 77);
    EXPECT_EQ(query.find_world(c.x, c.y), c.index) << c.x << "," << c.y;
    EXPECT_EQ(grid.dummy_cell_requested_coord(), (Coord{77, 77}));
    const NativeCellIdentity identity = query.lookup_world(c.x, c.y);
    if (c.index) {
      EXPECT_EQ(identity, NativeCellIdentity::real(*c.index));
      EXPECT_EQ(grid.dummy_cell_requested_coord(), (Coord{77, 77}));
    } else {
      EXPECT_EQ(identity, NativeCellIdentity::dummy());
      EXPECT_EQ(grid.dummy_cell_requested_coord(), c.stamp) << c.x << "," << c.y;
    }
  }
}

TEST(NativeCellQuery, NeighboursAndIsolation) {
  const ResolvedTerrainGrid grid = row_major_grid(6, 6);
  const NativeCellQuery query = NativeCellQuery::canonical(grid);
  const NativeCellIdentity corner = NativeCellIdentity::real(5);  // (5, 0)
  // Directions 8 and 0xFFFFFFFF give the starting cell back, be it real or the dummy.
  EXPECT_EQ(query.neighbor(corner, 8), corner);
  EXPECT_EQ(query.neighbor(NativeCellIdentity::dummy(), 0xFFFFFFFF), NativeCellIdentity::dummy());
  // Direction 0 is one row up, so (5, 0) leads to (5, -1), which misses and is stamped.
  EXPECT_EQ(query.neighbor(corner, 0), NativeCellIdentity::dummy());
  EXPECT_EQ(grid.dummy_cell_requested_coord(), (Coord{5, -1}));
  EXPECT_EQ(query.neighbor(corner, 5), NativeCellIdentity::real(10));  // (4, 1)
  grid.stamp_dummy_cell_requested_coord(-1, 3);
  // From the dummy, the step starts at its stamped coordinate: direction 2 adds one to x, so (-1,
  // 3) leads to (0, 3), index 3 * 6 = 18. The hit leaves the stamp at (-1, 3), which the isolated
  // query below picks up.
  EXPECT_EQ(query.neighbor(NativeCellIdentity::dummy(), 2), NativeCellIdentity::real(18));  // (0, 3)
  EXPECT_EQ(query.coord(NativeCellIdentity::real(18)), (Cell16{0, 3}));

  const NativeCellQuery isolated = NativeCellQuery::isolated(grid);
  EXPECT_FALSE(isolated.dummy().same_identity(grid.shared_cell_dummy));
  EXPECT_EQ(isolated.coord(NativeCellIdentity::dummy()), (Cell16{-1, 3}));  // a copy of the state
  // This miss moves the isolated dummy alone; the grid's own must stay at (-1, 3).
  EXPECT_EQ(isolated.lookup(-9, -9), NativeCellIdentity::dummy());
  EXPECT_EQ(isolated.coord(NativeCellIdentity::dummy()), (Cell16{-9, -9}));
  EXPECT_EQ(grid.dummy_cell_requested_coord(), (Coord{-1, 3}));
  // With false the query shares the grid's dummy; with true it gets its own, so its misses do not
  // reach the grid.
  EXPECT_TRUE(NativeCellQuery::for_local_input(grid, false).dummy().same_identity(grid.shared_cell_dummy));
  EXPECT_FALSE(NativeCellQuery::for_local_input(grid, true).dummy().same_identity(grid.shared_cell_dummy));
}

TEST(NativeCellQuery, ReadsByIdentity) {
  ResolvedTerrainGrid grid = row_major_grid(3, 3);
  auto& cell = grid.cells.at_mut(4);
  // Levels are signed bytes, so 0xFE is read back as -2 by the projection view.
  cell.level = 0xFE;
  cell.slope_type = 3;
  cell.land_type = 6;
  cell.zone_type = 2;
  cell.bridge_facts.raw_flags = 0x11F80;
  cell.final_tile_index = 40;
  cell.final_sub_tile = 2;
  cell.accepts_smudge = true;
  cell.bridge_facts.native_anchor = NativeCellIdentity::real(1);
  grid.refresh_hot_cells();
  grid.shared_cell_dummy.set_land_type(3);
  grid.shared_cell_dummy.set_level_and_slope(-3, 9);
  grid.shared_cell_dummy.set_raw_flags(0x1D80);
  grid.dummy_accepts_smudge = false;
  const NativeCellQuery query = NativeCellQuery::canonical(grid);
  const NativeCellIdentity real = NativeCellIdentity::real(4);
  const NativeCellIdentity dummy = NativeCellIdentity::dummy();
  EXPECT_EQ(query.flags(real), 0x11F80u);
  EXPECT_EQ(query.flags(dummy), 0x1D80u);
  EXPECT_EQ(query.land_type(real), 6u);
  EXPECT_EQ(query.land_type(dummy), 3u);
  // Packed from the top byte down: zone type 02, land type 06, slope 03, level FE. For the dummy
  // the word carries just the level, -3 = 0xFD, although its land type and slope are set as well.
  EXPECT_EQ(query.ground_fields(real), 0x020603FEu);
  EXPECT_EQ(query.ground_fields(dummy), 0xFDu);
  EXPECT_EQ(grid.native_cell_flags(real), 0x11F80u);
  // The grid's method returns the slope alone, not the packed word that the query's ground_fields
  // gives.
  EXPECT_EQ(grid.native_cell_ground_fields(real), 3);
  EXPECT_EQ(grid.native_cell_ground_fields(dummy), 9);
  EXPECT_EQ(grid.native_cell_anchor(real), NativeCellIdentity::real(1));
  EXPECT_EQ(grid.native_cell_anchor(dummy), std::nullopt);
  EXPECT_EQ(grid.native_cell_tile_index(real), 40);
  // The dummy reports tile 65535, so a tile set that reaches this number includes the dummy.
  EXPECT_EQ(grid.native_cell_tile_index(dummy), 65535);
  EXPECT_EQ(grid.native_cell_sub_tile(real), 2);
  EXPECT_EQ(grid.native_cell_sub_tile(dummy), 0);
  EXPECT_TRUE(grid.native_cell_accepts_smudge(real));
  EXPECT_FALSE(grid.native_cell_accepts_smudge(dummy));
  // The bridge set is sixteen tiles long. From 30 it covers 30 to 45 and includes tile 40; from 24
  // it stops one short of it.
  grid.bridge_set_start = 30;
  EXPECT_TRUE(grid.native_cell_is_concrete_bridge(real));
  grid.bridge_set_start = 24;  // 24 to 39
  EXPECT_FALSE(grid.native_cell_is_concrete_bridge(real));
  grid.bridge_set_start = 65530;
  EXPECT_TRUE(grid.native_cell_is_concrete_bridge(dummy));
  // Projection views: a miss stamps, then reads the dummy.
  EXPECT_EQ(query.projection_view(1, 1), (std::pair<std::int8_t, std::uint32_t>{-2, 0x1180}));
  // The pair is the signed level and the flags masked with 0x1180, here 0x1D80 & 0x1180 = 0x1180.
  // Cell number 512 - 5 = 507 lies past the width of 3, so this is a miss.
  EXPECT_EQ(grid.cellclass_projection_view(-5, 1), (std::pair<std::int8_t, std::uint32_t>{-3, 0x1180}));
  EXPECT_EQ(grid.dummy_cell_requested_coord(), (Coord{-5, 1}));
  EXPECT_EQ(grid.cellclass_bridge_flags_0x1180(9, 9), 0x1180u);
  EXPECT_EQ(grid.dummy_cell_requested_coord(), (Coord{9, 9}));
}

TEST(NativeCellQuery, WaterTests) {
  ResolvedTerrainGrid grid = row_major_grid(1, 1);
  // Each set is a start tile with a fixed length: the shore runs 42 tiles, 1000 to 1041, and the
  // water 14 tiles, 2000 to 2013.
  grid.water_tiles.shore = 1000;
  grid.water_tiles.water_base = 2000;
  struct Case {
    std::int32_t tile;
    bool water;
  };
  // No waterfall sets: each counts from -1.
  for (const Case& c : std::vector<Case>{{-2, false},
                                         {-1, true},
                                         {2, true},
                                         {3, false},
                                         {999, false},
                                         {1000, true},
                                         {1041, true},
                                         {1042, false},
                                         {2013, true},
                                         {2014, false}}) {
    EXPECT_EQ(grid.is_water_tile(c.tile), c.water) << c.tile;
  }
  grid.water_tiles.cliffs.waterfall_north = 500;
  grid.water_tiles.cliffs.waterfall_east = 500;
  grid.water_tiles.cliffs.waterfall_south = 500;
  grid.water_tiles.cliffs.waterfall_west = 600;
  // With all four waterfall starts moved off -1, tile 0 is no longer water. A waterfall set is
  // four tiles long, so the west one ends at 603.
  EXPECT_FALSE(grid.is_water_tile(0));
  EXPECT_TRUE(grid.is_water_tile(603));
  EXPECT_FALSE(grid.is_water_tile(604));
  // The dummy's tile 65535 is the sixth of a set that starts at 65530.
  grid.water_tiles.water_base = 65530;
  EXPECT_TRUE(grid.native_cell_is_water_tile(NativeCellIdentity::dummy()));
  EXPECT_TRUE(grid.native_cell_is_water_set_tile(NativeCellIdentity::dummy()));
  EXPECT_FALSE(grid.native_cell_is_water_set_tile(NativeCellIdentity::real(0)));
}

TEST(NativeCellQuery, TileDrawHeights) {
  ResolvedTerrainGrid grid = row_major_grid(1, 1);
  grid.clear_tile_id = 12;
  // Each sub-tile pairs a draw height with a damaged-data flag. Tile 65535 has its own entry, with
  // height 1, so that a plain lookup can be told from the clear-tile substitution.
  grid.native_tmp_draw_heights.write() = {
      {12, PristineTmpHeader{{{7, false}, {8, true}}, 1}},
      {65535, PristineTmpHeader{{{1, true}}, 1}},
      {40, PristineTmpHeader{{{3, true}, {4, false}, {5, true}}, 1}},
  };
  struct Case {
    std::int32_t tile;
    std::uint8_t sub_tile;
    std::int32_t height;
  };
  // 255, -1 and 65535 are replaced by sub-tile 0 of clear tile 12, whatever sub-tile was asked
  // for, so they give 7 and not 8. Otherwise the sub-tile wraps at the count: 4 on tile 40, which
  // has three, is 4 % 3 = 1, height 4. Tiles with no header get 30.
  for (const Case& c : std::vector<Case>{
           {255, 7, 7}, {-1, 1, 7}, {65535, 1, 7}, {12, 1, 8}, {40, 4, 4}, {70000, 0, 30}, {-2, 0, 30}, {41, 0, 30}}) {
    EXPECT_EQ(grid.native_tmp_draw_height(c.tile, c.sub_tile), c.height) << c.tile << "/" << int{c.sub_tile};
  }
  EXPECT_EQ(grid.native_tmp_has_damaged_data(65535, 0), true);  // no clear-tile substitution
  // 5 % 3 = 2 picks the third sub-tile, whose flag is true.
  EXPECT_EQ(grid.native_tmp_has_damaged_data(40, 5), true);
  EXPECT_EQ(grid.native_tmp_has_damaged_data(65536, 0), std::nullopt);
  EXPECT_EQ(grid.native_tmp_has_damaged_data(255, 0), std::nullopt);
  // Clearing removes tile 12 too, so even the substituted 255 falls back to 30.
  grid.native_tmp_draw_heights.write().clear();
  EXPECT_EQ(grid.native_tmp_has_damaged_data(65535, 0), std::nullopt);
  EXPECT_EQ(grid.native_tmp_draw_height(255, 0), 30);
}

TEST(NativeCellQuery, TubeTestsAndProbes) {
  const ResolvedTerrainGrid plain = tube_grid({});
  const NativeCellQuery query = NativeCellQuery::canonical(plain);
  // c1 and c2 miss; c3 and c4 are looked up from the dummy's moving coordinate.
  EXPECT_FALSE(query.is_at_tube_entrance(NativeCellIdentity::real(15)));  // (3, 3)
  EXPECT_EQ(plain.dummy_cell_requested_coord(), (Coord{6, 6}));
  EXPECT_FALSE(query.is_near_tube_northwest(NativeCellIdentity::real(10)));  // (2, 2)
  EXPECT_EQ(plain.dummy_cell_requested_coord(), (Coord{-1, 2}));

  struct Case {
    std::vector<Cell16> tubes;
    std::size_t cell;
    bool entrance;
    bool northwest;
  };
  // Cell 5 is (1, 1) and cell 10 is (2, 2). A tube on the cell itself satisfies both tests. For
  // the entrance, c1 is one step diagonally down and right, and c2, c3 and c4 lie diagonally,
  // below and to the right of c1. (1, 3) is none of these.
  const std::vector<Case> cases = {
      {{{1, 1}}, 5, true, true},           {{{2, 2}}, 5, true, false},   // c1 of (1, 1)
      {{{3, 3}}, 5, true, false},                                        // c2
      {{{2, 3}}, 5, true, false},                                        // c3
      {{{3, 2}}, 5, true, false},                                        // c4
      {{{1, 3}}, 5, false, false},         {{{2, 1}}, 10, false, true},  // (2, 1) above (2, 2), (2, 0) not a tube
      {{{2, 1}, {2, 0}}, 10, false, true},                               // then (2, 0) with the miss (2, -1) above it
      {{{1, 2}, {0, 2}}, 10, false, true},
  };
  for (const Case& c : cases) {
    const ResolvedTerrainGrid grid = tube_grid(c.tubes);
    const NativeCellQuery q = NativeCellQuery::canonical(grid);
    EXPECT_EQ(q.is_at_tube_entrance(NativeCellIdentity::real(c.cell)), c.entrance) << c.tubes[0].first;
    EXPECT_EQ(q.is_near_tube_northwest(NativeCellIdentity::real(c.cell)), c.northwest) << c.tubes[0].first;
  }
  // A tunnel cell needs a valid tube index and a grid with tubes.
  ResolvedTerrainGrid grid = tube_grid({{0, 0}});
  // The query reads the grid live, so the edits below reach q without building a new one.
  const NativeCellQuery q = NativeCellQuery::canonical(grid);
  EXPECT_TRUE(q.is_tube_cell(NativeCellIdentity::real(0)));
  // The grid has two tubes, so ordinal 2 is one past the end, and the land type alone is not
  // enough.
  grid.native_tube_indices[0] = map::tube_facts::NativeTubeCellIndex::from_registry_ordinal(2);
  EXPECT_FALSE(q.is_tube_cell(NativeCellIdentity::real(0)));
  grid.shared_cell_dummy.set_land_type(kTunnel);
  grid.shared_cell_dummy.set_tube_index(1);
  EXPECT_TRUE(q.is_tube_cell(NativeCellIdentity::dummy()));
  // The dummy keeps its index 1; with the list empty, that index no longer names a tube.
  grid.tube_facts.clear();
  EXPECT_FALSE(q.is_tube_cell(NativeCellIdentity::dummy()));
}

TEST(NativeLocalCellCursor, WalksThePlayfieldWithHeights) {
  ResolvedTerrainGrid grid = row_major_grid(50, 50);
  const PlayfieldBounds bounds = PlayfieldBounds::from_raw_local_size(50, 50, {0, 0, 50, 50});
  NativeLocalCellCursor cursor = NativeLocalCellCursor::reset(bounds);
  // The walk starts here and goes one right and one up per step: (5, 50), (6, 49), (7, 48), (8,
  // 47).
  EXPECT_EQ(cursor, (NativeLocalCellCursor{5, 50}));
  const NativeCellQuery query = NativeCellQuery::canonical(grid);
  // (5, 50) lies inside the playfield but off the map: the dummy.
  EXPECT_EQ(cursor.next_in_query(bounds, query), NativeCellIdentity::dummy());
  EXPECT_EQ(grid.dummy_cell_requested_coord(), (Coord{5, 50}));
  EXPECT_EQ(cursor.next_in_query(bounds, query), NativeCellIdentity::real(49 * 50 + 6));
  // Raised two levels, (7, 48) is drawn above the top edge and skipped.
  grid.cells.at_mut(48 * 50 + 7).level = 2;
  // The level is changed in mid-walk, just before the cursor reaches (7, 48), so the height test
  // has to read the grid at each step.
  grid.refresh_hot_cells();
  EXPECT_EQ(cursor.next_in_query(bounds, query), NativeCellIdentity::real(47 * 50 + 8));
  // The loop below stops at the empty optional and not at the dummy, which is a yielded cell like
  // any other and is counted.
  std::size_t yielded = 0;
  while (cursor.next_in_query(bounds, query)) ++yielded;
  EXPECT_GT(yielded, 1000u);
  const NativeLocalCellCursor end = cursor;
  EXPECT_EQ(cursor.next_in_query(bounds, query), std::nullopt);
  EXPECT_EQ(cursor, end);  // the walk is over; the cursor stays
}

}  // namespace
