/*
 * Checks the saved form of resolved terrain from capture to restore. A template is captured from a
 * live grid, serialized, read back, validated and turned into a grid again. The land types of a
 * running game take a path of their own: capture_live_cell_land puts them into the template,
 * user_load_land_values takes them out, and restore_user_loaded_land applies them to the restored
 * grid. The damaged radar colours are bound last from the tile assets. Many tests start from
 * plain(), a valid template, and spoil one thing at a time.
 */
#include "map/resolved_terrain/saved_terrain.h"

#include <gtest/gtest.h>

#include "assets/tests/tmp_test_writer.h"
#include "terrain_grid_test_support.h"
#include "theater_test_support.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace st = map::resolved_terrain::saved_terrain;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using map::resolved_terrain::terrain_cell::TerrainTileAnimation;
using rules::terrain_rules::LandType;
using st::SavedTerrainError;
using st::SavedTerrainTemplate;

// A width x height template of plain cells at their places.
SavedTerrainTemplate plain(std::uint16_t width, std::uint16_t height) {
  SavedTerrainTemplate saved;
  saved.width = width;
  saved.height = height;
  // Widening before the multiplication keeps large sides from overflowing int, to which both would
  // otherwise be promoted.
  const std::size_t count = std::size_t{width} * height;
  for (std::size_t i = 0; i < count; ++i) {
    ResolvedTerrainCell cell;
    // Cells lie row by row: with width 10, cell 12 stands at (2, 1). With a side of 0 the loop
    // does not run, so nothing is divided by zero.
    cell.rx = static_cast<std::uint16_t>(i % width);
    cell.ry = static_cast<std::uint16_t>(i / width);
    saved.cells.push_back(cell);
  }
  // These two lists need one entry for each cell. The optional allocation list stays unset, which
  // validation accepts.
  saved.radar_color_valid.assign(count, false);
  saved.native_tube_indices.assign(count, {});
  return saved;
}

std::uint8_t land(LandType type) { return rules::terrain_rules::as_index(type); }

