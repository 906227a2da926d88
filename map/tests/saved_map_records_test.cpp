// The saved forms of the map records a match keeps: their layout
// descriptions, and the byte forms of the lighting records.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "map/actions.h"
#include "map/basic.h"
#include "map/entities.h"
#include "map/events.h"
#include "map/houses.h"
#include "map/lighting.h"
#include "map/playfield.h"
#include "map/preview.h"
#include "map/ranking.h"
#include "map/terrain_objects.h"
#include "skirmish_modes/mp_mode_class.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using map::lighting::LightingConfig;
using map::lighting::PointLight;
using map::lighting::SavedCellLighting;
using Bytes = std::vector<std::uint8_t>;

// A failed description becomes text too, so it shows up in the message of the failing search
// instead of an empty result being read.
template <class T>
std::string layout_of() {
  auto described = sc::layout::describe<T>();
  return described ? *described : "error: " + described.error().message();
}

TEST(SavedMapRecords, LayoutsFollowTheRecordTables) {
  struct Case {
    std::string layout;
    std::vector<std::string> lines;
  };
  // Each description starts with the type asked for, and the named types it uses have lines of
  // their own. Field names, their order and their types are all part of the text, so renaming,
  // moving or retyping a saved field makes its row fail.
  const Case cases[] = {
      {layout_of<map::basic::BasicSection>(),
       {"BasicSection struct{name:option<str>,author:option<str>,intro:option<str>,briefing:option<str>,"
        "action:option<str>,win:option<str>,lose:option<str>,home_cell:option<i32>,alt_home_cell:option<i32>,"
        "theme:option<str>,new_ini_format:option<i32>,tiberium_growth_enabled:option<bool>,"
        "ice_growth_enabled:option<bool>,vein_growth_enabled:option<bool>,tiberium_death_to_visceroid:option<bool>,"
        "train_crate:option<bool>,truck_crate:option<bool>,free_radar:option<bool>,fill_silos:option<bool>,"
        "ignore_global_ai_triggers:option<bool>,timer_inherit:option<bool>,carry_over_money:option<NativeF64Bits>,"
        "carry_over_cap:option<i32>,skip_score:option<bool>,end_of_game:option<bool>,one_time_only:option<bool>,"
        "skip_map_select:option<bool>,next_scenario:option<str>,alt_next_scenario:option<str>,"
        "post_score:option<str>,pre_map_select:option<str>}",
        "NativeF64Bits struct(u64)"}},
      {layout_of<map::ranking::RankingSection>(),
       {"RankingSection struct{par_time_easy_ticks:i32,par_time_medium_ticks:i32,par_time_hard_ticks:i32,"
        "under_par_title:str,under_par_message:str,over_par_title:str,over_par_message:str}"}},
      {layout_of<map::preview::ScenarioStartHeader>(), {"ScenarioStartHeader struct{coop_human_start_spots:i32}"}},
      {layout_of<std::optional<map::playfield::PlayfieldBounds>>(),
       {"option<PlayfieldBounds>", "PlayfieldBounds struct{base:i32,off_fc:i32,off_100:i32,off_104:i32,off_108:i32}"}},
      {layout_of<std::optional<skirmish_modes::mp_mode_class::MpModeClass>>(),
       {"option<MpModeClass>", "MpModeClass enum{Battle,ManBattle,Siege,Unholy,FreeForAll,Cooperative}"}},
      {layout_of<map::entities::EntityCategory>(), {"EntityCategory enum{Unit,Infantry,Structure,Aircraft}"}},
      {layout_of<std::vector<map::terrain_objects::TerrainObject>>(),
       {"seq<TerrainObject>", "TerrainObject struct{rx:u16,ry:u16,name:str}"}},
      {layout_of<map::houses::HouseRoster>(),
       {"HouseRoster struct{houses:seq<HouseDefinition>}",
        "HouseDefinition struct{name:str,color:HouseColorIndex,country:option<str>,side:option<str>,"
        "player_control:option<bool>,iq:i32,ui_name:option<str>,allies:u32,base_plan:ScenarioBasePlanDefinition}",
        "HouseColorIndex struct(u8)",
        "ScenarioBasePlanDefinition struct{percent_built:i32,nodes:seq<ScenarioBasePlanNode>}",
        "ScenarioBasePlanNode struct{type_or_control:i32,packed_cell:u32,filled:bool,retry_count:i32}"}},
      {layout_of<map::events::EventCondition>(),
       {"EventCondition struct{kind:i32,value:i32,type_name:option<str>,team_name:option<str>}"}},
      {layout_of<map::actions::ActionEntry>(),
       {"ActionEntry struct{kind:i32,params:seq<str>,waypoint_index:option<u32>}"}},
      {layout_of<LightingConfig>(),
       {"LightingConfig struct{ambient:f32,red:f32,green:f32,blue:f32,ground:f32,level:f32,ion_ambient:f32,"
        "ion_red:f32,ion_green:f32,ion_blue:f32,ion_ground:f32,ion_level:f32}"}},
      {layout_of<std::optional<PointLight>>(),
       {"option<PointLight>",
        "PointLight struct{center_x:i32,center_y:i32,radius_leptons:i32,intensity:i32,"
        "tint:(i32,i32,i32),active:bool,detail:bool}"}},
      {layout_of<std::optional<SavedCellLighting>>(),
       {"option<SavedCellLighting>", "SavedCellLighting struct{cells:seq<((u16,u16),i32,i32,i32)>}"}},
  };
  for (const Case& c : cases) {
    for (const std::string& line : c.lines) {
      // The newlines on both sides make the search match whole lines: "option<PointLight>" cannot
      // be found inside a longer line. The one put before the layout lets its first line match as
      // well. The order of the lines is not checked.
      EXPECT_NE(("\n" + c.layout).find("\n" + line + "\n"), std::string::npos) << line << "\nin\n" << c.layout;
    }
  }
}

