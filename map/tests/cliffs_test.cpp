/*
 * Checks the destroyable cliffs from loading to collapse. Tile files and theater data are built
 * into a catalog of two cliffs and four slope pieces, which is then stored in the grid; the
 * queries and the collapse read it from there. A collapse lowers the cells that still carry the
 * cliff's tiles, stamps two slope pieces over the site, repairs the rough ground around it and
 * returns lists of the cells involved. The remaining tests cover the level used for animations and
 * the two steps that write a tile into a cell.
 */
#include "map/resolved_terrain/cliffs.h"

#include <gtest/gtest.h>

#include <set>

#include "tile_catalog_test_support.h"

namespace {

namespace cliffs = map::resolved_terrain::cliffs;
using catalog_test::at;
using catalog_test::Cell;
using cliffs::CellXY;
using rules::terrain_rules::as_index;
using rules::terrain_rules::LandType;
using rules::terrain_rules::NativeF32Bits;

// Tiles: 0 clear; 1 and 2 the destroyable cliffs; 3 to 6 the slope pieces
// (Morphable); 7 rough and 8 to 23 its transitions.
constexpr std::int32_t kCliffA = 1;
// Must stay kCliffA + 1: the theater names just the first cliff tile, and the second is the one
// after it.
constexpr std::int32_t kCliffB = 2;
constexpr std::int32_t kRough = 7;
// One of 16 transitions is picked by adding a mask of the neighbours that are no longer rough. The
// collapse test shows 2 for the neighbour at x + 1 and 4 for the one at y + 1.
constexpr std::int32_t kRoughLat = 8;

map::theater::TheaterData cliff_theater() {
  // Sets of 1, 2, 4 and 17 tiles give the ids 0, 1 to 2, 3 to 6 and 7 to 23. The tile constants
  // depend on these counts.
  auto theater = catalog_test::theater_of({{1}, {2}, {4, true, true}, {17}});
  // This is a tile id, whereas slope_set_pieces is a set number: set 2 begins after 1 + 2 tiles,
  // at tile 3.
  theater.cliff_ranges.destroyable_cliffs = 1;
  theater.slope_set_pieces = 2;
  theater.tile_keys.clear = 0;
  theater.tile_keys.rough = kRough;
  theater.tile_keys.rough_lat = kRoughLat;
  return theater;
}

class CliffsTest : public catalog_test::TileCatalogTest {
 protected:
  void SetUp() override {
    TileCatalogTest::SetUp();
    // Cliff A: 6 x 2, the last three slots of row 1 empty; cliff B: 3 x 4.
    std::vector<std::optional<Cell>> a(12, Cell{.height_level = 2, .land_type = 7});
    // Slots run row by row, so 9 to 11 are columns 3 to 5 of the second row. They make the cliff's
    // outline differ from its 6 x 2 box.
    for (std::size_t i = 9; i < 12; ++i) a[i] = std::nullopt;
    tile(kCliffA, 6, 2, a);
    full_tile(kCliffB, 3, 4, Cell{.height_level = 2, .land_type = 7});
    // The four pieces have different sizes, slopes or land types, so a test can tell from a
    // stamped cell which piece it came from. Land type 10 on tile 5 reads back as Beach.
    full_tile(3, 3, 2, Cell{.height_level = 1, .land_type = 0, .slope_type = 2});
    full_tile(4, 2, 2, Cell{.height_level = 1, .land_type = 0});
    full_tile(5, 3, 3, Cell{.height_level = 1, .land_type = 10});
    full_tile(6, 3, 3, Cell{.height_level = 1, .land_type = 0});
  }

