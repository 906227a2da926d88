// The layout description of the saved rules records: names, field order and
// the primitive names that settle each field's signedness.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "rules/native_processing/processed_layers.h"
#include "rules/native_processing/processed_layers_saved.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;

std::string description() {
  static const std::string text = [] {
    auto described = sc::layout::describe<rules::native_processing::processed_layers::ProcessedRulesLayers>();
    EXPECT_TRUE(described) << described.error().message();
    return described ? *described : std::string();
  }();
  return text;
}

bool has_line(std::string_view line) {
  std::istringstream lines(description());
  for (std::string each; std::getline(lines, each);) {
    if (each == line) return true;
  }
  return false;
}

TEST(SavedRulesLayout, WholeRecordLines) {
  for (std::string_view line : {
           "ProcessedRulesLayers struct{ini:SavedIni,content_hash:u64,native_type_construction_trace:"
           "NativeTypeConstructionTrace,onyx_inputs:OnyxInputs,zavido_inputs:ZavidoInputs,npatch_inputs:NPatchInputs,"
           "helios_inputs:HeliosInputs}",
           "NativeTypeConstructionTrace struct{allocated_super_weapon_type_count:u64,registry_state:"
           "NativeRulesRegistryState}",
           "SavedSection struct{name:str,entries:map<str,str>,key_order:seq<str>,projected_values:map<str,seq<str>>,"
           "duplicates:seq<(u64,str,str)>}",
           "TargetMask struct(u8)",
           "HouseMask struct(u8)",
           "AffectedHouse struct(u8)",
           "DigitalShowType struct(u8)",
           "DiscardOn struct(u32)",
           "ExpireWeaponCondition struct(u8)",
           "TargetRequirements struct{target:TargetMask,house:HouseMask}",
           "TechnoCursors struct{deploy:i32,no_deploy:i32,enter:i32,no_enter:i32,move_:i32,no_move:i32,spy:i32}",
           "SpotlightTypeRules struct{start_height:i32,distance:i32,attached_to:u8,disable_red:bool,disable_green:bool,"
           "disable_blue:bool,disable_color:bool}",
           "SequenceSoundIndex struct{frame:i32,index:i32}",
           "ParticleReadState struct{behaves_like:ParticleBehavesLike,end_state_ai:u8,final_damage_state:u8,"
           "color_list:seq<(u8,u8,u8)>}",
           "TiberiumImageState struct{base_overlay:option<u32>,density_levels:i32,primary_count:i32,slope_count:i32}",
           "VeterancyGlobalRules struct{veteran_flash_timer:i32}",
           "CloakPowerTypeRules struct{radar_jam_radius:i32,powered_by:seq<str>,cloak_powered:bool,cloak_deployed:bool,"
           "cloak_stages:option<i32>,sensor_array_warn:bool}",
           "CrewTypeRules struct{pilots:i32,pilot_chances:(i32,i32,i32),passenger_chances:(i32,i32,i32),side_pilots:"
           "seq<option<str>>,technician_chance:option<i32>,engineer_chance:option<i32>}",
           "MovementTypeRules struct{passenger_turret:bool,crash_spin:bool,air_rate:i32,passengers_allowed:"
           "seq<TechnoTypeReference>,passengers_disallowed:seq<TechnoTypeReference>,no_manual_unload:bool,"
           "no_manual_enter:bool,deploy_dir:option<u8>}",
           "UnitShpReadState struct{walk_frames:i8,firing_frames:i8,standing_frames:i32,death_frames:i32,"
           "death_frame_rate:i32,facings:i32,start_stand_frame:i32,start_walk_frame:i32,start_firing_frame:i32,"
           "start_death_frame:i32,max_death_counter:i32}",
       }) {
    EXPECT_TRUE(has_line(line)) << line;
  }
}

TEST(SavedRulesLayout, FieldsInsideLongerRecords) {
  for (std::string_view part : {
           // The range keeps its float as raw bits.
           "OnyxSuperWeaponLaunch struct{radar_event:bool,group:i32,range:(u32,i32),",
           ",tunnel:option<u64>,",
           "OnyxSuperWeaponTargetingState struct{initialized:bool,mode:u8,constraints:option<u16>,"
           "preference:option<u8>,",
           ",affects_house:HouseMask,affects_target:TargetMask,",
           ",ai_target:option<TargetMask>,ai_house:option<HouseMask>",
           ",visibility:HouseMask,",
           ",timer_visibility:HouseMask}",
           ",radar_outage_affects:HouseMask}",
           ",tint_visible_to_houses:AffectedHouse,",
           ",expire_weapon_trigger_on:ExpireWeaponCondition,",
           ",discard_on:DiscardOn,",
       }) {
    EXPECT_NE(description().find(part), std::string::npos) << part;
  }
}

}  // namespace
