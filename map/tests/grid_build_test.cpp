/*
 * Follows a map from its cell records to a finished terrain grid. The first tests look at the list
 * of cells made from the map size and the records; the fixture tests then resolve those cells
 * against a small theater written to disk, including overlays, terrain objects, tubes and tile
 * variants. Random draws come from callbacks that count or record them, so a test can tell which
 * cells consumed one. The shared dummy cell keeps the last coordinate asked for outside the grid,
 * and several tests read it back.
 */
#include "map/resolved_terrain/grid_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "assets/tests/mix_test_writer.h"
#include "assets/tests/tmp_test_writer.h"
#include "map_file_test_writer.h"
#include "theater_test_support.h"

namespace {

namespace gb = map::resolved_terrain::grid_build;
using map::map_file::MapFile;
using map::resolved_terrain::bridge_layer::BridgeDirection;
using map::resolved_terrain::bridge_layer::BridgeLayer;
using map::tile_variant_selector::TileVariantSelectorCache;
using packed_test::Bytes;
using packed_test::cell_record;
using rules::terrain_rules::LandType;
using rules::terrain_rules::NativeF32Bits;
using tmp_test::Cell;
using Coords = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

MapFile parse_map(std::string_view header, const std::vector<Bytes>& records) {
  std::string text = "[Map]\nTheater=TEMPERATE\n" + std::string(header) + "\n";
  text += map_file_test::iso_pack(records);
  auto map = MapFile::from_ini(packed_test::ini(text));
  if (!map) ADD_FAILURE() << map.error().message();
  return std::move(*map);
}

// Keeps the order of the cells, because the walking order is what the callers compare.
Coords coords_of(const std::vector<gb::BuildCell>& cells) {
  Coords out;
  for (const auto& cell : cells) out.emplace_back(cell.x, cell.y);
  return out;
}

// Rows told apart by their foot cost; wheels at 1.0.
rules::terrain_rules::TerrainRules rules_table() {
  rules::terrain_rules::TerrainRules rules;
  for (std::size_t i = 0; i < rules.rows.size(); ++i) {
    // 0x3F000000 is 0.5 as a 32-bit float, and adding i gives each row a slightly larger value.
    // Comparing speed costs therefore tells exactly which row a cell was given.
    rules.rows[i].speed_costs.foot = NativeF32Bits::from_bits(static_cast<std::uint32_t>(0x3F000000 + i));
    rules.rows[i].speed_costs.wheel = NativeF32Bits::from_bits(0x3F800000);
    rules.rows[i].buildable = i <= 1;
  }
  return rules;
}

// The record at (9, 9) lies outside both diamonds, so the expected cells come from the size alone.
TEST(GridBuildCellsTest, SizeDiamondIsWalkedRowByRowAndOverlaidWithTheMapsRecords) {
  struct Case {
    std::string header;
    std::vector<Bytes> records;
    Coords expected;
  };
  // For size 3 by 2 the rows alternate between 3 and 2 cells: x + y is 4 for the first three, then
  // 5, 6 and 7, which makes 3 + 2 + 3 + 2 = 10 cells. With width 1 the walk covers a single cell
  // and the rest follows the diagonal.
  const std::vector<Case> cases = {
      {"Size=0,0,3,2",
       {cell_record(9, 9, 1)},
       {{1, 3}, {2, 2}, {3, 1}, {2, 3}, {3, 2}, {2, 4}, {3, 3}, {4, 2}, {3, 4}, {4, 3}}},
      {"Size=0,0,1,3\nLevel=5", {cell_record(9, 9, 1)}, {{1, 1}, {2, 2}, {3, 3}}},
  };
  for (const Case& c : cases) {
    const MapFile map = parse_map(c.header, c.records);
    TileVariantSelectorCache cache;
    auto selector = cache.begin_load([] { return 0u; });
    std::vector<std::pair<std::int32_t, std::int32_t>> draws;
    // Returning a fixed 7 makes a drawn tile recognisable, and the stored bounds show how often
    // and with what range the source was asked.
    const gb::DrawSource draw = [&](std::int32_t low, std::int32_t high) {
      draws.emplace_back(low, high);
      return 7;
    };
    // Declared const, yet its requested coordinate changes during the call, as the last checks in
    // this loop show.
    const map::resolved_terrain::native_cell::SharedCellDummy dummy;
    const auto cells = gb::materialize_map_load_cells(map, nullptr, selector, draw, dummy);
    EXPECT_EQ(coords_of(cells), c.expected) << c.header;
    // Picks out the second case by its size text.
    if (c.header.find("1,3") != std::string::npos) {
      // Only the walked cell draws; the diagonal tail is 0xFFFF at level 0.
      EXPECT_EQ(draws.size(), 1u);
      EXPECT_EQ(cells[0].tile_index, 7);
      EXPECT_EQ(cells[0].level, 5);
      EXPECT_EQ(cells[2].tile_index, 0xFFFF);
      EXPECT_EQ(cells[2].level, 0);
    }
    EXPECT_EQ(dummy.requested_coord(), (std::pair<std::int32_t, std::int32_t>{9, 9}));
    // Neither header has a Fill entry, so the selector must not count any fill draws.
    EXPECT_EQ(selector.map_fill_scenario_advance_count(), 0u);
  }
}

TEST(GridBuildCellsTest, WaterFillDrawsEachCellAndMapRecordsReplaceDiamondCells) {
  const MapFile map =
      parse_map("Size=0,0,3,2\nFill= WATER \nLevel=2", {cell_record(2, 2, 40, 3, 6, 9), cell_record(7, 0, 41)});
  TileVariantSelectorCache cache;
  auto selector = cache.begin_load([] { return 0u; });
  std::vector<std::pair<std::int32_t, std::int32_t>> draws;
  const gb::DrawSource draw = [&](std::int32_t low, std::int32_t high) {
    draws.emplace_back(low, high);
    return 3;
  };
  const map::resolved_terrain::native_cell::SharedCellDummy dummy;
  const auto cells = gb::materialize_map_load_cells(map, nullptr, selector, draw, dummy);
  ASSERT_EQ(cells.size(), 10u);
  // One draw from 0 to 3 for each of the ten cells, including the one that a record replaces
  // afterwards. Skipping that draw would shift the random sequence for the cells after it.
  EXPECT_EQ(draws, (std::vector<std::pair<std::int32_t, std::int32_t>>(10, {0, 3})));
  EXPECT_EQ(selector.map_fill_scenario_advance_count(), 10u);
  // (2, 2) is second in the walk. The record replaces the whole cell in place, level included, and
  // does not append a new one.
  EXPECT_EQ(cells[1], (gb::BuildCell{40, 2, 2, 3, 6, 9}));
  // A cell without a record keeps the drawn tile 3 and the Level=2 of the header.
  EXPECT_EQ(cells[0], (gb::BuildCell{3, 1, 3, 0, 2, 0}));
  // The record off the diamond only moves the dummy.
  EXPECT_EQ(dummy.requested_coord(), (std::pair<std::int32_t, std::int32_t>{7, 0}));

  // A zero side gives no cells.
  MapFile flat = map;
  // Changed after parsing, so the records are still there and the zero width alone must empty the
  // list.
  flat.header.width = 0;
  EXPECT_TRUE(gb::materialize_map_load_cells(flat, nullptr, selector, draw, dummy).empty());
}

TEST(GridBuildCellsTest, LegacyExceptionsShiftTilesOnlyWithLookupRecords) {
  map::tileset::TilesetLookup sets;
  // Each pair holds a first tile and a shift, and the shifts add up. Tile 25 has passed 10 and 20
  // and becomes 25 + 2 + 5 = 32. The comparison uses the original index: 32 is beyond 30, but the
  // 100 is not added.
  sets.legacy_exceptions = {{10, 2}, {20, 5}, {30, 100}};
  struct Case {
    std::int32_t tile;
    std::int32_t shifted;
  };
  for (const Case c : {Case{9, 9}, Case{10, 12}, Case{25, 32}, Case{29, 36}, Case{-1, -1}}) {
    EXPECT_EQ(gb::shift_legacy_tile_index(c.tile, sets), c.shifted) << c.tile;
  }
  map::theater::TheaterData theater;
  theater.tilesets = sets;
  MapFile map = parse_map("Size=0,0,4,4", {cell_record(3, 3, 25), cell_record(4, 3, 0xFFFF)});
  ASSERT_FALSE(map.cell_lookups.empty());
  auto cells = gb::selector_free_map_cells(map, &theater);
  EXPECT_EQ(cells[0].tile_index, 32);
  // The marker for no tile must pass through unshifted, although it is larger than every first
  // tile in the table.
  EXPECT_EQ(cells[1].tile_index, 0xFFFF);
  EXPECT_EQ(gb::selector_free_map_cells(map, nullptr)[0].tile_index, 25);
  // Without lookup records the same map and theater give the unshifted index.
  map.cell_lookups.clear();
  EXPECT_EQ(gb::selector_free_map_cells(map, &theater)[0].tile_index, 25);
}

class GridBuildTest : public theater_test::TheaterStoreTest {
 protected:
  void write(const std::string& name, const Bytes& bytes) { store_test::write_file(root_ / name, bytes); }