TEST(SavedMapRecords, HouseColourKeepsItsByte) {
  map::houses::HouseRoster roster;
  roster.houses.push_back({});
  roster.houses[0].name = "Ash";
  roster.houses[0].color = 7;
  // The house count takes 8 bytes, the length of the name 8 and "Ash" 3, so the colour lands at
  // offset 8 + 8 + 3 = 19.
  const auto bytes = sc::serialize(roster);
  ASSERT_TRUE(bytes);
  // count, name (8 + 3), then the colour byte
  EXPECT_EQ((*bytes)[19], 7);
  auto read = sc::deserialize<map::houses::HouseRoster>(*bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, roster);
  // In JSON the colour is a bare number, although the layout describes it as a struct around a u8.
  const auto json = sc::to_json_text(roster.houses[0]);
  ASSERT_TRUE(json);
  EXPECT_NE(json->find(R"("color":7)"), std::string::npos) << *json;
  EXPECT_EQ(*sc::from_json_text<map::houses::HouseDefinition>(*json), roster.houses[0]);
}

TEST(SavedMapRecords, LightingKeepsEveryBit) {
  LightingConfig config;
  // Twelve f32 values of 4 bytes each make 48, with no header or padding between them.
  EXPECT_EQ(sc::serialize(config)->size(), 48u);
  // ground, the fifth value, is the single nearest 0.05.
  const Bytes defaults = *sc::serialize(config);
  // Four values of 4 bytes come before ground, so it starts at offset 16. The low byte comes
  // first: these four bytes are 0x3D4CCCCD.
  EXPECT_EQ((Bytes{defaults.begin() + 16, defaults.begin() + 20}), (Bytes{0xCD, 0xCC, 0x4C, 0x3D}));
  config.ion_ground = std::bit_cast<float>(0x80000000u);  // -0.0
  config.ion_level = std::bit_cast<float>(0x7FC01234u);   // a NaN payload
  const auto bytes = sc::serialize(config);
  ASSERT_TRUE(bytes);
  auto read = sc::deserialize<LightingConfig>(*bytes);
  ASSERT_TRUE(read);
  // Comparing floats would not do here: -0.0 equals 0.0, and a NaN does not equal even itself.
  // Only the bit patterns show that the sign and the payload survived.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(read->value.ion_ground), 0x80000000u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(read->value.ion_level), 0x7FC01234u);
  // Writing the read value again and comparing bytes covers the other ten fields, again without
  // comparing floats.
  EXPECT_EQ(*sc::serialize(read->value), *bytes);

  const PointLight light = map::lighting::radiation_point_light(10, 20, 3, 40, {1, 2, 3});
  const auto light_bytes = sc::serialize(std::optional<PointLight>(light));
  ASSERT_TRUE(light_bytes);
  // One byte says that a light is present, four i32 values take 16, the tint 12 and the two flags
  // 2, which makes 31.
  ASSERT_EQ(light_bytes->size(), 31u);
  // Skipping the presence byte, these are center_x and center_y in leptons, measured to the middle
  // of the cell: 10 * 256 + 128 = 2688 = 0x0A80, and 20 * 256 + 128 = 5248 = 0x1480.
  EXPECT_EQ((Bytes{light_bytes->begin() + 1, light_bytes->begin() + 9}), (Bytes{0x80, 0x0A, 0, 0, 0x80, 0x14, 0, 0}));
  // An absent light is the presence byte alone, with nothing after it.
  EXPECT_EQ(*sc::serialize(std::optional<PointLight>()), Bytes{0});
  Bytes bad_flag = *light_bytes;
  // The last byte is the detail flag. A value other than 0 or 1 is refused and not read as true,
  // so a record that loads is written back with the same bytes.
  bad_flag.back() = 2;
  EXPECT_EQ(sc::deserialize<std::optional<PointLight>>(bad_flag).error().message(), "invalid bool byte 2");
}