  std::optional<cliffs::DestroyableCliffCatalog> catalog(const map::theater::TheaterData& theater) {
    // The store lives only for this call, while the returned catalog goes on being used by the
    // grids.
    auto store = open();
    return cliffs::build_destroyable_cliff_catalog(&theater, &store, nullptr);
  }
};

// Stands in for both grids the collapse clears, keeping the two call lists apart and in call order
// so that each can be compared with the stamped cells.
struct RecordingGrids : cliffs::OverlayGridHost, cliffs::SmudgeGridHost {
  std::vector<CellXY> overlays;
  std::vector<CellXY> smudges;
  void clear_overlay(std::uint16_t x, std::uint16_t y) override { overlays.emplace_back(x, y); }
  void clear_cell_slot(std::uint16_t x, std::uint16_t y) override { smudges.emplace_back(x, y); }
};

TEST_F(CliffsTest, CatalogHoldsBothCliffsAndTheFourSlopePieces) {
  const auto built = catalog(cliff_theater());
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->destroyable_start, 1);
  EXPECT_EQ(built->old[0].tile_id, 1);
  EXPECT_EQ(built->old[0].width, 6);
  EXPECT_EQ(built->old[0].height, 2);
  ASSERT_EQ(built->old[0].entries.size(), 12u);
  EXPECT_TRUE(built->old[0].entries[8].has_value());
  // An empty slot keeps its place in entries, so the index still gives row and column.
  EXPECT_FALSE(built->old[0].entries[9].has_value());
  EXPECT_EQ(built->old[0].entries[8]->metadata.template_height, 2);
  EXPECT_FALSE(built->old[0].entries[8]->accepts_smudge);
  EXPECT_EQ(built->old[1].width, 3);
  EXPECT_EQ(built->replacements[0].tile_id, 3);
  EXPECT_EQ(built->replacements[3].tile_id, 6);
  EXPECT_EQ(built->replacements[1].entries.size(), 4u);
  EXPECT_TRUE(built->replacements[2].entries[0]->accepts_smudge && built->replacements[2].entries[0]->allows_tiberium);
  EXPECT_EQ(built->slope_config.ramp_base, -1);
  EXPECT_EQ(built->lat_config.grounds[0].base_tile, kRough);
}

TEST_F(CliffsTest, TemplateSlotsPastTheSubTileRangeAreAbsent) {
  // 17 x 16 cells: slot 272 and the empty slot 3 absent, 255 the last present.
  std::vector<std::optional<Cell>> cells(272, Cell{.height_level = 1});
  // Tests an ordinary hole apart from the limit: slot 3 has no image in the file, whereas slots
  // 256 to 271 do have one and are still dropped. The entry list keeps its full 17 * 16 = 272
  // places either way.
  cells[3] = std::nullopt;
  tile(3, 17, 16, cells);
  auto store = open();
  const auto tmpl = cliffs::load_sparse_tile_template(cliff_theater(), store, nullptr, 3);
  ASSERT_TRUE(tmpl.has_value());
  EXPECT_EQ(tmpl->width, 17);
  EXPECT_EQ(tmpl->height, 16);
  ASSERT_EQ(tmpl->entries.size(), 272u);
  EXPECT_FALSE(tmpl->entries[3].has_value());
  ASSERT_TRUE(tmpl->entries[255].has_value());
  EXPECT_EQ(tmpl->entries[255]->metadata.template_height, 1);
  EXPECT_FALSE(tmpl->entries[256].has_value());
  // The sets hold 24 tiles, so 23 is the last id and 24 has no template.
  EXPECT_FALSE(cliffs::load_sparse_tile_template(cliff_theater(), store, nullptr, 24).has_value());
}

TEST_F(CliffsTest, MissingInputsLeaveNoCatalog) {
  // A width of 256 is the first one over the limit. The file is written before a store is opened,
  // and the case below points cliff B at it.
  store_test::write_file(root_ / "wide.tem", tmp_test::write_tmp(256, 1, 8, 4, std::vector<std::optional<Cell>>(256)));
  struct Case {
    const char* name;
    void (*change)(map::theater::TheaterData&);
  };
  // Each case breaks one input of an otherwise good theater. Names 2, 5 and 6 belong to the second
  // cliff and to the third and fourth slope pieces, which shows that one bad template is enough to
  // drop the whole catalog. With the first cliff at 23, the second would be tile 24, past the end.
  const Case cases[] = {
      {"no destroyable set", [](auto& t) { t.cliff_ranges.destroyable_cliffs.reset(); }},
      {"no slope set", [](auto& t) { t.slope_set_pieces.reset(); }},
      {"slope set past the sets", [](auto& t) { t.slope_set_pieces = 4; }},
      {"a slope piece without a name", [](auto& t) { t.tilesets.file_names[6].reset(); }},
      {"a missing file", [](auto& t) { t.tilesets.file_names[5] = "absent.tem"; }},
      {"a template over 255 wide", [](auto& t) { t.tilesets.file_names[2] = "wide.tem"; }},
      {"cliffs past the last tile", [](auto& t) { t.cliff_ranges.destroyable_cliffs = 23; }},
  };
  // A fresh theater per case keeps one change from hiding the next.
  for (const Case& c : cases) {
    auto theater = cliff_theater();
    c.change(theater);
    EXPECT_FALSE(catalog(theater).has_value()) << c.name;
  }
  auto store = open();
  const auto theater = cliff_theater();
  EXPECT_FALSE(cliffs::build_destroyable_cliff_catalog(nullptr, &store, nullptr).has_value());
  EXPECT_FALSE(cliffs::build_destroyable_cliff_catalog(&theater, nullptr, nullptr).has_value());

  // Without a catalog nothing is a cliff and nothing collapses.
  auto grid = catalog_test::uniform_grid(4, 4, kCliffA, 0);
  EXPECT_FALSE(cliffs::is_destroyable_cliff(grid, 1, 1));
  EXPECT_FALSE(cliffs::destroyable_cliff_tile(grid, 1, 1).has_value());
  EXPECT_FALSE(cliffs::collapse_destroyable_cliff_terrain(grid, 1, 1, {}).has_value());
  EXPECT_EQ(grid.cells[5].final_tile_index, kCliffA);
}