TEST(SavedTerrainTest, ValidationNamesTheFirstFailingCheck) {
  struct Case {
    std::string name;
    SavedTerrainTemplate saved;
    std::optional<std::string> message;  // none: valid
  };
  std::vector<Case> cases;
  // An empty template is valid only when both sides are 0; the 0x5 of the next case is refused.
  cases.push_back({"empty", plain(0, 0), std::nullopt});
  cases.push_back({"one side 0", plain(0, 5), "saved terrain dimensions 0x5 exceed the native cell table"});
  cases.push_back({"too wide", plain(1025, 1), "saved terrain dimensions 1025x1 exceed the native cell table"});
  {
    // A side of 1024 is still allowed and 1025 is not. No cells are added, so the next check
    // reports 0 of 1024 * 1024 = 1048576.
    SavedTerrainTemplate widest;  // passes the dimension check, then its storage is short
    widest.width = widest.height = 1024;
    cases.push_back({"widest", widest, "saved terrain cells storage has 0 entries, expected 1048576"});
  }
  {
    auto s = plain(10, 10);
    s.radar_color_valid.pop_back();
    cases.push_back({"radar", s, "saved terrain radar validity storage has 99 entries, expected 100"});
  }
  {
    auto s = plain(10, 10);
    s.native_allocated = std::vector<bool>(101, true);
    cases.push_back({"allocation", s, "saved terrain allocation storage has 101 entries, expected 100"});
  }
  {
    auto s = plain(2, 2);
    // The facts and the native identities of the tubes are parallel lists and must have the same
    // length.
    s.tube_facts.resize(1);
    cases.push_back({"tube ids", s, "saved terrain Tube native identities storage has 0 entries, expected 1"});
  }
  {
    auto s = plain(2, 2);
    // 65535 entries are the most allowed. The case holds a copy of s, so the entry added next
    // makes 65536 in the second case and leaves this one valid.
    s.tile_burrowing_permissions = std::vector<bool>(65535, true);
    cases.push_back({"permissions at the limit", s, std::nullopt});
    s.tile_burrowing_permissions->push_back(true);
    cases.push_back(
        {"permissions", s, "saved terrain has 65536 tile permissions, beyond the physical tile registry limit"});
  }
  {
    auto s = plain(10, 2);
    // With width 10, cell 12 belongs at (12 % 10, 12 / 10) = (2, 1), so an rx of 3 contradicts its
    // place in the list.
    s.cells[12].rx = 3;
    cases.push_back({"coordinate", s, "saved terrain cell 12 has coordinate (3, 1), expected (2, 1)"});
  }
  {
    auto s = plain(3, 3);
    // Tube 0 is missing while the list of facts is empty. One fact with its identity makes the
    // same cell valid.
    s.cells[4].tube_index = map::tube_facts::TubeId{0};
    cases.push_back({"tube", s, "saved terrain cell 4 references missing Tube 0"});
    s.tube_facts.resize(1);
    s.tube_native_ids.resize(1);
    cases.push_back({"tube present", s, std::nullopt});
  }
  {
    auto s = plain(3, 3);
    s.cells[7].slope_type = 20;
    cases.push_back({"slope 20", s, std::nullopt});
    s.cells[7].slope_type = 21;
    cases.push_back({"slope 21", s, "saved terrain cell 7 has slope 21, past the slope tables"});
  }
  {
    auto s = plain(3, 3);
    TerrainTileAnimation inside, outside;
    // The first animation stands on the middle cell (1, 1). The second has rx 3 in a grid whose
    // columns end at 2, so the message names animation 1.
    inside.rx = inside.ry = 1;
    outside.rx = 3;
    s.tile_animations = {inside, outside};
    cases.push_back({"animation outside", s, "saved terrain animation 1 has no allocated cell at (3, 0)"});
    s.tile_animations.pop_back();
    s.native_allocated = std::vector<bool>(9, true);
    (*s.native_allocated)[4] = false;
    // The remaining animation is inside the grid, but its cell, 1 * 3 + 1 = 4, is no longer
    // allocated, and that is refused in the same words.
    cases.push_back({"animation unallocated", s, "saved terrain animation 0 has no allocated cell at (1, 1)"});
  }
  for (const Case& c : cases) {
    const auto result = st::validate(c.saved);
    if (!c.message) {
      EXPECT_TRUE(result) << c.name << ": " << result.error().message();
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().message(), *c.message) << c.name;
    }
  }
  // The expected place is passed before the found one, while the message in the table above names
  // the found one first.
  EXPECT_EQ(SavedTerrainError::coordinate(12, {2, 1}, {3, 1}).debug(),
            "Coordinate { index: 12, expected: (2, 1), found: (3, 1) }");
  EXPECT_EQ(SavedTerrainError::assets("x").debug(), "Assets(\"x\")");
}

TEST(SavedTerrainTest, ACapturedTemplateSavesAndARefusedOneLoadsAsAnError) {
  std::vector<bool> mask(12, true);
  // In a grid 4 wide, entry 10 is cell (2, 2). The animation below stands at (1, 2), entry 9,
  // which stays allocated.
  mask[10] = false;
  auto grid = terrain_test::masked_grid(4, 3, mask);
  grid.radar_color_valid.write()[3] = true;
  grid.cells.at_mut(5).level = 2;
  TerrainTileAnimation flame;
  flame.rx = 1;
  flame.ry = 2;
  flame.anim_name = "FLAME";
  grid.tile_animations = {flame};
  // A recalculation in progress is not seen.
  grid.cells.begin_shadow(6);
  // Between begin_shadow and end_shadow this write goes to a shadow of cell 6. The capture is
  // taken in that span and must still see level 0.
  grid.cells.get_mut(6)->level = 9;
  const auto saved = st::capture_saved_template(grid);
  grid.cells.end_shadow();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->land_role, st::SavedLandRole::Baseline);
  EXPECT_EQ(st::dimensions(*saved), (st::CellPair{4, 3}));
  EXPECT_EQ(saved->cells[5].level, 2);
  EXPECT_EQ(saved->cells[6].level, 0);
  EXPECT_EQ(saved->native_allocated, mask);

  const auto bytes = util::save_codec::serialize(*saved);
  ASSERT_TRUE(bytes);
  const auto read = util::save_codec::deserialize<SavedTerrainTemplate>(*bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, *saved);
  // The loop tries prefixes at steps of 97 bytes, starting with none. Each must be an error and
  // never a partly filled template.
  for (std::size_t cut = 0; cut < bytes->size(); cut += 97) {
    EXPECT_FALSE(util::save_codec::deserialize<SavedTerrainTemplate>(std::span(bytes->data(), cut))) << cut;
  }
  auto role = util::save_codec::serialize(st::SavedLandRole::LiveEffective);
  ASSERT_TRUE(role);
  // The value 2 belongs to no role, so the read refuses it.
  role->back() = 2;
  EXPECT_FALSE(util::save_codec::deserialize<st::SavedLandRole>(*role));

  // A grid whose cells left their places cannot be captured.
  grid.cells.at_mut(3).rx = 0;
  // Cell 3 belongs at (3, 0) in a grid 4 wide. Capture checks the places as validation does, so
  // such a grid never becomes a template.
  EXPECT_EQ(st::capture_saved_template(grid).error().kind(), SavedTerrainError::Kind::Coordinate);
}