  // Tiles: 0 clear, 1 road with one variant, 2 and 3 a two-cell water
  // template whose second cell is missing, 4 an animated tile. Set 0 holds
  // tiles 0 and 1 (morphable), set 1 the rest (tiberium allowed).
  map::theater::TheaterData theater() {
    // Writes the tile files as a side effect, so the tests call this before they open the store.
    // Tests that add files of their own write them before opening it as well.
    write("clear.tem", tmp_test::write_tmp(1, 1, 8, 4, {Cell{}}));
    write("road.tem", tmp_test::write_tmp(1, 1, 8, 4, {Cell{.land_type = 11}}));
    // The variant differs from its main tile by the x of 9, which shows up later as the render
    // offset and tells which file was used.
    write("roada.tem", tmp_test::write_tmp(1, 1, 8, 4, {Cell{.x = 9, .land_type = 11}}));
    write("water.tem", tmp_test::write_tmp(2, 1, 8, 4, {Cell{.land_type = 9}, std::nullopt}));
    map::theater::TheaterData data;
    auto& sets = data.tilesets;
    // Tiles 2 and 3 share one file, and tile 4 reuses the clear art, so its animation is what sets
    // it apart.
    sets.file_names = {"clear.tem", "road.tem", "water.tem", "water.tem", "clear.tem"};
    sets.variant_file_names = {{}, {"roada.tem"}, {}, {}, {}};
    sets.picture_names.assign(5, std::nullopt);
    sets.tile_anims.assign(5, std::nullopt);
    sets.tile_anims[4] = map::tileset::TileAnimAttachment{"FLAG", 0, 0, 0, 5};
    // Each pair is a first tile and a count: set 0 covers tiles 0 and 1, set 1 covers tiles 2 to
    // 4.
    sets.bounds = {{0, 2}, {2, 3}};
    sets.morphable = {true, false};
    sets.allow_tiberium = {false, true};
    sets.allow_burrowing = {false, true};
    data.tile_keys.clear = 0;
    return data;
  }
};

TEST_F(GridBuildTest, CellsResolveFromTheirTilesOverlaysAndObjects) {
  const auto data = theater();
  auto store = open();
  const auto rules = rules_table();
  // Each record provokes a different path: a plain road, water, a template entry that is absent,
  // an animated tile, no tile at all and an index past the theater. (0, 0) and (1, 1) get no
  // record.
  MapFile map =
      parse_map("Size=0,0,4,2", {cell_record(1, 0, 1), cell_record(2, 0, 2, 0, 2), cell_record(3, 0, 2, 1),
                                 cell_record(0, 1, 4), cell_record(3, 1, 0xFFFF, 0, 1), cell_record(2, 1, 99)});
  map.overlay_entries = {{1, 0, 24, 0}, {2, 1, 74, 0}};
  // The names are in lower case while the callback below knows only upper case, so the build has
  // to convert them before it asks.
  map.terrain_objects = {{0, 0, "tree"}, {1, 1, "tree"}, {0, 1, "rock"}};
  rules::terrain_object_type::TerrainObjectType tree;
  tree.name = "TREE";
  tree.occupy_list_bound = true;
  tree.foundation_name = "1x1";
  tree.temperate_occupation_bits = 3;
  rules::terrain_object_type::TerrainObjectType rock = tree;
  // Copied from the tree, so the footprint is the only thing that can make the rock fail.
  rock.foundation_name = "4x4";
  gb::GridBuildInputs inputs{.theater = &data, .store = &store, .terrain_rules = &rules};
  inputs.terrain_object_types = [&](std::string_view name) -> const rules::terrain_object_type::TerrainObjectType* {
    return name == "TREE" ? &tree : name == "ROCK" ? &rock : nullptr;
  };
  const auto grid = gb::build_with_variant_selector_and_shared_dummy(map, inputs);
  ASSERT_EQ(grid.width, 4);
  ASSERT_EQ(grid.height, 2);
  EXPECT_FALSE(grid.native_allocated.has_value());

  // No record: the clear tile, filled.
  const auto& empty = *grid.cell(0, 0);
  EXPECT_TRUE(empty.filled_clear);
  // -1 records that the map gave no tile here, while the final index names the clear tile used
  // instead.
  EXPECT_EQ(empty.source_tile_index, -1);
  EXPECT_EQ(empty.final_tile_index, 0);
  EXPECT_FALSE(empty.accepts_smudge);
  EXPECT_FALSE(empty.terrain_object_occupation.has_value());  // the object at (0, 0) is ignored

  // Road under a high bridge overlay.
  const auto& road = *grid.cell(1, 0);
  EXPECT_EQ(road.land_type, as_index(LandType::Road));
  EXPECT_EQ(road.speed_costs, rules.row(LandType::Road).speed_costs);
  EXPECT_TRUE(road.accepts_smudge);
  EXPECT_FALSE(road.allows_tiberium);
  // An overlay of type 24 places its deck four levels above the ground, here 0 + 4.
  EXPECT_EQ(road.bridge_layer, (BridgeLayer{4, BridgeDirection::EastWest}));
  EXPECT_TRUE(road.has_bridge_deck && road.bridge_walkable);
  EXPECT_EQ(road.bridge_deck_level, 4);
  EXPECT_EQ(road.zone_type, 0);

  const auto& water = *grid.cell(2, 0);
  EXPECT_EQ(water.land_type, as_index(LandType::Water));
  EXPECT_EQ(water.level, 2);
  EXPECT_EQ(water.zone_type, 4);
  EXPECT_TRUE(water.ground_walk_blocked && water.base_build_blocked);
  EXPECT_TRUE(water.allows_tiberium);

  // The template lacks the cell's entry: reset.
  const auto& reset = *grid.cell(3, 0);
  // The final index is wiped, but the source tile and sub-tile still say what the map asked for.
  EXPECT_EQ(reset.final_tile_index, 0xFFFF);
  EXPECT_EQ(reset.source_tile_index, 2);
  EXPECT_EQ(reset.source_sub_tile, 1);
  EXPECT_FALSE(reset.tileset_index.has_value());

  // Tiles 0xFFFF and past the theater take the clear tile's data but keep
  // their index.
  EXPECT_EQ(grid.cell(3, 1)->final_tile_index, 0xFFFF);
  EXPECT_EQ(grid.cell(3, 1)->level, 1);
  EXPECT_EQ(grid.cell(2, 1)->final_tile_index, 99);
  EXPECT_EQ(grid.cell(2, 1)->land_type, as_index(LandType::Clear));
  // An overlay of type 74 makes a low bridge at ground level, without a deck to walk on.
  EXPECT_EQ(grid.cell(2, 1)->bridge_layer, (BridgeLayer{0, BridgeDirection::Low}));
  EXPECT_FALSE(grid.cell(2, 1)->bridge_walkable);

  // The tree covers (1, 1); the rock's footprint cannot be computed.
  EXPECT_EQ(grid.cell(1, 1)->terrain_object_occupation, 3);
  EXPECT_TRUE(grid.cell(1, 1)->terrain_object_blocks && grid.cell(1, 1)->ground_walk_blocked);
  EXPECT_EQ(grid.cell(1, 1)->zone_type, 5);
  const auto warnings = this->warnings();
  // The rock must leave a warning and not stop the build; the checks after this one still see a
  // complete grid.
  EXPECT_TRUE(std::ranges::any_of(warnings,
                                  [](const std::string& w) { return w.starts_with("Cannot project map Terrain: "); }));

  ASSERT_EQ(grid.tile_animations.size(), 1u);
  const auto& anim = grid.tile_animations[0];
  EXPECT_EQ(anim.anim_name, "FLAG");
  EXPECT_EQ(std::pair(anim.rx, anim.ry), (std::pair<std::uint16_t, std::uint16_t>{0, 1}));
  // The middle of the cell at 256 units a side: 0 * 256 + 128 = 128 and 1 * 256 + 128 = 384.
  EXPECT_EQ(std::pair(anim.world_x, anim.world_y), (std::pair{128, 384}));
  EXPECT_EQ(anim.z_adjust, 5);

  EXPECT_EQ(grid.clear_tile_id, 0);
  EXPECT_EQ(grid.tile_registry_len, 5u);
  // The permission is stored per set but expanded here per tile: two tiles of set 0, then three of
  // set 1.
  EXPECT_EQ(grid.tile_burrowing_permissions, (std::vector<bool>{false, false, true, true, true}));
  EXPECT_EQ(grid.land_speed_costs[1], rules.row(LandType::Road).speed_costs);
  EXPECT_EQ(grid.level_span, (map::resolved_terrain::terrain_cell::LevelSpan{0, 2}));
  // Row by row, index 3 is (3, 0), the reset cell, which has no tile to take a colour from.
  EXPECT_EQ(grid.radar_color_valid.get(), (std::vector<bool>{true, true, true, false, true, true, true, true}));
}

TEST_F(GridBuildTest, DamagedArtRadarAndWoodBridgeRepairTiles) {
  auto data = theater();
  write("dmg.tem", tmp_test::write_tmp(1, 1, 8, 4, {Cell{.damaged = true}}));
  write("dmga.tem", tmp_test::write_tmp(1, 1, 8, 4, {Cell{}}));
  auto store = open();
  data.tilesets.file_names[4] = "dmg.tem";
  data.tilesets.variant_file_names[4] = {"dmga.tem"};
  // Damaged art without a variant, to be told apart from tile 4, which has both.
  data.tilesets.file_names[3] = "dmg.tem";  // no variant: no damaged radar entry
  data.wood_bridge_set = 1;                 // tiles 2 to 17
  const MapFile map = parse_map(
      "Size=0,0,4,2", {cell_record(1, 0, 4), cell_record(2, 0, 3), cell_record(3, 0, 2), cell_record(1, 1, 1)});
  const auto grid = gb::build(map, &data, &store, nullptr, nullptr, false, 0);
  const auto& damaged = grid.damaged_radar_metadata.get();
  // One entry for each of the 4 by 2 cells, also where the tile has no damaged art.
  ASSERT_EQ(damaged.size(), 8u);
  // The damaged colours come from the tile's first variant.
  EXPECT_EQ(damaged[1], (map::tile_metadata::RadarColorMetadata{{100, 101, 102}, {103, 104, 105}, true}));
  // Index 2 holds tile 3, which lacks a variant, and index 3 holds the water tile, which has no
  // damaged art.
  EXPECT_FALSE(damaged[2].has_value());
  EXPECT_FALSE(damaged[3].has_value());
  EXPECT_TRUE(grid.cell(1, 0)->has_damaged_data);
  // The theater names set 1, and the grid turns it into the first tile of that set, 2. Tiles 4, 3
  // and 2 are therefore marked, and tile 1 lies just below the range.
  EXPECT_EQ(grid.wood_bridge_set_start, 2);
  EXPECT_TRUE(grid.cell(1, 0)->is_wood_bridge_repair_tile);
  EXPECT_TRUE(grid.cell(2, 0)->is_wood_bridge_repair_tile);
  EXPECT_TRUE(grid.cell(3, 0)->is_wood_bridge_repair_tile);
  EXPECT_FALSE(grid.cell(1, 1)->is_wood_bridge_repair_tile);
}

TEST_F(GridBuildTest, TunnelCellsGetAutomaticTubes) {
  auto data = theater();
  write("tunnel.tem", tmp_test::write_tmp(1, 1, 8, 4, {Cell{.land_type = 5}}));
  auto store = open();
  data.tilesets.file_names[3] = "tunnel.tem";
  data.tunnels = 2;  // tile 3 is the set's second tile
  const MapFile map = parse_map("Size=0,0,4,2", {cell_record(2, 0, 3), cell_record(3, 1, 1)});
  const auto grid = gb::build(map, &data, &store, nullptr, nullptr, false, 0);
  ASSERT_EQ(grid.tube_facts.size(), 1u);
  EXPECT_EQ(grid.tube_facts[0], map::tube_facts::TubeFact::automatic_recalc_shell(2, 0, 4));
  // An automatic tube takes a place in the list of native ids, but without an id.
  EXPECT_EQ(grid.tube_native_ids, (std::vector<std::optional<std::int32_t>>{std::nullopt}));
  // Cell (2, 0) refers to its tube by position 0 in the tube list; its neighbour holds the empty
  // index.
  EXPECT_EQ(grid.native_tube_indices[2], map::tube_facts::NativeTubeCellIndex{0});
  EXPECT_EQ(grid.native_tube_indices[1], map::tube_facts::NativeTubeCellIndex{});
  EXPECT_TRUE(grid.cell(2, 0)->is_low_bridge_tube_cell());

  gb::GridBuildInputs inputs{.theater = &data, .store = &store};
  auto pending = gb::build_pending_authored_with_variant_selector_and_shared_dummy(map, inputs);
  // The pending form of the same map creates no automatic tubes.
  EXPECT_TRUE(std::move(pending).into_pending_grid().tube_facts.empty());
}

TEST_F(GridBuildTest, PendingAuthoredBuildLeavesOverlaysAndObjectsToTheFinalizer) {
  const auto data = theater();
  auto store = open();
  const auto rules = rules_table();
  // (2, 1) lies four levels below (2, 0): cliff-back rock outside the pending form.
  MapFile map = parse_map(
      "Size=0,0,4,2", {cell_record(1, 0, 1), cell_record(0, 1, 4), cell_record(2, 0, 1, 0, 4), cell_record(3, 1, 1)});
  map.overlay_entries = {{1, 0, 24, 0}};
  map.terrain_objects = {{1, 1, "tree"}};
  rules::terrain_object_type::TerrainObjectType tree;
  tree.occupy_list_bound = true;
  tree.foundation_name = "1x1";
  // Both builds below use these same inputs, so any difference between them comes from the pending
  // form and not from the settings.
  gb::GridBuildInputs inputs{.theater = &data, .store = &store, .terrain_rules = &rules, .cliff_back = 2};
  // Answers every name with the tree, held by reference, so the tree must stay alive for both
  // builds.
  inputs.terrain_object_types = [&](std::string_view) { return &tree; };
  auto fill = gb::build_pending_authored_with_variant_selector_and_shared_dummy(map, inputs);
  EXPECT_EQ(fill.dimensions(), (std::pair<std::uint16_t, std::uint16_t>{4, 2}));
  // Taking the grid consumes the pending object, hence the move.
  const auto grid = std::move(fill).into_pending_grid();
  EXPECT_FALSE(grid.cell(1, 0)->bridge_layer.has_value());
  EXPECT_EQ(grid.cell(1, 0)->bridge_facts.raw_flags, 0u);
  EXPECT_FALSE(grid.cell(1, 1)->terrain_object_occupation.has_value());
  // Tile 4 at (0, 1) has an animation, but it is left out here and appears in the full build
  // below.
  EXPECT_TRUE(grid.tile_animations.empty());
  EXPECT_EQ(grid.cell(2, 1)->land_type, as_index(LandType::Clear));
  // The level span is already computed in the pending form: the raised road at (2, 0) sets the
  // upper bound of 4.
  EXPECT_EQ(grid.level_span, (map::resolved_terrain::terrain_cell::LevelSpan{0, 4}));

  // The control run: with the same map, the rock, bridge layer, object and animation are all
  // present.
  const auto built = gb::build_with_variant_selector_and_shared_dummy(map, inputs);
  EXPECT_EQ(built.cell(2, 1)->land_type, as_index(LandType::Rock));
  EXPECT_TRUE(built.cell(1, 0)->bridge_layer.has_value());
  EXPECT_TRUE(built.cell(1, 1)->terrain_object_occupation.has_value());
  EXPECT_EQ(built.tile_animations.size(), 1u);
}

TEST_F(GridBuildTest, SelectorChoosesVariantsAndMarksAllocatedCells) {
  const auto data = theater();
  auto store = open();
  const auto rules = rules_table();
  // The fallback table gives 1 at (1, 0), 2 at (2, 0), 0 at (3, 1).
  const MapFile map = parse_map("Size=0,0,3,1", {cell_record(1, 0, 1), cell_record(2, 0, 1), cell_record(3, 1, 1)});
  TileVariantSelectorCache cache;
  std::uint32_t draws = 0;
  // The callback hands out 0, 1, 2 and so on, so the selector gets a repeatable sequence of
  // values.
  auto selector = cache.begin_load([&] { return draws++; });
  gb::GridBuildInputs inputs{.theater = &data, .store = &store, .terrain_rules = &rules, .selector = &selector};
  test_log::capture().take();
  const auto grid = gb::build_with_variant_selector(map, inputs);
  ASSERT_TRUE(grid.native_allocated.has_value());
  // The records reach x = 3 and y = 1, which makes 4 by 2 cells. Just the three recorded ones, at
  // indices 1, 2 and 7, count as allocated.
  EXPECT_EQ(grid.native_allocated->get(), (std::vector<bool>{false, true, true, false, false, false, false, true}));
  // With a selector, cell() refuses an unallocated coordinate with null, where the builds without
  // one return a filled clear cell.
  EXPECT_EQ(grid.cell(0, 0), nullptr);
  // The table value 1 selects the first variant, whose x of 9 confirms that roada.tem supplied the
  // data.
  EXPECT_EQ(grid.cells[1].variant, 1);
  EXPECT_EQ(grid.cells[1].render_offset_x, 9);
  // The road has two files in total, so the table value 2 ends up as variant 0, the main file
  // again.
  EXPECT_EQ(grid.cells[2].variant, 0);
  EXPECT_EQ(grid.cells[2].render_offset_x, 0);
  EXPECT_TRUE(selector.generated_table());
  EXPECT_TRUE(cache.is_initialized());
  bool reported = false;
  for (const auto& line : test_log::capture().take()) {
    // All three cells went through the selector, but only the one at (1, 0) ended with a file
    // other than the main one.
    reported |= line.message ==
                "ResolvedTerrain variants: 3 selector cells, 1 replacements, 0 e-or-later, "
                "max total files 2";
  }
  EXPECT_TRUE(reported);
}

TEST_F(GridBuildTest, AMatchLoadsItsTheaterOrFailsWithTheTheatersError) {
  const MapFile map = parse_map("Size=0,0,2,1", {cell_record(1, 0, 1)});
  const auto rules = rules_table();
  {
    auto store = open();
    const auto loaded = gb::load_match_terrain(store, map, {.terrain_rules = &rules});
    ASSERT_FALSE(loaded);
    // The same load made directly supplies the expected root error, so the test does not depend on
    // its wording.
    const auto direct = map::theater::load_theater(store, "TEMPERATE");
    ASSERT_FALSE(direct);
    EXPECT_EQ(loaded.error().root(), direct.error().root());
    // The match loader adds its own context in front and keeps the root error unchanged.
    EXPECT_EQ(loaded.error().contexts().front(), "cannot load the map's theater TEMPERATE");
  }
  // Stored under the clear tile names, so that reading Road at the end proves that the cell data
  // came from the file and not from a default.
  const Bytes road = tmp_test::write_tmp(1, 1, 8, 4, {Cell{.land_type = 11}});
  // The theater archive sits inside another archive, so a successful load also shows that the
  // nested one is opened.
  archive("du2.mix", {{"du2.mix.txt", store_test::text("du2.mix")},
                      {"temperat.mix",
                       store_test::mix({{"temperatmd.ini", store_test::text("[General]\n[TileSet0000]\nTilesInSet=2\n"
                                                                            "FileName=clear\nSetName=Clear\n")},
                                        {"clear01.tem", road},
                                        {"clear02.tem", road},
                                        {"isotem.pal", theater_test::pal(1)},
                                        {"unittem.pal", theater_test::pal(2)}})}});
  // A new store, opened after the archive has been written; the one above was closed with its
  // block.
  auto store = open();
  const auto loaded = gb::load_match_terrain(store, map, {.terrain_rules = &rules});
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->theater.tilesets.len(), 2u);
  EXPECT_EQ(loaded->grid.tile_registry_len, 2u);
  EXPECT_EQ(loaded->grid.cell(1, 0)->land_type, as_index(LandType::Road));
}