// Cliff A at (2, 3) on rough ground at level 4.
class CliffACollapseTest : public CliffsTest {
 protected:
  void SetUp() override {
    CliffsTest::SetUp();
    grid_ = catalog_test::uniform_grid(12, 10, kRough, 4);
    grid_.destroyable_cliff_catalog = catalog(cliff_theater());
    ASSERT_TRUE(grid_.destroyable_cliff_catalog.has_value());
    // Nine sub-tiles fill the cliff's six-slot first row and three slots of the second. Sub-tile 8
    // therefore lies at (2 + 2, 3 + 1) = (4, 4), and (5, 4) beside it stays rough.
    for (std::uint8_t s = 0; s < 9; ++s) {
      auto& cell = at(grid_, static_cast<std::uint16_t>(2 + s % 6), static_cast<std::uint16_t>(3 + s / 6));
      cell.final_tile_index = kCliffA;
      cell.final_sub_tile = s;
    }
  }
  map::resolved_terrain::grid::ResolvedTerrainGrid grid_;
};

TEST_F(CliffACollapseTest, QueriesFindTheCliffAndItsOrigin) {
  EXPECT_TRUE(cliffs::is_destroyable_cliff(grid_, 4, 4));
  EXPECT_FALSE(cliffs::is_destroyable_cliff(grid_, 5, 4));
  EXPECT_FALSE(cliffs::is_destroyable_cliff(grid_, 40, 4));
  // The origin is the cell minus the sub-tile's column and row: sub-tile 8 in a 6 wide template is
  // column 2, row 1, so (4, 4) leads to (2, 3).
  const auto tile = cliffs::destroyable_cliff_tile(grid_, 4, 4);
  ASSERT_TRUE(tile.has_value());
  EXPECT_EQ(tile->origin_x, 2);
  EXPECT_EQ(tile->origin_y, 3);
  EXPECT_EQ(tile->width, 6);
  EXPECT_EQ(tile->height, 2);
  EXPECT_TRUE(tile->has_image(5, 0));
  EXPECT_TRUE(tile->has_image(2, 1));
  EXPECT_FALSE(tile->has_image(3, 1));
  EXPECT_FALSE(tile->has_image(0, 2));
}

