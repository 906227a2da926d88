// The saved forms of the terrain records as a whole: their layout
// descriptions, byte images and sizes, map key orders, read errors and reads
// from older layouts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "map/bridge_facts.h"
#include "map/cell_grid.h"
#include "map/resolved_terrain/bridge_flags.h"
#include "map/resolved_terrain/dynamic_cells.h"
#include "map/resolved_terrain/native_cell.h"
#include "map/resolved_terrain/saved_terrain.h"
#include "map/resolved_terrain/terrain_cell.h"
#include "map/tube_facts.h"
#include "sim/snapshot/saved_ids.h"
#include "util/save_codec/save_codec.h"
#include "util/tests/save_codec_test_support.h"

namespace {

namespace sc = util::save_codec;
namespace layout = util::save_codec::layout;
using codec_test::bytes;
using codec_test::encoded;
using codec_test::hex;
using codec_test::read_error;
using map::bridge_facts::BridgeAnchorRelation;
using map::bridge_facts::BridgeCellFacts;
using map::bridge_facts::BridgeStampFamily;
using map::bridge_facts::BridgeStampSlot;
using map::cell_grid::NativeCellIdentity;
using map::resolved_terrain::bridge_flags::RealCellBridgeFlags0x1180;
using map::resolved_terrain::bridge_layer::BridgeDirection;
using map::resolved_terrain::bridge_layer::BridgeLayer;
using map::resolved_terrain::dynamic_cells::DynamicTerrainCells;
using map::resolved_terrain::dynamic_cells::DynamicTerrainCellState;
using map::resolved_terrain::native_cell::SavedSharedCellDummy;
using map::resolved_terrain::saved_terrain::SavedLandRole;
using map::resolved_terrain::saved_terrain::SavedTerrainTemplate;
using map::resolved_terrain::terrain_cell::RampDirection;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using map::resolved_terrain::terrain_cell::TerrainTileAnimation;
using map::tube_facts::NativeTubeCellIndex;
using map::tube_facts::TubeFact;
using map::tube_facts::TubeId;
using map::tube_facts::TubeSource;

// A description: the root's name, then the entries in label order.
std::string description(std::string root, std::vector<std::string> entries) {
  // Each entry starts with its type name, so sorting whole entries gives the label order and
  // callers may list them in any order. The root line stays first, outside the sort.
  std::ranges::sort(entries);
  std::string text = root + "\n";
  for (const std::string& entry : entries) text += entry + "\n";
  return text;
}

// These texts are written out by hand, not taken from the records, so a field that is added,
// moved, renamed or retyped fails the layout test until its text here is edited too. Fields stand
// in the order in which they are written, and a nested type appears by name, with an entry of its
// own.
const std::string kSpeedCosts =
    "SpeedCostProfile struct{foot:option<NativeF32Bits>,track:option<NativeF32Bits>,wheel:option<NativeF32Bits>,"
    "float:option<NativeF32Bits>,amphibious:option<NativeF32Bits>,float_beach:option<NativeF32Bits>,"
    "hover:option<NativeF32Bits>,winged:option<NativeF32Bits>}";
// raw_flags and family take 4 bytes each; the other four fields are options and vary in size.
// fixed_deck_level comes last, which the older-layout test relies on when it compares a prefix.
const std::string kBridgeFacts =
    "BridgeCellFacts struct{raw_flags:u32,family:BridgeStampFamily,direction:option<u8>,"
    "anchor:option<BridgeAnchorRelation>,native_anchor:option<NativeCellIdentity>,fixed_deck_level:option<i16>}";
const std::string kRelation =
    "BridgeAnchorRelation struct{anchor:(u16,u16),slot:BridgeStampSlot,family:BridgeStampFamily,direction:u8}";
const std::string kFamily = "BridgeStampFamily enum{None,Nesw,Nwse}";
// The position of a name in an enum list is the number written to the bytes, so a name put in the
// middle would change the meaning of saved data. ExtraDir6 has position 5, in spite of the digit
// in its name.
const std::string kSlot = "BridgeStampSlot enum{Anchor,Forward1,Forward2,Forward3,Opposite,ExtraDir6}";
// Real carries a u64 and Dummy nothing, so a written identity takes 4 + 8 = 12 bytes or only 4.
const std::string kIdentity = "NativeCellIdentity enum{Real(u64),Dummy}";
const std::string kLayer = "BridgeLayer struct{deck_level:u8,direction:BridgeDirection}";
const std::string kDirection = "BridgeDirection enum{EastWest,NorthSouth,Low}";
const std::string kRamp = "RampDirection enum{West,North,East,South}";
const std::string kF32 = "NativeF32Bits struct(u32)";

// The fields the cell and the dynamic state share, split where the cell has
// fields of its own.
const std::string kCellFields =
    "rx:u16,ry:u16,source_tile_index:i32,source_sub_tile:u8,final_tile_index:i32,final_sub_tile:u8,"
    "is_wood_bridge_repair_tile:bool,level:u8,legacy_ice_byte:u8,filled_clear:bool,tileset_index:option<u16>,"
    "land_type:u8,slope_type:u8,template_height:u8,height_in_pixels:i8,render_offset_x:i32,render_offset_y:i32,"
    "speed_costs:SpeedCostProfile,accepts_smudge:bool,allows_tiberium:bool,variant:u8,has_ramp:bool,"
    "canonical_ramp:option<RampDirection>,ground_walk_blocked:bool,terrain_object_blocks:bool,"
    "terrain_object_occupation:option<i32>,overlay_blocks:bool,overlay_zone_type:option<u8>,outside_playfield:bool,"
    "zone_type:u8,base_ground_walk_blocked:bool,base_build_blocked:bool,base_land_type:u8,"
    "base_speed_costs:SpeedCostProfile,has_bridge_deck:bool,bridge_walkable:bool,bridge_transition:bool,"
    "bridge_deck_level:u8,bridge_layer:option<BridgeLayer>,bridge_facts:BridgeCellFacts,tube_index:option<TubeId>,"
    "radar_left:(u8,u8,u8),radar_right:(u8,u8,u8),has_damaged_data:bool";
// The cell's list less nine fields: rx, ry, source_tile_index, source_sub_tile, legacy_ice_byte,
// terrain_object_blocks, terrain_object_occupation, outside_playfield and tube_index. The
// coordinate is not lost, since it is the key of the map that holds the state.
const std::string kStateFields =
    "final_tile_index:i32,final_sub_tile:u8,is_wood_bridge_repair_tile:bool,level:u8,filled_clear:bool,"
    "tileset_index:option<u16>,land_type:u8,slope_type:u8,template_height:u8,height_in_pixels:i8,"
    "render_offset_x:i32,render_offset_y:i32,speed_costs:SpeedCostProfile,accepts_smudge:bool,"
    "allows_tiberium:bool,variant:u8,has_ramp:bool,canonical_ramp:option<RampDirection>,ground_walk_blocked:bool,"
    "overlay_blocks:bool,overlay_zone_type:option<u8>,zone_type:u8,base_ground_walk_blocked:bool,"
    "base_build_blocked:bool,base_land_type:u8,base_speed_costs:SpeedCostProfile,has_bridge_deck:bool,"
    "bridge_walkable:bool,bridge_transition:bool,bridge_deck_level:u8,bridge_layer:option<BridgeLayer>,"
    "bridge_facts:BridgeCellFacts,radar_left:(u8,u8,u8),radar_right:(u8,u8,u8),has_damaged_data:bool";

// Compares the layout text of each saved root with the one written by hand. A type reached by
// several paths is listed once, as SpeedCostProfile is although a cell holds two of them. A
// mismatch means that the saved form, or a name in it, has changed.
TEST(TerrainRecordForms, LayoutDescriptionsFollowTheRecordTables) {
  EXPECT_EQ(*layout::describe<SavedTerrainTemplate>(),
            description("SavedTerrainTemplate",
                        {
                            "SavedTerrainTemplate struct{land_role:SavedLandRole,width:u16,height:u16,"
                            "cells:seq<ResolvedTerrainCell>,native_allocated:option<seq<bool>>,"
                            "radar_color_valid:seq<bool>,tube_facts:seq<TubeFact>,"
                            "native_tube_indices:seq<NativeTubeCellIndex>,tube_native_ids:seq<option<i32>>,"
                            "tile_animations:seq<TerrainTileAnimation>,"
                            "tile_burrowing_permissions:option<seq<bool>>}",
                            "SavedLandRole enum{Baseline,LiveEffective}",
                            "ResolvedTerrainCell struct{" + kCellFields + "}",
                            "TerrainTileAnimation struct{rx:u16,ry:u16,anim_name:str,world_x:i32,world_y:i32,"
                            "world_z:i32,z_adjust:i32}",
                            "TubeFact struct{entry:(u16,u16),exit:(u16,u16),direction:i32,path_steps:seq<i32>,"
                            "source:TubeSource}",
                            "TubeSource enum{AutomaticRecalcShell,ExplicitMap}",
                            "TubeId struct(u16)",
                            "NativeTubeCellIndex struct(i16)",
                            kSpeedCosts,
                            kBridgeFacts,
                            kRelation,
                            kFamily,
                            kSlot,
                            kIdentity,
                            kLayer,
                            kDirection,
                            kRamp,
                            kF32,
                        }));
  // The map has no entry of its own; its key and value types make up the root name. TubeId is not
  // listed because a state has no tube_index.
  EXPECT_EQ(*layout::describe<DynamicTerrainCells>(),
            description("map<(u16,u16),DynamicTerrainCellState>",
                        {"DynamicTerrainCellState struct{" + kStateFields + "}", kSpeedCosts, kBridgeFacts, kRelation,
                         kFamily, kSlot, kIdentity, kLayer, kDirection, kRamp, kF32}));
  EXPECT_EQ(*layout::describe<SavedSharedCellDummy>(),
            description("SavedSharedCellDummy",
                        {"SavedSharedCellDummy struct{cell:u64,land_type:i32,raw_flags:u32,"
                         "native_anchor:option<NativeCellIdentity>,overlay:u64,smudge:u64,tube_index:i16,"
                         "neighbor_count:u8}",
                         kIdentity}));
  EXPECT_EQ(*layout::describe<RealCellBridgeFlags0x1180>(),
            description("RealCellBridgeFlags0x1180",
                        {"RealCellBridgeFlags0x1180 struct{width:u16,height:u16,flags_or_unallocated:seq<u16>}"}));
  // The extra parentheses keep the comma between the std::map template arguments from splitting
  // the macro's arguments.
  EXPECT_EQ((*layout::describe<std::map<NativeCellIdentity, std::uint64_t>>()),
            description("map<NativeCellIdentity,u64>", {kIdentity}));

  // The 35 fields of a state are the cell's, in the cell's order.
  EXPECT_EQ(sc::field_count(ResolvedTerrainCell{}), 44u);
  EXPECT_EQ(sc::field_count(DynamicTerrainCellState{}), 35u);
}

// A 3 x 2 map with a bridge across its first row, ramps, a tube, an
// animation, an unallocated cell and the tile permissions.
SavedTerrainTemplate rich_template() {
  // The list sizes belong together. cells, native_allocated, radar_color_valid and
  // native_tube_indices have one entry for each of the 3 * 2 = 6 cells, in row-major order, and
  // tube_native_ids has one for each of the two tube facts. The round-trip test requires validate
  // to accept the result, so a change to the size of the map must reach all of them.
  SavedTerrainTemplate saved;
  saved.land_role = SavedLandRole::LiveEffective;
  saved.width = 3;
  saved.height = 2;
  for (std::uint16_t i = 0; i < 6; ++i) {
    ResolvedTerrainCell cell;
    cell.rx = i % 3;
    cell.ry = i / 3;
    cell.final_tile_index = 300 + i;
    // The slopes run 0, 1, 2, 3, 4, 0. The ramp is derived from the slope and has_ramp from the
    // ramp, so the three agree.
    cell.slope_type = static_cast<std::uint8_t>(i % 5);
    cell.canonical_ramp = map::resolved_terrain::terrain_cell::ramp_direction_of_slope(cell.slope_type);
    cell.has_ramp = cell.canonical_ramp.has_value();
    cell.height_in_pixels = static_cast<std::int8_t>(-i);
    // As IEEE 754 bits this is a NaN with a payload, and the value on the next line is a negative
    // zero. They can be checked only by comparing bits, since as floats a NaN differs from itself
    // and -0 equals 0.
    cell.speed_costs.foot = util::native_x87::NativeF32Bits::from_bits(0x7FC00001);
    cell.base_speed_costs.winged = util::native_x87::NativeF32Bits::from_bits(0x80000000);
    cell.terrain_object_occupation = i == 2 ? std::optional<std::int32_t>(-7) : std::nullopt;
    if (cell.ry == 0) {
      cell.bridge_layer = BridgeLayer{4, BridgeDirection::NorthSouth};
      // The native anchor of cell 0 is the dummy and that of cells 1 and 2 is real(0), so both
      // written sizes of an identity occur in one list of cells.
      cell.bridge_facts = BridgeCellFacts{
          .raw_flags = 0x1180,
          .family = BridgeStampFamily::Nesw,
          .direction = 2,
          .anchor = BridgeAnchorRelation{{0, 0}, BridgeStampSlot::Forward1, BridgeStampFamily::Nesw, 2},
          .native_anchor = i == 0 ? NativeCellIdentity::dummy() : NativeCellIdentity::real(0),
          .fixed_deck_level = 8,
      };
    }
    // Cell 4 is (1, 1), where the automatic tube below has its entry. The tube_index 0 here,
    // native_tube_indices[4] = 0 and tube_facts[0] all refer to that one tube.
    if (i == 4) cell.tube_index = TubeId{0};
    cell.radar_left = {1, 2, static_cast<std::uint8_t>(i)};
    saved.cells.push_back(cell);
  }
  saved.native_allocated = std::vector<bool>{true, true, true, true, true, false};
  saved.radar_color_valid = {true, false, true, true, false, true};
  saved.tube_facts = {TubeFact::automatic_recalc_shell(1, 1, 2),
                      TubeFact{{0, 1}, {2, 0}, 5, {8, 1, 8}, TubeSource::ExplicitMap}};
  saved.native_tube_indices.assign(6, NativeTubeCellIndex{});
  saved.native_tube_indices[4] = NativeTubeCellIndex{0};
  saved.tube_native_ids = {7, std::nullopt};
  saved.tile_animations = {TerrainTileAnimation{2, 0, "FLAME", 640, 128, 0, -3}};
  saved.tile_burrowing_permissions = std::vector<bool>{true, false, true};
  return saved;
}

// Write, read, write again gives the same bytes; the saved-id walk finds
// no id in the record; with kJson, the JSON form reads back to the same
// value (the codec's JSON has no bool lists and no tuple or enum map keys).
template <bool kJson = false, class T>
void round_trips(const char* name, const T& value) {
  const auto written = sc::serialize(value);
  ASSERT_TRUE(written) << name;
  const auto read = sc::deserialize<T>(*written);
  ASSERT_TRUE(read) << name << ": " << read.error().message();
  // rest is the input left unread. If it is not empty, the reader took fewer bytes than the writer
  // gave, even when the value looks right.
  EXPECT_TRUE(read->rest.empty()) << name;
  EXPECT_EQ(read->value, value) << name;
  // Equal values are not enough: the second write must also give the same bytes, so the written
  // order may not depend on how the value was built.
  EXPECT_EQ(sc::serialize(read->value).value(), *written) << name;
  EXPECT_TRUE(sim::snapshot::saved_ids::walk(value, 0)) << name;
  // This has to be if constexpr: with a plain if, the JSON calls would be instantiated for the
  // types that the JSON form can't hold as well.
  if constexpr (kJson) {
    const auto text = sc::to_json_text(value);
    ASSERT_TRUE(text) << name;
    const auto from_json = sc::from_json_text<T>(*text);
    ASSERT_TRUE(from_json) << name << ": " << from_json.error().message();
    EXPECT_EQ(*from_json, value) << name;
  }
}

TEST(TerrainRecordForms, EveryFamilyRoundTripsThroughBytesAndJson) {
  const SavedTerrainTemplate saved = rich_template();
  // Stops the test at once if rich_template no longer gives a map that the validator accepts.
  ASSERT_TRUE(map::resolved_terrain::saved_terrain::validate(saved));
  round_trips("template", saved);
  round_trips("empty template", SavedTerrainTemplate{});
  DynamicTerrainCells changed;
  // record files the state of a cell under its (rx, ry), so the six cells give six entries and the
  // far one below a seventh.
  for (const ResolvedTerrainCell& cell : saved.cells) changed.record(cell);
  ResolvedTerrainCell far = saved.cells[0];
  // 700 and 300 both need the second byte of a u16, so a key cut to one byte would come back
  // changed.
  far.rx = 700;
  far.ry = 300;
  changed.record(far);
  round_trips("changed cells", changed);
  SavedSharedCellDummy dummy;
  // This value and the real anchor 0x1'0000'0000 below need more than 32 bits, so a value cut to
  // 32 bits on its way through the bytes or the JSON text would fail the comparison.
  dummy.cell = 0x0014'0000'FFFF'FFFF;
  dummy.land_type = 11;
  dummy.native_anchor = NativeCellIdentity::real(0x1'0000'0000);
  dummy.tube_index = 3;
  round_trips<true>("dummy", dummy);
  round_trips<true>("bridge flags", RealCellBridgeFlags0x1180{3, 2, {0x1180, 0, 0x0D80, 0x1D80, 0, 0xFFFF}});
  round_trips("cell tags", std::map<NativeCellIdentity, std::uint64_t>{{NativeCellIdentity::dummy(), 1},
                                                                       {NativeCellIdentity::real(256), 2},
                                                                       {NativeCellIdentity::real(1), 3}});
}

// The sizes follow from a few rules. Integers are little-endian at their own width, an enum takes
// 4 bytes for its position, an option takes 1 byte for its tag and then the value if there is one,
// and a list or string takes 8 bytes for its count before its items. A struct adds nothing around
// its fields.
TEST(TerrainRecordForms, ByteImagesOfTheSmallestAndFullestRecords) {
  // With every option present the facts take 4 for the flags, 4 for the family, 2 for the
  // direction, 14 for the anchor, 13 for the native anchor and 3 for the deck level, 40 in all.
  // The dummy identity shrinks the native anchor from 13 to 5, which gives 32.
  BridgeCellFacts full_real{
      .raw_flags = 0x100,
      .family = BridgeStampFamily::Nesw,
      .direction = 2,
      .anchor = BridgeAnchorRelation{{1, 2}, BridgeStampSlot::ExtraDir6, BridgeStampFamily::Nesw, 2},
      .native_anchor = NativeCellIdentity::real(9),
      .fixed_deck_level = -1,
  };
  BridgeCellFacts full_dummy = full_real;
  full_dummy.native_anchor = NativeCellIdentity::dummy();
  TubeFact shell = TubeFact::automatic_recalc_shell(7, 8, 3);
  SavedTerrainTemplate empty_template;
  struct Case {
    const char* name;
    std::size_t size;
    std::size_t expected;
  };
  auto size_of = [](const auto& value) { return sc::serialize(value).value().size(); };
  // A state is 14 bytes smaller than a cell: rx and ry take 4, source_tile_index 4, and the other
  // six missing fields 1 each when their options are absent, so 87 - 14 = 73. The empty template
  // has 8 bytes for role, width and height, six counts of 8 and two absent tags, which gives 58.
  const Case cases[] = {
      {"cell with every option absent", size_of(ResolvedTerrainCell{}), 87},
      {"state with every option absent", size_of(DynamicTerrainCellState{}), 73},
      {"bare facts", size_of(BridgeCellFacts{}), 12},
      {"facts with a real anchor", size_of(full_real), 40},
      {"facts with the dummy anchor", size_of(full_dummy), 32},
      {"anchor relation", size_of(*full_real.anchor), 13},
      {"tube fact without steps", size_of(shell), 24},
      {"animation without a name", size_of(TerrainTileAnimation{}), 28},
      {"empty template", size_of(empty_template), 58},
      {"fresh dummy", size_of(SavedSharedCellDummy{}), 36},
  };
  for (const Case& c : cases) EXPECT_EQ(c.size, c.expected) << c.name;

  EXPECT_EQ(encoded(BridgeCellFacts{}), "00 00 00 00 00 00 00 00 00 00 00 00");
  // A fresh dummy is not all zero: overlay and smudge start at 0xFFFFFFFF, which fills the low
  // half of their 8 bytes, and tube_index starts at -1.
  EXPECT_EQ(encoded(SavedSharedCellDummy{}),
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ff ff ff ff 00 00 00 00 ff ff ff ff 00 00 00 00 ff ff "
            "00");
  // The entry (7, 8), the same pair again as the exit, direction 3, a step count of 0 and source
  // 0. A shell made this way begins and ends in one cell.
  EXPECT_EQ(encoded(shell), "07 00 08 00 07 00 08 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(encoded(empty_template),
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

  struct Bytes {
    const char* name;
    std::string written;
    const char* expected;
  };
  // An option puts its tag 01 in front of the value, so ramp South is 01 and then position 3,
  // while East without an option is just its position 2. An absent value is the single byte 00.
  // Tube 300 is 0x012C and is written low byte first, as 2c 01.
  const Bytes images[] = {
      {"layer NorthSouth at 4", encoded(std::optional<BridgeLayer>(BridgeLayer{4, BridgeDirection::NorthSouth})),
       "01 04 01 00 00 00"},
      {"ramp South", encoded(std::optional<RampDirection>(RampDirection::South)), "01 03 00 00 00"},
      {"ramp East", encoded(RampDirection::East), "02 00 00 00"},
      {"ramp North", encoded(RampDirection::North), "01 00 00 00"},
      {"deck level -1", encoded(std::optional<std::int16_t>(-1)), "01 ff ff"},
      {"tube cell index -1", encoded(NativeTubeCellIndex{0xFFFF}), "ff ff"},
      {"tube 300", encoded(std::optional<TubeId>(TubeId{300})), "01 2c 01"},
      {"explicit tube", encoded(TubeSource::ExplicitMap), "01 00 00 00"},
      {"live land", encoded(SavedLandRole::LiveEffective), "01 00 00 00"},
      {"slot Opposite", encoded(BridgeStampSlot::Opposite), "04 00 00 00"},
      {"slot ExtraDir6", encoded(BridgeStampSlot::ExtraDir6), "05 00 00 00"},
      {"absent identity", encoded(std::optional<NativeCellIdentity>()), "00"},
      {"dummy identity", encoded(std::optional<NativeCellIdentity>(NativeCellIdentity::dummy())), "01 01 00 00 00"},
      {"real identity 0", encoded(std::optional<NativeCellIdentity>(NativeCellIdentity::real(0))),
       "01 00 00 00 00 00 00 00 00 00 00 00 00"},
  };
  for (const Bytes& b : images) EXPECT_EQ(b.written, b.expected) << b.name;

  // The one signed byte of a cell, and the signed tube index of the dummy.
  ResolvedTerrainCell cell;
  cell.height_in_pixels = -3;
  const auto cell_bytes = sc::serialize(cell).value();
  // Offset 22 follows from the field order: 14 bytes up to final_sub_tile, four single bytes, the
  // absent tile set tag at 18, then land_type, slope_type and template_height. -3 as a byte is 256
  // - 3 = 0xFD. A field added in front of height_in_pixels moves this offset.
  EXPECT_EQ(cell_bytes[22], 0xFD);
  EXPECT_EQ(sc::deserialize<ResolvedTerrainCell>(cell_bytes)->value.height_in_pixels, -3);
  EXPECT_EQ(sc::deserialize<NativeTubeCellIndex>(bytes("ff ff"))->value, NativeTubeCellIndex{0xFFFF});
  // The index is built from 0xFFFF but saved as an i16, so the text shows -1 and not 65535.
  EXPECT_EQ(*sc::to_json_text(NativeTubeCellIndex{0xFFFF}), "-1");
}

TEST(TerrainRecordForms, MapsAreWrittenInKeyByteOrderAndReadInAnyOrder) {
  // Only the level differs from the default, so each state keeps the 73 bytes that the fixed entry
  // size below relies on.
  auto state_with_level = [](std::uint8_t level) {
    DynamicTerrainCellState state;
    state.level = level;
    return state;
  };
  DynamicTerrainCells::Entries entries = {
      {{1, 0}, state_with_level(1)},
      {{256, 0}, state_with_level(2)},
      {{1, 1}, state_with_level(3)},
      {{1, 256}, state_with_level(4)},
  };
  DynamicTerrainCells cells;
  cells.restore(entries);
  const auto written = sc::serialize(cells).value();
  // Key bytes 00 01 00 00, 01 00 00 00, 01 00 00 01, 01 00 01 00.
  const std::size_t entry = 4 + 73;
  // 8 bytes of count, then four entries of a 4-byte key and a 73-byte state: 8 + 4 * 77 = 316.
  ASSERT_EQ(written.size(), 8 + 4 * entry);
  std::vector<std::string> keys;
  // Takes the keys straight from the bytes, at 8, 85, 162 and 239. (256, 0) comes first although
  // its number is the largest, because its low byte 00 is written first; for the same reason (1,
  // 256) comes before (1, 1).
  for (std::size_t i = 0; i < 4; ++i) keys.push_back(hex(std::span(written).subspan(8 + i * entry, 4)));
  EXPECT_EQ(keys, (std::vector<std::string>{"00 01 00 00", "01 00 00 00", "01 00 00 01", "01 00 01 00"}));
  const auto back = sc::deserialize<DynamicTerrainCells>(written);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value.entries(), entries);
  EXPECT_EQ(encoded(DynamicTerrainCells{}), "00 00 00 00 00 00 00 00");

  // A cell stored twice reads as one entry holding the later state.
  std::vector<std::uint8_t> twice = bytes("02 00 00 00 00 00 00 00");
  // Adds the key (7, 9) twice under the count of 2, with level 5 first and then level 6.
  for (std::uint8_t level : {5, 6}) {
    twice.insert(twice.end(), {7, 0, 9, 0});
    const auto state = sc::serialize(state_with_level(level)).value();
    twice.insert(twice.end(), state.begin(), state.end());
  }
  const auto once = sc::deserialize<DynamicTerrainCells>(twice);
  ASSERT_TRUE(once);
  ASSERT_EQ(once->value.entries().size(), 1u);
  EXPECT_EQ(once->value.entries().begin()->second.level, 6);

  // Real keys before the dummy, Real keys by their little-endian bytes.
  using Tags = std::map<NativeCellIdentity, std::uint64_t>;
  const Tags tags = {{NativeCellIdentity::dummy(), 5}, {NativeCellIdentity::real(3), 7}};
  // Real has position 0 and Dummy position 1, which puts the real key first. The dummy key has no
  // number after its position, so the bytes add up to 8 + (4 + 8 + 8) + (4 + 8) = 40.
  EXPECT_EQ(encoded(tags),
            "02 00 00 00 00 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 07 00 00 00 00 00 00 00 01 00 00 00 05 00 00 "
            "00 00 00 00 00");
  const Tags reals = {{NativeCellIdentity::real(1), 1}, {NativeCellIdentity::real(256), 2}};
  const auto reals_bytes = sc::serialize(reals).value();
  // Skipping the count (8) and the position of Real (4) leads to the number of the first key. It
  // is 256, whose low byte 00 sorts before the 01 of key 1.
  EXPECT_EQ(hex(std::span(reals_bytes).subspan(12, 8)), "00 01 00 00 00 00 00 00");
  EXPECT_EQ(sc::deserialize<Tags>(reals_bytes)->value, reals);
  const auto dup = sc::deserialize<Tags>(
      bytes("02 00 00 00 00 00 00 00 01 00 00 00 03 00 00 00 00 00 00 00 01 00 00 00 04 00 00 00 00 00 00 00"));
  ASSERT_TRUE(dup);
  // The two dummy entries carry 3 and 4, and here too the later one wins.
  EXPECT_EQ(dup->value, (Tags{{NativeCellIdentity::dummy(), 4}}));
}

TEST(TerrainRecordForms, CraftedBytesGetTheCodecsErrors) {
  std::vector<std::uint8_t> cell = sc::serialize(ResolvedTerrainCell{}).value();
  // Changes one byte in a copy of a valid default cell, so an error can come only from the byte at
  // that offset.
  auto with = [&](std::size_t at, std::uint8_t byte) {
    auto copy = cell;
    copy[at] = byte;
    auto read = sc::deserialize<ResolvedTerrainCell>(copy);
    return read ? std::string("ok") : read.error().message();
  };
  struct Case {
    const char* name;
    std::string outcome;
    const char* expected;
  };
  // Some inputs stop right at the bad value, yet the error names that value and not the missing
  // rest, because a field is checked when the reader reaches it. In "anchor tag 2" the flags take
  // 4 bytes, the family 4 and the absent direction 1, which puts the bad tag at offset 9, the last
  // byte.
  const Case cases[] = {
      // rx ry source_tile source_sub final_tile final_sub: 2+2+4+1+4+1 = 14.
      {"repair tile bool 2", with(14, 2), "invalid bool byte 2"},
      {"tile set tag 2", with(18, 2), "invalid Option tag 2"},
      {"cut cell", read_error<ResolvedTerrainCell>("00 00 00 00"), "unexpected end of input"},
      {"bridge direction 3", read_error<BridgeLayer>("04 03 00 00 00"),
       "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {"ramp 4", read_error<RampDirection>("04 00 00 00"),
       "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {"slot 6", read_error<BridgeStampSlot>("06 00 00 00"),
       "invalid value: integer `6`, expected variant index 0 <= i < 6"},
      {"family 3 in facts", read_error<BridgeCellFacts>("00 00 00 00 03 00 00 00 00 00 00 00"),
       "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {"tube source 2", read_error<TubeSource>("02 00 00 00"),
       "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {"land role 2", read_error<SavedLandRole>("02 00 00 00"),
       "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {"identity 2", read_error<NativeCellIdentity>("02 00 00 00"),
       "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {"anchor tag 2", read_error<BridgeCellFacts>("00 00 00 00 00 00 00 00 00 02"), "invalid Option tag 2"},
      {"huge cell count",
       read_error<SavedTerrainTemplate>("00 00 00 00 01 00 01 00 ff ff ff ff ff ff ff ff 00 00 00 00"),
       "unexpected end of input"},
      {"cut map value", read_error<DynamicTerrainCells>("01 00 00 00 00 00 00 00 01 00 02 00 00 00"),
       "unexpected end of input"},
      {"huge map count", read_error<DynamicTerrainCells>("ff ff ff ff ff ff ff ff 01 00 02 00"),
       "unexpected end of input"},
      {"huge tag count", read_error<std::map<NativeCellIdentity, std::uint64_t>>("ff ff ff ff ff ff ff ff 01 00 00 00"),
       "unexpected end of input"},
  };
  // A huge count gives the same error as a cut record: in each of those inputs the bytes run out
  // within the first item.
  for (const Case& c : cases) EXPECT_EQ(c.outcome, c.expected) << c.name;
}

// A cell whose facts carry every field, so a layout without the deck level
// changes its bytes.
ResolvedTerrainCell decked_cell(std::uint16_t x) {
  ResolvedTerrainCell cell;
  cell.rx = x;
  cell.bridge_facts.raw_flags = 0x100;
  cell.bridge_facts.family = BridgeStampFamily::Nwse;
  cell.bridge_facts.native_anchor = NativeCellIdentity::real(x);
  cell.bridge_facts.fixed_deck_level = 6;
  // This is the last field of both the cell and its state, so reading it back as true shows that
  // the reader stayed in step after the field that was left out.
  cell.has_damaged_data = true;
  return cell;
}

// An older layout is described by the fields it lacks, listed under the name of their record.
// serialize_older writes that form, and the reader used here takes it back, gives the missing
// field its absent value and reports in insertions what the current form has in addition. The list
// names BridgeCellFacts alone, yet it applies wherever that record is nested.
TEST(TerrainRecordForms, OlderLayoutsWithoutTheFixedDeckLevel) {
  static constexpr std::string_view kDeck[] = {"fixed_deck_level"};
  static constexpr sc::FieldList kLacking[] = {{"BridgeCellFacts", kDeck}};
  const sc::PreviousLayout older{.lacking_fields = kLacking};

  // The writer for that layout leaves the field out; the reader takes
  // exactly the five fields and reads the deck level as absent.
  BridgeCellFacts facts = decked_cell(3).bridge_facts;
  const auto current = sc::serialize(facts).value();
  const auto old = sc::serialize_older(facts, kLacking).value();
  // A present deck level takes a tag and two bytes, 3 in all. Since it is the last field, the
  // older bytes are a plain prefix of the current ones.
  ASSERT_EQ(old.size(), current.size() - 3);
  EXPECT_TRUE(std::equal(old.begin(), old.end(), current.begin()));
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  const auto read = sc::deserialize_previous_with_removals<BridgeCellFacts>(old, older, insertions, removals);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_TRUE(read->rest.empty());
  BridgeCellFacts expected = facts;
  expected.fixed_deck_level.reset();
  EXPECT_EQ(read->value, expected);
  ASSERT_EQ(insertions.size(), 1u);
  // The missing field belongs after the last older byte. What is to be inserted there is the 1
  // byte of an absent option, not the 3 bytes that the writer left out.
  EXPECT_EQ(insertions[0].position, old.size());
  EXPECT_EQ(insertions[0].bytes.size(), 1u);
  EXPECT_TRUE(removals.empty());

  // Inside a template every cell's facts lose the field and the next
  // field follows at once.
  SavedTerrainTemplate saved;
  saved.width = 2;
  saved.height = 1;
  saved.cells = {decked_cell(0), decked_cell(1)};
  saved.radar_color_valid = {true, false};
  saved.native_tube_indices.resize(2);
  saved.tile_burrowing_permissions = std::vector<bool>{true};
  const auto old_template = sc::serialize_older(saved, kLacking).value();
  // Two cells with a present deck level lose 3 bytes each.
  EXPECT_EQ(old_template.size(), sc::serialize(saved).value().size() - 6);
  insertions.clear();
  const auto template_read =
      sc::deserialize_previous_with_removals<SavedTerrainTemplate>(old_template, older, insertions, removals);
  ASSERT_TRUE(template_read) << template_read.error().message();
  // One insertion for each cell. The vector was cleared above, so the one from the bare facts is
  // not counted again.
  EXPECT_EQ(insertions.size(), 2u);
  // Turns the original into the expected result: the deck levels are the sole loss, and all that
  // follows them in the cells and the template must be unchanged.
  for (ResolvedTerrainCell& cell : saved.cells) cell.bridge_facts.fixed_deck_level.reset();
  EXPECT_EQ(template_read->value, saved);

  // So does each changed cell's state, entry after entry.
  DynamicTerrainCells changed;
  changed.record(decked_cell(1));
  changed.record(decked_cell(300));
  const auto old_changed = sc::serialize_older(changed, kLacking).value();
  EXPECT_EQ(old_changed.size(), sc::serialize(changed).value().size() - 6);
  insertions.clear();
  const auto changed_read =
      sc::deserialize_previous_with_removals<DynamicTerrainCells>(old_changed, older, insertions, removals);
  ASSERT_TRUE(changed_read) << changed_read.error().message();
  EXPECT_TRUE(changed_read->rest.empty());
  ASSERT_EQ(changed_read->value.entries().size(), 2u);
  for (const auto& [key, state] : changed_read->value.entries()) {
    EXPECT_FALSE(state.bridge_facts.fixed_deck_level) << key.first;
    // decked_cell took the anchor from x, which is also the key, so a state read under the wrong
    // key, or from shifted bytes, fails here.
    EXPECT_EQ(state.bridge_facts.native_anchor, NativeCellIdentity::real(key.first));
    EXPECT_TRUE(state.has_damaged_data);
  }
}

TEST(TerrainRecordForms, LackingFieldsReadNothingAndTakeTheirZeroValue) {
  struct Case {
    const char* record;
    const char* field;
  };
  // A template whose cells carry a layer and which has burrowing permissions:
  // a layout lacking either reads it as absent and consumes nothing for it.
  SavedTerrainTemplate saved;
  saved.width = 1;
  saved.height = 1;
  saved.cells.resize(1);
  saved.cells[0].bridge_layer = BridgeLayer{3, BridgeDirection::Low};
  saved.radar_color_valid = {true};
  saved.native_tube_indices.resize(1);
  saved.tile_burrowing_permissions = std::vector<bool>{true, false};
  // Each pair becomes a list with one lacking field. The two template cases share the value above;
  // the dummy is another record type, so it is built, read and checked in a branch of its own.
  for (const Case& c :
       {Case{"ResolvedTerrainCell", "bridge_layer"}, Case{"SavedTerrainTemplate", "tile_burrowing_permissions"},
        Case{"SavedSharedCellDummy", "native_anchor"}}) {
    const std::string_view fields[] = {c.field};
    const sc::FieldList lacking[] = {{c.record, fields}};
    const sc::PreviousLayout older{.lacking_fields = lacking};
    std::vector<sc::Insertion> insertions;
    std::vector<sc::Removal> removals;
    if (std::string_view(c.record) == "SavedSharedCellDummy") {
      SavedSharedCellDummy dummy;
      dummy.native_anchor = NativeCellIdentity::dummy();
      const auto old = sc::serialize_older(dummy, lacking).value();
      // The full form of this value is 40 bytes, the 36 of a fresh dummy and 4 for the position of
      // the dummy anchor. Not even the tag is written for a lacking field, so 36 - 1 = 35 remain.
      EXPECT_EQ(old.size(), 35u) << c.field;
      const auto read = sc::deserialize_previous_with_removals<SavedSharedCellDummy>(old, older, insertions, removals);
      ASSERT_TRUE(read) << read.error().message();
      // The anchor was the sole field set, so without it the value equals a fresh dummy.
      EXPECT_EQ(read->value, SavedSharedCellDummy{}) << c.field;
      EXPECT_EQ(insertions.size(), 1u) << c.field;
      continue;
    }
    const auto old = sc::serialize_older(saved, lacking).value();
    const auto read = sc::deserialize_previous_with_removals<SavedTerrainTemplate>(old, older, insertions, removals);
    ASSERT_TRUE(read) << c.field << ": " << read.error().message();
    // Had the reader taken even a tag for the lacking field, the fields after it would be shifted
    // or the input would run out.
    EXPECT_TRUE(read->rest.empty()) << c.field;
    SavedTerrainTemplate expected = saved;
    // Clears just the field that this case lacks; the other option must still come back, which
    // shows that the list touches nothing else.
    if (std::string_view(c.field) == "bridge_layer") expected.cells[0].bridge_layer.reset();
    if (std::string_view(c.field) == "tile_burrowing_permissions") expected.tile_burrowing_permissions.reset();
    EXPECT_EQ(read->value, expected) << c.field;
    ASSERT_EQ(insertions.size(), 1u) << c.field;
    // The written layer takes 6 bytes, for tag, level and direction, but the insertion is the 1
    // byte of an absent option, whatever the value was.
    EXPECT_EQ(insertions[0].bytes.size(), 1u) << c.field;
  }

  // A lacking list naming a field the record does not have is refused.
  static constexpr std::string_view kUnknown[] = {"deck_height"};
  static constexpr sc::FieldList kBad[] = {{"BridgeCellFacts", kUnknown}};
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  // The bytes are a valid record in the current form, so the refusal comes from the list alone,
  // and a misspelled field name can't pass unnoticed.
  const auto bad = sc::deserialize_previous_with_removals<BridgeCellFacts>(
      sc::serialize(BridgeCellFacts{}).value(), {.lacking_fields = kBad}, insertions, removals);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "missing BridgeCellFacts.deck_height in reader");
}

}  // namespace
