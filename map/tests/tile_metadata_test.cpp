/*
 * Checks how the metadata of one map tile is put together and then used. Small template files are
 * written to disk and opened as a store, while the theater is described in memory; the loader
 * turns a tile id, sub-tile and variant into land, slope, height and blocking flags, with a fixed
 * result when an input is absent. The later tests call the neighbouring steps directly: merging a
 * parsed template, set permissions, stacked overlays, and writing a cell and restoring its base
 * land. Expected costs come from one shared rules table, so a wrongly chosen row shows up as a
 * wrong profile.
 */
#include "map/tile_metadata.h"

#include <gtest/gtest.h>

#include "assets/tests/tmp_test_writer.h"
#include "overlay_types_test_support.h"
#include "theater_test_support.h"

namespace {

namespace tm = map::tile_metadata;
using rules::terrain_rules::LandType;
using rules::terrain_rules::NativeF32Bits;
using rules::terrain_rules::SpeedCostProfile;
using tmp_test::Cell;
using Bytes = std::vector<std::uint8_t>;

// Rows told apart by their foot cost; Clear and Road buildable.
rules::terrain_rules::TerrainRules rules_table() {
  rules::terrain_rules::TerrainRules rules;
  for (std::size_t i = 0; i < rules.rows.size(); ++i) {
    // The bits start at 0.5 and rise by one unit in the last place per row. The difference is
    // tiny, but an exact comparison of profiles still notices it.
    rules.rows[i].speed_costs.foot = NativeF32Bits::from_bits(static_cast<std::uint32_t>(0x3F000000 + i));
    rules.rows[i].speed_costs.wheel = NativeF32Bits::from_bits(0x3F800000);  // 1.0
    rules.rows[i].buildable = i <= 1;
  }
  return rules;
}

// The table is rebuilt on each call with the same values, so the result can be compared with a
// profile that was loaded through another copy.
SpeedCostProfile profile_of(LandType land) { return rules_table().row(land).speed_costs; }

// All tiles share one file name and start without variants. The ids are split into two sets, an
// odd tile going to the second: 4 tiles give {0, 2} and {2, 2}, 400 give {0, 200} and {200, 200}.
// The first set is morphable without tiberium and the second is the reverse, so the flags tell
// which set was used.
map::theater::TheaterData theater_with(std::size_t tiles, std::optional<std::string> file) {
  map::theater::TheaterData theater;
  auto& sets = theater.tilesets;
  sets.file_names.assign(tiles, file);
  sets.variant_file_names.assign(tiles, {});
  sets.bounds = {{0, static_cast<std::uint16_t>(tiles / 2)},
                 {static_cast<std::uint16_t>(tiles / 2), static_cast<std::uint16_t>(tiles - tiles / 2)}};
  sets.morphable = {true, false};
  sets.allow_tiberium = {false, true};
  return theater;
}

// The bytes must form a readable template, because the result is dereferenced directly.
assets::tmp_file::TmpFile parsed(const Bytes& bytes) { return *assets::tmp_file::TmpFile::from_bytes(bytes); }

// Adds template files to the root folder of the store. The tests write their files first and call
// open() afterwards.
class TileMetadataTest : public theater_test::TheaterStoreTest {
 protected:
  void write(const std::string& name, const Bytes& bytes) { store_test::write_file(root_ / name, bytes); }
};

TEST_F(TileMetadataTest, LoadReadsTheCellAndFallsBackForEachMissingInput) {
  // Two cells side by side, of which the second slot is empty. Tiles 0 and 1 both name this file,
  // and sub-tile 1 reaches the empty slot.
  write("a.tem", tmp_test::write_tmp(
                     2, 1, 8, 4,
                     {Cell{.x = 5, .y = -7, .damaged = true, .height_level = 3, .land_type = 11, .slope_type = 2},
                      std::nullopt}));
  write("a.temb", tmp_test::write_tmp(1, 1, 8, 4, {Cell{.land_type = 9, .slope_type = 25}}));
  write("bad.tem", store_test::text("not a template"));
  auto store = open();
  const auto rules = rules_table();
  auto theater = theater_with(4, "a.tem");
  // Variant 0 is the base file, so this list counts from 1: {0, 0, 1} loads a.temb and {0, 0, 2}
  // finds nothing.
  theater.tilesets.variant_file_names[0] = {"a.temb"};
  theater.tilesets.file_names[2] = std::nullopt;
  theater.tilesets.file_names[3] = "bad.tem";

  const tm::TileMetadata road = tm::load_tile_metadata(&theater, &store, &rules, {0, 0, 0});
  EXPECT_EQ(road.tileset_index, 0);
  EXPECT_TRUE(road.has_tmp_metadata && road.tmp_file_valid);
  EXPECT_EQ(road.subtile_entry_valid, true);
  EXPECT_EQ(road.template_width_cells, 2u);
  // The template's own land number is kept beside the land type used by the rules: 11 in this file
  // becomes 1, and 9 in the variant file becomes 2.
  EXPECT_EQ(road.raw_land_type, 11);
  EXPECT_EQ(road.land_type, 1);  // Road
  EXPECT_EQ(road.slope_type, 2);
  EXPECT_TRUE(road.has_ramp);
  EXPECT_EQ(road.template_height, 3);
  EXPECT_EQ(road.render_offset_x, 5);
  EXPECT_EQ(road.render_offset_y, -7);
  EXPECT_EQ(road.radar_left, (tm::Rgb{100, 101, 102}));
  EXPECT_EQ(road.radar_right, (tm::Rgb{103, 104, 105}));
  EXPECT_TRUE(road.has_damaged_data);
  EXPECT_EQ(road.speed_costs, profile_of(LandType::Road));
  EXPECT_FALSE(road.ground_blocked || road.build_blocked);

  // The variant file: water, and a ramp type above 20 is no ramp.
  const tm::TileMetadata water = tm::load_tile_metadata(&theater, &store, &rules, {0, 0, 1});
  EXPECT_EQ(water.land_type, 2);
  EXPECT_EQ(water.slope_type, 0);
  EXPECT_FALSE(water.has_ramp);
  EXPECT_TRUE(water.ground_blocked && water.build_blocked);

  // An empty slot: the file was read, the entry is not there, Clear.
  const tm::TileMetadata empty = tm::load_tile_metadata(&theater, &store, &rules, {1, 1, 0});
  EXPECT_TRUE(empty.tmp_file_valid);
  EXPECT_FALSE(empty.has_tmp_metadata);
  EXPECT_EQ(empty.subtile_entry_valid, false);
  EXPECT_EQ(empty.speed_costs, profile_of(LandType::Clear));

  // No file name, a missing variant, an unparsable file, a tile past the list.
  tm::TileMetadata missing;
  // Missing data gets the costs of Clear ground. The whole struct is compared, so no part of an
  // unreadable file may leak into the result, and a missing variant may not fall back to the base
  // file.
  missing.subtile_entry_valid = false;
  missing.speed_costs = profile_of(LandType::Clear);
  for (const tm::TileKey key :
       {tm::TileKey{2, 0, 0}, tm::TileKey{0, 0, 2}, tm::TileKey{3, 0, 0}, tm::TileKey{9, 0, 0}}) {
    // The set follows from the tile id alone and is known even when the file is not: tiles 0 and 1
    // are in set 0, tiles 2 and 3 in set 1, and 9 is in none.
    missing.tileset_index = key.tile_id < 2   ? std::optional<std::uint16_t>(0)
                            : key.tile_id < 4 ? std::optional<std::uint16_t>(1)
                                              : std::nullopt;
    EXPECT_EQ(tm::load_tile_metadata(&theater, &store, &rules, key), missing) << key.tile_id;
  }

  // Without a store or a theater no file is consulted; without rules no semantics.
  tm::TileMetadata bare;
  // Without a theater even the set stays unknown, and the costs keep their defaults although rules
  // were passed in.
  EXPECT_EQ(tm::load_tile_metadata(nullptr, &store, &rules, {0, 0, 0}), bare);
  // Tile 2 lies in the second set, which the bounds tell without a store.
  bare.tileset_index = 1;
  EXPECT_EQ(tm::load_tile_metadata(&theater, nullptr, &rules, {2, 0, 0}), bare);
  const tm::TileMetadata ruleless = tm::load_tile_metadata(&theater, &store, nullptr, {0, 0, 1});
  // The land type is decoded from the template and needs no rules. Costs and blocking come from a
  // rules row, so they keep their defaults: water is not reported as blocked.
  EXPECT_EQ(ruleless.land_type, 2);
  EXPECT_EQ(ruleless.speed_costs, SpeedCostProfile{});
  EXPECT_FALSE(ruleless.ground_blocked || ruleless.build_blocked);

  // The cache reads each key once; the variant is a key of its own.
  tm::TileMetadataCache cache;
  EXPECT_EQ(tm::cached_tile_metadata(cache, &theater, &store, &rules, {0, 0, 0}), road);
  // Changing the stored entry shows where the next answer comes from: a fresh load would give 3,
  // the cache gives 99. The cache holds a single entry at this point, so begin() must be that key.
  cache.begin()->second.template_height = 99;
  EXPECT_EQ(tm::cached_tile_metadata(cache, &theater, &store, &rules, {0, 0, 0}).template_height, 99);
  EXPECT_EQ(tm::cached_tile_metadata(cache, &theater, &store, &rules, {0, 0, 1}), water);
  EXPECT_EQ(cache.size(), 2u);
}

TEST_F(TileMetadataTest, IceSetTilesOfTheBaseFileAreWater) {
  write("ice.sno", tmp_test::write_tmp(2, 1, 8, 4, {Cell{}, Cell{}}));
  auto store = open();
  const auto rules = rules_table();
  auto theater = theater_with(400, "ice.sno");
  // These are first tile ids and not set numbers, as the theater has just two sets.
  theater.ice_sets = std::array<std::uint16_t, 3>{100, 200, 300};
  struct Case {
    tm::TileKey key;
    bool water;
  };
  // Counted from a first tile, offsets 17 and 63 are water while 16 and 64 are not: 117 and 163
  // start from 100, 317 from 300. Sub-tile 1 and variant 1 of tile 117 stay Clear, so the rule
  // does not reach them.
  const Case cases[] = {
      {{117, 0, 0}, true},  {{163, 0, 0}, true},  {{317, 0, 0}, true},  {{116, 0, 0}, false},
      {{164, 0, 0}, false}, {{117, 1, 0}, false}, {{117, 0, 1}, false},
  };
  for (const Case& c : cases) {
    const auto m = tm::load_tile_metadata(&theater, &store, &rules, c.key);
    EXPECT_EQ(m.land_type, c.water ? 2 : 0) << c.key.tile_id << "/" << int{c.key.sub_tile};
    // The file's cells load as land 0, so the raw value 9 comes from the ice rule, which replaces
    // the raw number as well as the decoded type.
    EXPECT_EQ(m.raw_land_type, c.water ? 9 : 0) << c.key.tile_id;
    EXPECT_EQ(m.ground_blocked, c.water) << c.key.tile_id;
  }
}

TEST(TileMetadataMergeTest, HeightInPixelsFromBlockHeightAndExtraY) {
  struct Case {
    std::uint32_t block;
    std::int32_t extra_y;
    std::int8_t height;
    bool warned;
  };
  // The results agree with (block - extra_y) / 15 - 2: 30 + 45 = 75 gives 5 - 2 = 3, 30 gives 0,
  // and 0 gives -2. The last two cases leave the signed 32-bit range, UINT32_MAX by itself and
  // 0x7FFFFFFF once 10 is added; they log a warning and keep the old height.
  const Case cases[] = {
      {30, -45, 3, false}, {30, 0, 0, false}, {0, 0, -2, false}, {UINT32_MAX, 0, 7, true}, {0x7FFFFFFF, -10, 7, true},
  };
  for (const Case& c : cases) {
    assets::tmp_file::TmpFile file;
    file.template_width = 1;
    file.template_height = 1;
    file.tile_height = c.block;
    file.tiles.emplace_back(assets::tmp_file::TmpTile{});
    file.tiles[0]->extra_y_delta = c.extra_y;
    tm::TileMetadata m;
    // None of the cases without a warning expects 7, so finding it afterwards means that the merge
    // left the height alone.
    m.height_in_pixels = 7;
    // Drops what was logged earlier, so that the lines counted below belong to this merge.
    test_log::capture().take();
    tm::merge_tmp_file_metadata(m, file, 0, nullptr);
    EXPECT_EQ(m.height_in_pixels, c.height) << c.block << " " << c.extra_y;
    const auto lines = test_log::capture().take();
    ASSERT_EQ(lines.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      // The header is printed as a signed number, so UINT32_MAX appears as -1.
      EXPECT_EQ(lines[0].message, fmt::format("ResolvedTerrain: TMP effective height overflow (header {}, relative "
                                              "extra-Y {})",
                                              static_cast<std::int32_t>(c.block), c.extra_y));
    }
  }
  // Through a parsed file: an extra image 45 pixels above the cell.
  const auto file = parsed(
      tmp_test::write_tmp(1, 1, 60, 30, {Cell{.extra = true, .extra_y = -45, .extra_width = 4, .extra_height = 4}}));
  tm::TileMetadata m;
  // Block height 30 and offset -45 are the first case again, this time as the parser delivers
  // them.
  tm::merge_tmp_file_metadata(m, file, 0, nullptr);
  EXPECT_EQ(m.height_in_pixels, 3);
}

TEST(TilePermissionsTest, FirstContainingSetGivesTheFlags) {
  const auto theater = theater_with(10, "a.tem");
  struct Case {
    std::int32_t tile;
    tm::TilePermissions expected;
  };
  // Ten tiles make sets of 0 to 4 and 5 to 9, so tiles 4 and 5 lie on either side of the border.
  // Ids before and after the sets get {true, true}, a pair that neither set has.
  const Case cases[] = {
      {0, {true, false}}, {4, {true, false}}, {5, {false, true}}, {-1, {true, true}}, {10, {true, true}}};
  for (const Case& c : cases) EXPECT_EQ(tm::current_tile_permissions(theater, c.tile), c.expected) << c.tile;

  map::theater::TheaterData none;
  // With no sets at all, morphable falls to false but tiberium stays allowed.
  EXPECT_EQ(tm::current_tile_permissions(none, -1), (tm::TilePermissions{false, true}));
  auto short_flags = theater_with(10, "a.tem");
  short_flags.tilesets.morphable = {};
  // Tile 7 is in the second set: its tiberium flag is still there, and the absent morphable entry
  // reads as false. For a tile outside the sets, morphable turns false in the same way.
  EXPECT_EQ(tm::current_tile_permissions(short_flags, 7), (tm::TilePermissions{false, true}));
  EXPECT_EQ(tm::current_tile_permissions(short_flags, -5), (tm::TilePermissions{false, true}));
}

TEST(OverlayEffectsTest, ZonesBridgesAndRetainedLand) {
  // The number in a section name is the overlay index used in the entries below. Index 6 has no
  // section and stands for a type without flags.
  const std::string overlays =
      "[OV1]\nWall=yes\nLand=Wall\n[OV2]\nCrushable=yes\nNoUseTileLandType=no\n[OV3]\nIsARock=yes\nLand=Rock\n"
      "[OV4]\nIsRubble=yes\nNoUseTileLandType=no\n[OV5]\nTiberium=yes\nLand=Tiberium\nNoUseTileLandType=no\n"
      "[OV24]\nNoUseTileLandType=no\n[OV25]\nNoUseTileLandType=no\n";
  auto registry = overlay_types_test::registry(30, overlays, rules_table());

  using Entries = std::vector<map::packed_overlay::OverlayEntry>;
  const auto entries = [](std::initializer_list<std::uint8_t> overlays) {
    Entries out;
    for (const std::uint8_t o : overlays) out.push_back({0, 0, o, 0});
    return out;
  };
  // The ground level is fixed at 3, which the deck levels below build on. The registry is captured
  // by reference, so these calls also see the one assigned near the end of the test.
  const auto classify = [&](const Entries& e, std::uint8_t slope = 0) {
    return tm::classify_overlay_effects(std::span<const map::packed_overlay::OverlayEntry>(e), &registry, 3, slope);
  };

  struct ZoneCase {
    Entries overlays;
    bool present;
    std::uint8_t zone;
    bool blocks;
  };
  // The pairs listed in both orders must agree: wall and crushable give 1 without blocking, wall
  // and rock give 2 and block. A flagless overlay with rubble has a zone whose value is 0, which
  // differs from a bridge alone or an empty list, where no zone is present.
  const ZoneCase zones[] = {
      {entries({1, 2}), true, 1, false}, {entries({2, 1}), true, 1, false}, {entries({4, 3}), true, 6, true},
      {entries({3, 1}), true, 2, true},  {entries({1, 3}), true, 2, true},  {entries({6, 4}), true, 0, false},
      {entries({24}), false, 0, false},  {entries({}), false, 0, false},
  };
  for (std::size_t i = 0; i < std::size(zones); ++i) {
    const ZoneCase& c = zones[i];
    const auto e = classify(c.overlays);
    EXPECT_EQ(e.zone_present, c.present) << i;
    EXPECT_EQ(e.zone_value, c.zone) << i;
    EXPECT_EQ(e.blocks, c.blocks) << i;
  }

  using BD = map::resolved_terrain::bridge_layer::BridgeDirection;
  // Index 24 runs east-west and 25, checked alone further down, north-south, so the first bridge
  // in the list decides. A high deck lies four levels above the ground: 3 + 4 = 7.
  const auto high = classify(entries({24, 25}));
  EXPECT_TRUE(high.has_bridge);
  EXPECT_EQ(high.bridge_direction, BD::EastWest);
  EXPECT_EQ(high.deck_level, 7);
  EXPECT_FALSE(high.low_bridge);
  EXPECT_EQ(classify(entries({238})).bridge_direction, BD::NorthSouth);
  const auto low = classify(entries({80}));  // an index without flags still classifies
  EXPECT_EQ(low.bridge_direction, BD::Low);
  EXPECT_EQ(low.deck_level, 3);
  EXPECT_TRUE(low.low_bridge);
  const Entries one_bridge = entries({25});
  // Bridges are recognised by index even with a null registry. An absent entry list, on the other
  // hand, gives default effects.
  EXPECT_EQ(tm::classify_overlay_effects(std::span(one_bridge), nullptr, 0, 0).bridge_direction, BD::NorthSouth);
  EXPECT_EQ(tm::classify_overlay_effects(std::nullopt, &registry, 0, 0), tm::OverlayEffects{});

  // The wall keeps its land with its row; the later ore overrides it on flat ground.
  const auto kept = classify(entries({1}));
  EXPECT_TRUE(kept.early_land_branch);
  EXPECT_EQ(kept.retained_land, LandType::Wall);
  EXPECT_EQ(kept.retained_land_profile, profile_of(LandType::Wall));
  EXPECT_TRUE(kept.retained_land_blocked);
  EXPECT_EQ(classify(entries({1, 5})).retained_land, LandType::Tiberium);
  EXPECT_EQ(classify(entries({2})).retained_land, std::nullopt);
  // Ore on a steep slope is not kept; on a gentle one it is, and it clears: no zone.
  EXPECT_EQ(classify(entries({5}), 9).retained_land, std::nullopt);
  EXPECT_EQ(classify(entries({5}), 2).retained_land, LandType::Tiberium);
  std::string crushable_ore = overlays;
  // The offset 6 is the length of the section header with its line end, so the new key becomes the
  // first line of that section.
  crushable_ore.insert(crushable_ore.find("[OV5]\n") + 6, "Crushable=yes\n");
  registry = overlay_types_test::registry(30, crushable_ore, rules_table());
  // Ore on a steep slope drops out before zones are chosen, so even Crushable gives none there,
  // while the same entry on flat ground does.
  EXPECT_FALSE(classify(entries({5}), 9).zone_present);
  EXPECT_TRUE(classify(entries({5}), 0).zone_present);
}

TEST(TileMetadataCellTest, PristineWritesAndLandRestore) {
  tm::TileMetadata m;
  m.tileset_index = 4;
  m.land_type = 3;
  m.slope_type = 2;
  m.has_ramp = true;
  m.template_height = 1;
  m.height_in_pixels = -1;
  m.ground_blocked = true;
  m.build_blocked = false;
  m.speed_costs = profile_of(LandType::Rock);
  tm::ResolvedTerrainCell cell;
  // The last two arguments differ, so that accepts_smudge and allows_tiberium cannot be swapped
  // unnoticed.
  tm::apply_pristine_load_metadata(cell, m, true, false);
  EXPECT_EQ(cell.tileset_index, 4);
  EXPECT_EQ(cell.base_land_type, 3);
  EXPECT_EQ(cell.base_speed_costs, m.speed_costs);
  EXPECT_EQ(cell.canonical_ramp, tm::RampDirection::North);
  EXPECT_FALSE(cell.base_ground_walk_blocked);  // a plain ramp is walkable, never buildable
  EXPECT_TRUE(cell.base_build_blocked);
  EXPECT_TRUE(cell.accepts_smudge);
  EXPECT_FALSE(cell.allows_tiberium);
  // The has_ramp flag is still set, so the slope type is what counts: 5 has no canonical
  // direction, and the cell takes both blocking flags from the metadata instead of following the
  // ramp rule.
  m.slope_type = 5;
  tm::apply_pristine_load_metadata(cell, m, false, true);
  EXPECT_EQ(cell.canonical_ramp, std::nullopt);
  EXPECT_TRUE(cell.base_ground_walk_blocked);
  EXPECT_FALSE(cell.base_build_blocked);

  // Without a profile the costs go back to the default and are not left over from the earlier
  // land. The base fields stay untouched, which is what makes the restore below possible.
  tm::apply_load_land_to_cell(cell, 4, std::nullopt, true);
  EXPECT_EQ(cell.land_type, 4);
  EXPECT_EQ(cell.speed_costs, SpeedCostProfile{});
  EXPECT_TRUE(cell.ground_walk_blocked);
  tm::restore_load_base_land(cell);
  EXPECT_EQ(cell.land_type, 3);
  EXPECT_EQ(cell.speed_costs, m.speed_costs);

  for (std::uint8_t land = 0; land < 13; ++land) {
    // The plus sign prints the byte as a number and not as a character.
    EXPECT_EQ(tm::cliff_back_normal_reclass_applies(land), land == 0 || land == 2 || land == 6 || land == 8) << +land;
  }
  EXPECT_EQ(tm::canonical_ramp_from_slope_type(1), tm::RampDirection::West);
  EXPECT_EQ(tm::canonical_ramp_from_slope_type(4), tm::RampDirection::South);
  EXPECT_EQ(tm::canonical_ramp_from_slope_type(0), std::nullopt);
}

}  // namespace