TEST(SavedTerrainTest, LiveLandIsCapturedOnlyFromAGridOfTheSameShape) {
  auto saved = plain(3, 2);
  auto live = terrain_test::row_major_grid(3, 3);
  const auto refused = st::capture_live_cell_land(saved, live);
  EXPECT_EQ(refused.error().message(), "live Cell Land dimensions or allocation differ from the saved terrain");
  // A refused capture leaves the role at Baseline, and without LiveEffective the template hands
  // out no land values.
  EXPECT_EQ(saved.land_role, st::SavedLandRole::Baseline);
  EXPECT_EQ(st::user_load_land_values(saved).error().message(), "saved terrain has no captured live Cell Land values");

  // The allocations must agree.
  live = terrain_test::masked_grid(3, 2, {true, true, true, false, true, true});
  // Both sides are 3 by 2 now, but the live grid has a hole at cell 3 that the template does not
  // know of.
  EXPECT_EQ(st::capture_live_cell_land(saved, live).error().kind(), SavedTerrainError::Kind::LiveLandShape);
  saved.native_allocated = std::vector<bool>{true, true, true, false, true, true};

  // A live value that is no land type is refused before anything is copied.
  live.cells.at_mut(1).land_type = land(LandType::Water);
  live.cells.at_mut(3).land_type = 40;  // not allocated: not read
  live.cells.at_mut(5).land_type = 12;
  EXPECT_EQ(st::capture_live_cell_land(saved, live).error().message(), "saved terrain cell 5 has invalid LandType 12");
  // Cell 1 comes before the faulty cell 5 and its live value, Water, is valid. It still reads 0
  // because all values are checked before the first is copied.
  EXPECT_EQ(saved.cells[1].land_type, 0);

  live.cells.at_mut(5).land_type = land(LandType::Rock);
  ASSERT_TRUE(st::capture_live_cell_land(saved, live));
  EXPECT_EQ(saved.land_role, st::SavedLandRole::LiveEffective);
  const auto values = st::user_load_land_values(saved);
  ASSERT_TRUE(values);
  // The unallocated cell 3 gives nullopt, which keeps it apart from the cells whose land type is
  // 0.
  EXPECT_EQ(values->values, (std::vector<std::optional<std::uint8_t>>{0, land(LandType::Water), 0, std::nullopt, 0,
                                                                      land(LandType::Rock)}));
  EXPECT_EQ(values->width, 3);
  EXPECT_EQ(values->height, 2);
}