TEST(SavedMapRecords, SavedCellLightingIsSortedAndFlat) {
  map::lighting::CellLightGrid grid;
  // A grid without local light saves as an 8-byte count of zero. The round brackets matter:
  // Bytes{8, 0} would be the two bytes 8 and 0.
  EXPECT_EQ(*sc::serialize(grid.saved_local_lighting()), Bytes(8, 0));
  SavedCellLighting saved;
  // The cells are given in the order of their coordinates, rx before ry, and the negative value
  // shows how the sign is stored.
  saved.cells = {{{3, 9}, 1, -2, 3}, {{4, 1}, 4, 5, 6}};
  const auto bytes = sc::serialize(std::optional<SavedCellLighting>(saved));
  ASSERT_TRUE(bytes);
  // The presence byte and the 8-byte count are followed by 16 bytes a cell: two u16 coordinates
  // and three i32 values. Two cells make 41 bytes.
  ASSERT_EQ(bytes->size(), 1u + 8u + 2u * 16u);
  // The first cell fills offsets 9 to 24. Its -2 is stored in two's complement with the low byte
  // first, FE FF FF FF.
  EXPECT_EQ((Bytes{bytes->begin() + 9, bytes->begin() + 25}),
            (Bytes{3, 0, 9, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0}));
  auto read = sc::deserialize<std::optional<SavedCellLighting>>(*bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, saved);
  // Twenty bytes end inside the first cell while the count still promises two. The read must fail
  // and not return the part it has.
  EXPECT_EQ(sc::deserialize<std::optional<SavedCellLighting>>(std::span(*bytes).first(20)).error().message(),
            "unexpected end of input");
  EXPECT_EQ(*sc::from_json_text<SavedCellLighting>(*sc::to_json_text(saved)), saved);
}

}  // namespace