TEST_F(CliffACollapseTest, CollapseClearsStampsAndReports) {
  RecordingGrids grids;
  // Has to be set before the collapse, because the rock test compares levels after clearing: 6
  // here against 2 at (7, 3).
  at(grid_, 8, 4).level = 6;  // a cliff behind the cleared (7, 3) once it is down at 2
  const auto mutation = cliffs::collapse_destroyable_cliff_terrain(
      grid_, 4, 4, {rules::terrain_rules::LandTypeSemantics{}, &grids, &grids});
  ASSERT_TRUE(mutation.has_value());

  const std::vector<CellXY> cleared = {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {2, 4}, {3, 4}, {4, 4}};
  EXPECT_EQ(mutation->cleared_cells, cleared);
  // Piece 0 (3 x 2) at the origin, piece 1 (2 x 2) three cells right; the
  // cleared cell (7, 3) left uncovered is behind a cliff and turns to rock.
  const std::vector<CellXY> stamped = {{2, 3}, {3, 3}, {4, 3}, {2, 4}, {3, 4}, {4, 4}, {5, 3}, {6, 3}, {5, 4}, {6, 4}};
  std::vector<CellXY> changed = stamped;
  changed.emplace_back(7, 3);
  EXPECT_EQ(mutation->changed_cells, changed);
  // The hosts are called for stamped cells alone. (7, 3) is in changed_cells because it turns to
  // rock, but neither host hears of it.
  EXPECT_EQ(grids.overlays, stamped);
  EXPECT_EQ(grids.smudges, stamped);

  // Each stamp's fix-ups come before the stamped cell; the rough ring
  // around the block takes transitions, the bare cleared cell does not.
  ASSERT_GE(mutation->touched_cells.size(), 5u);
  const std::vector<CellXY> head(mutation->touched_cells.begin(), mutation->touched_cells.begin() + 5);
  EXPECT_EQ(head, (std::vector<CellXY>{{2, 2}, {1, 3}, {2, 3}, {3, 2}, {3, 3}}));
  EXPECT_EQ(std::set<CellXY>(mutation->touched_cells.begin(), mutation->touched_cells.end()).size(),
            mutation->touched_cells.size());
  // Ten stamped cells plus the rough ring: five above, five below, two on the left and one, (7,
  // 4), on the right. The other cell on the right is the bare (7, 3), which gets no transition.
  EXPECT_EQ(mutation->touched_cells.size(), 10u + 13u);
  EXPECT_EQ(at(grid_, 2, 2).final_tile_index, kRoughLat + 4);
  EXPECT_EQ(at(grid_, 1, 3).final_tile_index, kRoughLat + 2);

  // The animation area is 5 x 3 cells from the origin, one row more than the pieces cover. The
  // upright cliff in the edge test gets 3 x 5 instead.
  EXPECT_EQ(mutation->animation_cells.size(), 15u);
  EXPECT_EQ(mutation->animation_cells.front(), (CellXY{2, 3}));
  EXPECT_EQ(mutation->animation_cells[5], (CellXY{2, 4}));
  EXPECT_EQ(mutation->animation_cells.back(), (CellXY{6, 5}));

  // Cleared and restamped: 4 - 2 + 1; stamped over rough: 4 + 1; cleared alone: 4 - 2.
  const auto& corner = at(grid_, 2, 4);
  EXPECT_EQ(corner.final_tile_index, 3);
  // (2, 4) is column 0, row 1 of the 3 wide first piece, hence sub-tile 3.
  EXPECT_EQ(corner.final_sub_tile, 3);
  EXPECT_EQ(corner.level, 3);
  EXPECT_EQ(corner.slope_type, 2);
  EXPECT_EQ(corner.canonical_ramp, map::resolved_terrain::terrain_cell::RampDirection::North);
  EXPECT_TRUE(corner.accepts_smudge);
  EXPECT_EQ(corner.template_height, 1);
  EXPECT_EQ(at(grid_, 5, 4).final_tile_index, 4);
  EXPECT_EQ(at(grid_, 5, 4).level, 5);
  EXPECT_EQ(at(grid_, 7, 3).final_tile_index, 0xFFFF);
  EXPECT_EQ(at(grid_, 7, 3).level, 2);
  EXPECT_EQ(at(grid_, 7, 3).land_type, as_index(LandType::Rock));
  EXPECT_EQ(at(grid_, 6, 3).land_type, as_index(LandType::Clear));
  EXPECT_TRUE(grid_.radar_color_valid.get()[4 * 12 + 2]);
  // The lookup is row * 12 + column. Stamped cells have a valid radar colour; the bare cell has no
  // tile to take one from.
  EXPECT_FALSE(grid_.radar_color_valid.get()[3 * 12 + 7]);
  // The 5 comes from the pieces stamped over rough ground. The 6 written directly into (8, 4) does
  // not count, so the span is not taken from a scan of the whole grid.
  EXPECT_EQ(grid_.level_span.max, 5);

  // The slope pieces are no cliff: the same cliff cannot fall twice.
  EXPECT_TRUE(grid_.destroyable_cliff_catalog.has_value());
  EXPECT_FALSE(cliffs::is_destroyable_cliff(grid_, 4, 4));
  EXPECT_FALSE(cliffs::collapse_destroyable_cliff_terrain(grid_, 4, 4, {}).has_value());
}