TEST(SavedTerrainTest, RestoreBuildsTheGridAndTheLandComesBackAfterIt) {
  auto saved = plain(3, 2);
  for (auto& cell : saved.cells) cell.level = 3;
  saved.native_allocated = std::vector<bool>{true, true, true, true, true, false};
  saved.radar_color_valid[2] = true;
  saved.tile_burrowing_permissions = std::vector<bool>{false};
  saved.cells[1].canonical_ramp = map::resolved_terrain::terrain_cell::RampDirection::North;
  saved.cells[2].terrain_object_blocks = true;
  saved.cells[4].zone_type = 5;

  auto restored = st::restore_values(saved, map::resolved_terrain::native_cell::SharedCellDummy());
  ASSERT_TRUE(restored);
  auto& grid = *restored;
  // The span starts at 0 although all cells have level 3, so its lower end is not the lowest level
  // found.
  EXPECT_EQ(grid.level_span, (map::resolved_terrain::terrain_cell::LevelSpan{0, 3}));
  EXPECT_EQ(grid.cells[4], saved.cells[4]);
  EXPECT_FALSE(grid.is_allocated(5));
  EXPECT_TRUE(grid.radar_color_valid.get()[2]);
  EXPECT_TRUE(grid.radar_color_valid.changed());
  // One slot for each of the 6 cells is laid out here; bind_saved_template_presentations later
  // fills such slots from tile assets.
  EXPECT_EQ(grid.damaged_radar_metadata.get().size(), 6u);
  EXPECT_EQ(grid.tile_burrowing_permissions, saved.tile_burrowing_permissions);
  EXPECT_FALSE(grid.bridge_recalc_catalog);
  EXPECT_FALSE(grid.tile_registry_len);

  // A fixed deck whose base fits a byte widens the span.
  auto decked = saved;
  // The deck at 12 raises the top of the span from 3 to 8, four below the deck. The same step from
  // 200 gives 196, which does not enter the span.
  decked.cells[0].bridge_facts.fixed_deck_level = 12;
  decked.cells[1].bridge_facts.fixed_deck_level = 200;
  EXPECT_EQ(st::restore_values(decked, {})->level_span, (map::resolved_terrain::terrain_cell::LevelSpan{0, 8}));
  decked.cells[0].rx = 2;
  EXPECT_EQ(st::restore_values(decked, {}).error().kind(), SavedTerrainError::Kind::Coordinate);

  // The land values: their shape must match the grid's allocation.
  st::UserLoadLand values{{}, 3, 2};
  // All six values are present, but cell 5 is not allocated in the grid. It must have nullopt, so
  // this is a shape error.
  values.values.assign(6, std::uint8_t{0});
  EXPECT_EQ(st::restore_user_loaded_land(grid, values).error().kind(), SavedTerrainError::Kind::LiveLandShape);
  values.values = {land(LandType::Water), land(LandType::Water), land(LandType::Clear), 12,
                   land(LandType::Rock),  std::nullopt};
  // The bits are those of 0.5. They mark the profile that the Water cells are to receive, so that
  // a copied profile can be told from a default one.
  grid.land_speed_costs[2].foot = rules::terrain_rules::NativeF32Bits::from_bits(0x3F000000);
  ASSERT_TRUE(st::restore_user_loaded_land(grid, values));
  EXPECT_TRUE(grid.zone_types_cleared_by_user_load);
  struct Expect {
    std::size_t cell;
    std::uint8_t land;
    bool blocked;
  };
  // Water and Rock block walking. Cell 1 is Water too, but its ramp keeps it open, while the
  // object on cell 2 blocks Clear ground. The value 12, which capture refuses, is accepted here
  // and blocks nothing.
  const Expect expected[] = {
      {0, land(LandType::Water), true},
      {1, land(LandType::Water), false},  // a ramp
      {2, land(LandType::Clear), true},   // a terrain object
      {3, 12, false},
      {4, land(LandType::Rock), true},
  };
  for (const Expect& e : expected) {
    EXPECT_EQ(grid.cells[e.cell].land_type, e.land) << e.cell;
    EXPECT_EQ(grid.cells[e.cell].ground_walk_blocked, e.blocked) << e.cell;
    // Zones go back to 0 on all these cells; cell 4 was saved with zone 5. The grid's
    // zone_types_cleared_by_user_load flag records this.
    EXPECT_EQ(grid.cells[e.cell].zone_type, 0) << e.cell;
  }
  EXPECT_EQ(grid.cells[0].speed_costs, grid.land_speed_costs[2]);
  // The value 12 has no profile of its own, so the cell gets an empty one.
  EXPECT_EQ(grid.cells[3].speed_costs, rules::terrain_rules::SpeedCostProfile{});
  // The grid also offers land types through hot_cell, and that view must follow the change.
  EXPECT_EQ(grid.cells.hot_cell(4).land_type, land(LandType::Rock));
}