TEST(GridBuildEmptyTest, AMapWithoutCellsGivesAnEmptyGrid) {
  // The record lies on the diamond of a 3 by 2 map, so only the width set to zero afterwards can
  // make the grid empty.
  MapFile map = parse_map("Size=0,0,3,2", {cell_record(1, 3, 1)});
  map.header.width = 0;
  TileVariantSelectorCache cache;
  auto selector = cache.begin_load([] { return 0u; });
  const map::resolved_terrain::native_cell::SharedCellDummy dummy;
  const gb::GridBuildInputs inputs{
      .draw = [](std::int32_t, std::int32_t) { return 0; }, .selector = &selector, .shared_dummy = dummy};
  const auto grid = gb::build_with_variant_selector_and_shared_dummy(map, inputs);
  EXPECT_EQ(grid.width, 0);
  EXPECT_EQ(grid.cells.len(), 0u);
  // The allocation list is present because a selector was given, even though it has no entries.
  ASSERT_TRUE(grid.native_allocated.has_value());
  EXPECT_TRUE(grid.native_allocated->get().empty());
  // Stamping through the grid must be visible in the dummy of the caller: the grid shares that
  // object and does not keep a separate one.
  grid.stamp_dummy_cell_requested_coord(5, 6);
  EXPECT_EQ(dummy.requested_coord(), (std::pair<std::int32_t, std::int32_t>{5, 6}));
  // The plain build must also cope with no cells, no theater and no rules, with the cliff-back
  // value switched on.
  EXPECT_TRUE(gb::build(map, nullptr, nullptr, nullptr, nullptr, true, 2).tile_animations.empty());
}

}  // namespace