TEST_F(CliffsTest, CollapseAtTheTopLeftEdgeSkipsWhatHangsOver) {
  auto grid = catalog_test::uniform_grid(6, 6, kRough, 4);
  grid.destroyable_cliff_catalog = catalog(cliff_theater());
  // The second cliff's origin uses a row width of 4 whatever its template
  // says: sub-tile 9 at (0, 0) puts it at (-1, -2).
  const auto place = [&](std::uint16_t x, std::uint16_t y, std::int32_t tile, std::uint8_t sub) {
    at(grid, x, y).final_tile_index = tile;
    at(grid, x, y).final_sub_tile = sub;
  };
  // With the origin at (-1, -2), the 3 wide template expects slot 2 * 3 + 1 = 7 at (0, 0), 8 at
  // (1, 0) and 10 at (0, 1). The last two match and are lowered; sub-tile 9 at (0, 0) does not.
  place(0, 0, kCliffB, 9);
  place(1, 0, kCliffB, 8);
  place(0, 1, kCliffB, 10);
  at(grid, 1, 2).outside_playfield = true;

  const auto tile = cliffs::destroyable_cliff_tile(grid, 0, 0);
  ASSERT_TRUE(tile.has_value());
  EXPECT_EQ(tile->origin_x, 0);  // the query splits by the template's width, 3
  // Sub-tile 9 is column 0, row 3 at width 3, so the row becomes 0 - 3 and is held wrapped in 16
  // bits. At width 4 it is column 1, row 2, which is where the collapse gets (-1, -2).
  EXPECT_EQ(tile->origin_y, static_cast<std::uint16_t>(-3));

  const auto mutation = cliffs::collapse_destroyable_cliff_terrain(grid, 0, 0, {});
  ASSERT_TRUE(mutation.has_value());
  // Every in-map cell under the template is listed; (0, 0) (sub-tile 9 where
  // the slot is 7) and the rough (1, 1) keep their tiles and levels.
  EXPECT_EQ(mutation->cleared_cells, (std::vector<CellXY>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  // Piece 3 at (-1, -2), piece 2 at (-1, 1); (1, 2) is outside the playfield.
  EXPECT_EQ(mutation->changed_cells, (std::vector<CellXY>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {0, 3}, {1, 3}}));
  EXPECT_EQ(at(grid, 0, 0).final_tile_index, 6);
  // Not lowered first, so 4 + 1 = 5, as at (1, 1). (1, 0) matched its slot and goes 4 - 2 + 1 = 3.
  EXPECT_EQ(at(grid, 0, 0).level, 5);
  EXPECT_EQ(at(grid, 1, 0).level, 3);
  EXPECT_EQ(at(grid, 1, 1).level, 5);
  EXPECT_EQ(at(grid, 0, 1).final_tile_index, 5);
  EXPECT_EQ(at(grid, 0, 1).land_type, as_index(LandType::Beach));
  EXPECT_EQ(at(grid, 0, 1).zone_type, 3);
  // A cell outside the playfield is not stamped, and it also takes no transition although its
  // neighbours have changed.
  EXPECT_EQ(at(grid, 1, 2).final_tile_index, kRough);
  EXPECT_EQ(at(grid, 1, 2).level, 4);
  EXPECT_EQ(mutation->animation_cells.size(), 15u);
  // The animation list is not clipped to the map: (-1, -2) appears wrapped to 16 bits, and the
  // last cell is (1, 2), outside the playfield. Code that uses the list has to expect such cells.
  EXPECT_EQ(mutation->animation_cells.front(), (CellXY{0xFFFF, 0xFFFE}));
  EXPECT_EQ(mutation->animation_cells.back(), (CellXY{1, 2}));
}

TEST(CliffAnimationLevelTest, OffTheMapAnswersFromTheDummy) {
  auto grid = catalog_test::uniform_grid(3, 3, 0, 6);
  grid.shared_cell_dummy.set_level(-2);
  EXPECT_EQ(cliffs::collapse_animation_level(grid, 1, 1), 6);
  EXPECT_EQ(cliffs::collapse_animation_level(grid, -1, 0), -2);
  // A lookup off the map also records the coordinate asked for in the shared dummy, so the next
  // such lookup overwrites it. Both the negative side and x = 3, the first column past a width of
  // 3, take this path.
  EXPECT_EQ(grid.dummy_cell_requested_coord(), (std::pair<std::int32_t, std::int32_t>{-1, 0}));
  EXPECT_EQ(cliffs::collapse_animation_level(grid, 3, 1), -2);
  EXPECT_EQ(grid.dummy_cell_requested_coord(), (std::pair<std::int32_t, std::int32_t>{3, 1}));
}

TEST(DynamicTileAttributesTest, StampAndRecalcWriteTheTileAndItsZone) {
  // Fields start with values that the two steps must replace or reset, so a field left alone would
  // show. Level 3 and deck level 7 differ on purpose: the deck level has to end up equal to the
  // cell's level.
  map::resolved_terrain::terrain_cell::ResolvedTerrainCell base;
  base.level = 3;
  base.overlay_blocks = true;
  base.overlay_zone_type = 2;
  base.is_wood_bridge_repair_tile = true;
  base.filled_clear = true;
  base.variant = 2;
  base.has_bridge_deck = base.bridge_walkable = base.bridge_transition = true;
  base.bridge_deck_level = 7;
  base.bridge_facts.raw_flags = 0x100;

  cliffs::DynamicTilePrototype prototype;
  prototype.metadata.slope_type = 3;
  prototype.metadata.has_ramp = true;
  prototype.metadata.template_height = 2;
  prototype.metadata.tileset_index = 4;
  prototype.metadata.radar_left = {1, 2, 3};
  prototype.metadata.ground_blocked = true;
  prototype.metadata.build_blocked = true;
  prototype.accepts_smudge = true;

  auto cell = base;
  // Writes the tile, sub-tile and slope and drops the overlay state. Height, radar colours,
  // blocking and bridge state wait for the recalculation that follows.
  cliffs::stamp_dynamic_tile_identity(cell, 900, 5, prototype);
  EXPECT_EQ(cell.final_tile_index, 900);
  EXPECT_EQ(cell.final_sub_tile, 5);
  EXPECT_EQ(cell.slope_type, 3);
  EXPECT_FALSE(cell.overlay_blocks || cell.is_wood_bridge_repair_tile);
  EXPECT_FALSE(cell.overlay_zone_type.has_value());
  EXPECT_EQ(cell.template_height, 0);  // the identity alone

  cliffs::recalc_dynamic_tile_attributes(cell, prototype);
  EXPECT_EQ(cell.template_height, 2);
  EXPECT_EQ(cell.tileset_index, 4);
  EXPECT_EQ(cell.radar_left, (map::resolved_terrain::terrain_cell::RadarColor{1, 2, 3}));
  EXPECT_EQ(cell.canonical_ramp, map::resolved_terrain::terrain_cell::RampDirection::East);
  EXPECT_TRUE(cell.ground_walk_blocked && cell.base_ground_walk_blocked && cell.base_build_blocked);
  EXPECT_TRUE(cell.accepts_smudge);
  EXPECT_FALSE(cell.allows_tiberium || cell.filled_clear);
  EXPECT_EQ(cell.variant, 0);
  EXPECT_FALSE(cell.has_bridge_deck || cell.bridge_walkable || cell.bridge_transition);
  EXPECT_EQ(cell.bridge_deck_level, 3);
  EXPECT_EQ(cell.bridge_facts, map::bridge_facts::BridgeCellFacts{});

  // The zone without the overlay branch, first match.
  const auto slow = NativeF32Bits::from_bits(0x3C23D70A);  // 0.01
  const auto fast = NativeF32Bits::from_bits(0x3F800000);  // 1.0
  struct Case {
    const char* name;
    bool outside;
    LandType land;
    std::optional<NativeF32Bits> wheel;
    std::optional<std::int32_t> occupation;
    std::uint8_t zone;
  };
  // The order of the checks is the point: outside beats water, water and beach beat slow wheels,
  // and slow wheels beat the object bits. 7 has the low three bits set and gives zone 2, while 8
  // is nonzero without them and gives 5. A missing wheel cost does not count as slow.
  const Case cases[] = {
      {"outside", true, LandType::Water, std::nullopt, std::nullopt, 7},
      {"water", false, LandType::Water, slow, 7, 4},
      {"beach", false, LandType::Beach, slow, std::nullopt, 3},
      {"slow wheels", false, LandType::Clear, slow, 7, 6},
      {"all three object bits", false, LandType::Clear, fast, 7, 2},
      {"other object bits", false, LandType::Clear, fast, 8, 5},
      {"plain", false, LandType::Rough, std::nullopt, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    // The copy still has overlay zone 2, since no stamp has cleared it. The plain case gives 0 all
    // the same, so the recalculation does not look at the overlay.
    auto zoned = base;
    zoned.outside_playfield = c.outside;
    zoned.terrain_object_occupation = c.occupation;
    cliffs::DynamicTilePrototype p;
    p.metadata.land_type = as_index(c.land);
    p.metadata.speed_costs.wheel = c.wheel;
    cliffs::recalc_dynamic_tile_attributes(zoned, p);
    EXPECT_EQ(zoned.zone_type, c.zone) << c.name;
    EXPECT_EQ(zoned.base_land_type, as_index(c.land)) << c.name;
  }
}

}  // namespace