TEST(SavedTerrainTest, TubesAreLookedUpByIndex) {
  auto saved = plain(1, 1);
  saved.tube_facts.push_back(map::tube_facts::TubeFact::automatic_recalc_shell(0, 0, 2));
  ASSERT_NE(st::tube(saved, 0), nullptr);
  EXPECT_EQ(st::tube(saved, 0)->direction, 2);
  // Index 1 is one past the only tube and gives null, so a caller must test the pointer before
  // using it.
  EXPECT_EQ(st::tube(saved, 1), nullptr);
}

class SavedTerrainAssetsTest : public theater_test::TheaterStoreTest {};

TEST_F(SavedTerrainAssetsTest, EachAllocatedCellTakesItsDamagedRadarUntilACellIsRefused) {
  // Tile 0 has no damaged form and tile 1 does, with an undamaged variant beside it. The file of
  // tile 2, gone.tem, is never written.
  store_test::write_file(root_ / "plain.tem", tmp_test::write_tmp(1, 1, 8, 4, {tmp_test::Cell{}}));
  store_test::write_file(root_ / "dmg.tem", tmp_test::write_tmp(1, 1, 8, 4, {tmp_test::Cell{.damaged = true}}));
  store_test::write_file(root_ / "dmg.tea", tmp_test::write_tmp(1, 1, 8, 4, {tmp_test::Cell{}}));
  auto store = open();
  map::theater::TheaterData theater;
  theater.tilesets.file_names = {"plain.tem", "dmg.tem", "gone.tem"};
  theater.tilesets.variant_file_names = {{}, {"dmg.tea"}, {}};
  theater.tilesets.bounds = {{0, 3}};
  const rules::terrain_rules::TerrainRules rules;
  // Building the catalog succeeds despite the missing file; the gap shows only when an allocated
  // cell asks for tile 2.
  const auto catalog = map::resolved_terrain::recalc_catalog::BridgeRecalcCatalog::for_tiles(
      theater, store, rules, false, 0, map::resolved_terrain::recalc_catalog::registered_tiles(theater));

  auto grid = terrain_test::masked_grid(4, 1, {true, true, false, true});
  grid.cells.at_mut(0).final_tile_index = 1;
  grid.cells.at_mut(1).final_tile_index = -1;  // the clear tile, 0
  grid.cells.at_mut(2).final_tile_index = 2;   // not allocated
  grid.cells.at_mut(3).final_tile_index = 1;
  grid.damaged_radar_metadata.write().assign(4, std::nullopt);
  ASSERT_TRUE(st::bind_saved_template_presentations(grid, *catalog));
  // Cells 0 and 3 use tile 1 and take its damaged colours, while cell 1 uses tile 0, which has
  // none. Cell 2 names the missing tile but is not allocated, so it is skipped without an error.
  const map::tile_metadata::RadarColorMetadata colours{{100, 101, 102}, {103, 104, 105}, true};
  EXPECT_EQ(grid.damaged_radar_metadata.get(), (std::vector<std::optional<map::tile_metadata::RadarColorMetadata>>{
                                                   colours, std::nullopt, std::nullopt, colours}));

  grid.damaged_radar_metadata.write().assign(4, std::nullopt);
  // Cell 1 is allocated, so the same missing tile now stops the binding.
  grid.cells.at_mut(1).final_tile_index = 2;
  const auto refused = st::bind_saved_template_presentations(grid, *catalog);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "saved terrain resident assets: bridge Recalc tile 2 is unavailable: missing gone.tem");
  // Cells are bound in order and nothing is undone: cell 0 keeps its colours and cell 3 is never
  // reached. After a refusal the grid is only partly filled.
  EXPECT_EQ(grid.damaged_radar_metadata.get()[0], colours);
  EXPECT_EQ(grid.damaged_radar_metadata.get()[3], std::nullopt);
}

}  // namespace
