// The saved presentation and extension rule records: their layout lines,
// byte sizes, round trips, older layouts and refusals.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "accepting_art_checks.h"
#include "rules/aircraft_trailer.h"
#include "rules/color_add.h"
#include "rules/compatibility.h"
#include "rules/digital_display.h"
#include "rules/gunner_turrets.h"
#include "rules/helios_radiation.h"
#include "rules/helios_shields.h"
#include "rules/helios_switch.h"
#include "rules/infantry_sequence.h"
#include "rules/ini_parser.h"
#include "rules/insignia_type.h"
#include "rules/native_processing.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/native_processing/processed_layers_saved.h"
#include "rules/object_image.h"
#include "rules/onyx_building_type.h"
#include "rules/onyx_country_presentation.h"
#include "rules/onyx_mouse_cursor.h"
#include "rules/onyx_spotlight.h"
#include "rules/onyx_switch.h"
#include "rules/particle_system_type.h"
#include "rules/particle_type.h"
#include "rules/recoil.h"
#include "rules/shp_vehicle_sequence.h"
#include "rules/sound_ini.h"
#include "rules/sound_reference_saved.h"
#include "rules/voxel_model_plan.h"
#include "rules/weapon_offsets.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using Bytes = std::vector<std::uint8_t>;
using saved_test::bytes_of;

// The description is built on the first call and kept for later ones. If describing fails, the
// failure is recorded once, in the case that called first, and every later search then runs over
// an empty text.
const std::string& description() {
  static const std::string text = [] {
    auto described = sc::layout::describe<rules::native_processing::processed_layers::ProcessedRulesLayers>();
    EXPECT_TRUE(described) << described.error().message();
    return described ? *described : std::string();
  }();
  return text;
}

// Compares complete lines instead of searching for a substring. With a substring a record name
// that ends in another's name could match, and a wrong ending could go unnoticed.
bool has_line(std::string_view line) {
  std::istringstream lines(description());
  for (std::string each; std::getline(lines, each);) {
    if (each == line) return true;
  }
  return false;
}

// The bytes of the value, after checking that they read back to a value
// that writes the same bytes again.
template <class T>
Bytes stable_bytes(const T& value) {
  const Bytes once = bytes_of(value);
  auto back = sc::deserialize<T>(once);
  EXPECT_TRUE(back) << back.error().message();
  // Without a value there is nothing to read below, so the bytes are returned as they are and the
  // failed expectation above marks the case.
  if (!back) return once;
  // Leftover bytes would mean that reading consumed less than writing produced, even if the value
  // itself looked right.
  EXPECT_TRUE(back->rest.empty());
  EXPECT_EQ(bytes_of(back->value), once);
  return once;
}

// Reads bytes that need not be in the form the writer would produce, such as repeated keys. On
// failure it returns a default value, so T has to be default constructible and the caller's
// comparison runs on that default.
template <class T>
T read_back(const Bytes& bytes) {
  auto read = sc::deserialize<T>(bytes);
  EXPECT_TRUE(read) << read.error().message();
  if (!read) return T{};
  EXPECT_TRUE(read->rest.empty());
  // The move is written out because returning a member of a local object would otherwise copy it.
  return std::move(read->value);
}

// Success gives an empty string, which differs from each error text expected by the callers.
template <class T>
std::string read_error(const Bytes& bytes) {
  auto read = sc::deserialize<T>(bytes);
  return read ? std::string() : read.error().message();
}

// Writes the low bytes first: le(256, 8) is 0, 1 and then six zeros. The width must not exceed 8,
// since shifting a 64-bit value by 64 or more bits is undefined.
Bytes le(std::uint64_t value, std::size_t width) {
  Bytes out;
  for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return out;
}

// Takes the parts as an initializer list, so a call can mix le() results with braced bytes such as
// {1} or {'A', 'B', 'C'}.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Every record, enum and newtype of the presentation and extension rules,
// as the layout description renders it: name, field order and shapes.
TEST(PresentationSavedRecords, LayoutLinesOfEveryRecord) {
  // Each entry is one complete line of the description; neighbouring string literals join into one
  // entry until the comma. Field order matters as much as the names, because the bytes carry
  // neither names nor types. An edit to a record has to change its line here as well, and is a
  // sign that older saved data needs a field list for the missing fields.
  for (std::string_view line : {
           "OnyxTechnoTypeRules struct{initialized:bool,gattling_cyclic:bool,missile:option<CustomMissileRules>,"
           "ammo:AmmoTypeRules,combat:CombatTypeRules,damage:DamagePresentationRules,movement:MovementTypeRules,"
           "self_healing:SelfHealingTypeRules,fall_rate:FallRateTypeRules,roles:TypeRoleRules,"
           "tiberium:TiberiumTechnoRules,presentation:PresentationTypeRules,residual:ResidualTypeRules,"
           "secret_lab_houses:SecretLabHouseRules,prerequisites:OnyxPrerequisiteRules}",
           "CustomMissileRules struct{custom:bool,block:MissileSpawnParams,takeoff_anim:option<str>,"
           "trailer_anim:option<str>,trailer_separation:i32,weapons:(option<str>,option<str>)}",
           "AmmoTypeRules struct{reload_rate:option<NativeF64Bits>,reload_amount:i32,"
           "empty_reload_amount:option<i32>,no_ammo_amount:i32,no_ammo_weapon:i32}",
           "CombatTypeRules struct{civilian_enemy:bool,berserk_rof_multiplier:option<NativeF64Bits>,"
           "immune_to_berserk:option<bool>,omni_crusher_aggressive:bool,crush_damage:(i32,i32,i32),"
           "crush_damage_warhead:option<option<str>>,can_passive_acquire_guard:bool,"
           "can_passive_acquire_cloak:bool}",
           "DamagePresentationRules struct{smoke_chance_red:option<i32>,smoke_chance_dead:option<i32>,"
           "smoke_anim:option<str>,damage_sparks:option<bool>}",
           "SelfHealingTypeRules struct{rate:option<NativeF64Bits>,amount:(i32,i32,i32),max:(NativeF64Bits,"
           "NativeF64Bits,NativeF64Bits),combat_delay:i32}",
           "FallRateTypeRules struct{steps:(i32,i32),caps:(option<i32>,option<i32>)}",
           "TypeRoleRules struct{is_desolator:bool,is_desolator_rad_dependant:bool,is_cow:bool,is_bomb:bool,"
           "drain_local:bool,drain_amount:i32}",
           "PresentationTypeRules struct{parachute_anim:option<str>,airstrike_voices:(option<option<str>>,"
           "option<option<str>>),enemy_ui_name:option<str>,radial_indicator_radius:option<i32>}",
           "ResidualTypeRules struct{initial_payload_types:seq<TechnoTypeReference>,"
           "initial_payload_nums:seq<i32>,can_be_reversed:bool,reversed_as:option<TechnoTypeReference>,"
           "unsellable:option<bool>,carryall_allowed:option<bool>,carryall_size_limit:option<i32>,"
           "unit_lost_eva:option<str>,unit_lost_eva_bound:bool,hunter_seeker:(option<i32>,option<i32>,"
           "option<i32>,option<i32>,option<i32>),assaulter_level:i32,no_self_guard_area:bool,"
           "dig_sounds:(option<option<str>>,option<option<str>>),dig_anims:(option<option<str>>,"
           "option<option<str>>),fake_of:option<TechnoTypeReference>,convert_deploy:option<TechnoTypeReference>}",
           "SecretLabHouseRules struct{required:option<seq<str>>,forbidden:option<seq<str>>}",
           "OnyxPrerequisiteRules struct{extra_lists:seq<seq<Prerequisite>>,negatives:seq<Prerequisite>,"
           "theaters:u32,stolen_techs:u32}",
           "TechnoCombatGlobalRules struct{berserk_rof_multiplier:NativeF64Bits,auto_repel_ai:bool,"
           "auto_repel_player:bool}",
           "VeterancyTypeRules struct{passengers_gain_experience:bool,experience_from_passengers:bool,"
           "passenger_modifier:NativeF64Bits,mind_control_self_modifier:NativeF64Bits,"
           "mind_control_victim_modifier:NativeF64Bits,spawn_owner_modifier:NativeF64Bits,"
           "spawn_modifier:NativeF64Bits,experience_from_airstrike:bool,airstrike_modifier:NativeF64Bits,"
           "include_passengers:bool,flash:(option<i32>,option<i32>),promote_types:(option<TechnoTypeReference>,"
           "option<TechnoTypeReference>),promote_experience:(NativeF64Bits,NativeF64Bits)}",
           "AcademyTypeRules struct{academy:bool,types:seq<TechnoTypeReference>,ignore:seq<TechnoTypeReference>,"
           "bonus:(NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits)}",
           "CloakPowerGlobalRules struct{cloak_height:option<i32>,deactivate_dim:(NativeF64Bits,NativeF64Bits,"
           "NativeF64Bits),speak_delay:(NativeF64Bits,NativeF64Bits)}",
           "BuildingTypeExtRules struct{rubble_destroyed:RubbleSwitch,rubble_intact:RubbleSwitch,"
           "engineer_repairable:option<bool>,mass_selectable:option<bool>,fake:bool,"
           "uc_pass_through:NativeF64Bits,uc_fatal_rate:NativeF64Bits,uc_damage_multiplier:NativeF64Bits,"
           "bunker_raidable:bool,allowed_occupiers:seq<str>,is_passable:bool,buildup_time:option<NativeF64Bits>,"
           "sell_time:option<NativeF64Bits>,returnable:option<bool>,ai_build_counts:seq<i32>,"
           "ai_extra_counts:seq<i32>,dock_unload_cell:(i32,i32),dock_unload_facing:i32,"
           "degrade_amount:option<i32>,degrade_percentage:option<NativeF64Bits>,message_capture:str,"
           "message_lost:str,ai_base_normal:option<bool>,prism_forwarding:PrismForwardingRules,solid_height:i32,"
           "solid_level:i32,lightning_rod:bool,lightning_rod_modifier:NativeF64Bits,firestorm_wall:bool,"
           "is_trench:option<str>,tunnel:option<u64>,sounds:(option<option<str>>,option<option<str>>,"
           "option<option<str>>),residual:ResidualBuildingTypeRules}",
           "RubbleSwitch struct{building_type:option<str>,anim:option<str>,owner:HouseSelector,strength:i32,"
           "remove:bool}",
           "HouseSelector enum{Default,Invoker,Killer,Victim,Civilian,Special,Neutral,Random}",
           "ResidualBuildingTypeRules struct{secret_lab_possible_boons:option<seq<TechnoTypeReference>>,"
           "secret_lab_generate_on_capture:bool,reverse_engineers_victims:bool,produce_cash_display:bool,"
           "unit_sell:option<bool>,ai_inner_base:option<bool>}",
           "BuildingGlobalRules struct{engineer_damage:NativeF64Bits,engineer_always_capture_tech:bool,"
           "return_structures:bool,degrade_enabled:bool,degrade_percentage:option<NativeF64Bits>,"
           "degrade_amount_normal:i32,degrade_amount_consumer:i32,toggle_power_allowed:bool,"
           "toggle_power_delay:i32,toggle_power_iq:i32,allied_solid_transparency:bool,"
           "tunnel_types:seq<TunnelType>}",
           "TunnelType struct{name:str,passengers:i32,max_size:NativeF64Bits}",
           "GenericPrerequisites struct{groups:seq<GenericPrerequisite>}",
           "GenericPrerequisite struct{name:str,members:seq<Prerequisite>,alternates:seq<PrerequisiteAlternate>}",
           "PrerequisiteAlternate struct{category:ObjectCategory,id:str}",
           "ProductionTypeRules struct{cloneable:bool,cloned_at:seq<str>,cloned_as:option<TechnoTypeReference>,"
           "factory_plant_multiplier:NativeF64Bits,build_time_speed:option<NativeF64Bits>,"
           "build_time_cost:option<i32>,build_time_low_power_penalty:option<NativeF64Bits>,"
           "build_time_min_low_power:option<NativeF64Bits>,build_time_max_low_power:option<NativeF64Bits>,"
           "build_time_multiple_factory:option<NativeF64Bits>,cloning_facility:bool}",
           "InfiltrationTypeRules struct{custom:bool,reveal_production:bool,reset_super_weapons:bool,"
           "reset_radar:bool,reveal_radar:bool,keep_radar:bool,unit_veterancy:bool,infantry_veterancy:bool,"
           "vehicle_veterancy:bool,naval_veterancy:bool,aircraft_veterancy:bool,building_veterancy:bool,"
           "undo_reverse_engineer:bool,super_weapon_permanent:bool,super_weapon:option<str>,stolen_tech:u32,"
           "stolen_money_amount:i32,stolen_money_percentage:NativeF32Bits,power_outage_duration:i32,"
           "sabotage_delay:i32,immune_to_saboteurs:option<bool>}",
           "OnyxCountryParadrop struct{parachute_anim:option<str>,aircraft:option<str>,types:seq<str>,"
           "counts:seq<i32>}",
           "PrismForwardingRules struct{initialized:bool,mode:PrismForwardingMode,targets:seq<str>,"
           "max_feeds:option<i32>,max_chain_length:i32,max_network_size:option<i32>,"
           "support_modifier:option<i32>,damage_add:i32,intensity:i32,charge_delay:i32,to_allies:bool,"
           "break_support:bool,support_weapon_index:i32,elite_support_weapon_index:i32}",
           "PrismForwardingMode enum{No,Yes,Forward,Attack}",
           "EmpTypeRules struct{modifier:NativeF64Bits,threshold:i32,immune:option<bool>,"
           "sparkles:option<option<str>>,veteran_immune:bool,elite_immune:bool}",
           "OnyxInsignia struct{images:(seq<str>,seq<str>,seq<str>),frames:(i32,i32,i32),"
           "show_enemy:option<bool>}",
           "InsigniaTypeCatalog struct{types:seq<InsigniaType>}",
           "InsigniaType struct{name:str,images:(seq<str>,seq<str>,seq<str>),frames:(i32,i32,i32)}",
           "ObjectImageState struct{image:str,alternate_arctic_art:bool,alternate_theater_art:bool,"
           "arctic_applied:bool,theater:bool,new_theater:bool,voxel:bool,shp_loads:seq<ObjectImageLoad>,"
           "anim_bounds_loads:option<seq<ObjectImageLoad>>,"
           "anim_theater_bounds_loads:option<seq<ObjectImageLoad>>,voxel_load:option<str>,"
           "image_swap:option<str>,model_slots:ModelSlots}",
           "ObjectImageLoad struct{image:str,theater:bool,new_theater:bool,generic_retry:bool}",
           "ColorAddTable struct{slots:(ColorAddEntry,ColorAddEntry,ColorAddEntry,ColorAddEntry,ColorAddEntry,"
           "ColorAddEntry,ColorAddEntry,ColorAddEntry,ColorAddEntry,ColorAddEntry,ColorAddEntry,ColorAddEntry,"
           "ColorAddEntry,ColorAddEntry,ColorAddEntry,ColorAddEntry)}",
           "ColorAddEntry struct{name:option<str>,rgb:(u8,u8,u8)}",
           "ColorAddSelectors struct{laser_target_color:i32,iron_curtain_color:i32,berserk_color:i32,"
           "force_shield_color:i32}",
           "VoxelModelPlan struct{conditions:seq<Condition>,references:seq<Reference>,"
           "allocations:seq<Allocation>}",
           "ModelSlots struct{main:ModelPair,auxiliary:ModelPair,barrel:ModelPair,indexed:seq<ModelGunSlots>}",
           "ModelGunSlots struct{turret:ModelPair,barrel:ModelPair}",
           "ModelPair struct{vxl:u32,hva:u32}",
           "Allocation struct{request:LibraryRequest,retired:u32}",
           "LibraryRequest struct{kind:LibraryKind,image:str}",
           "Condition enum{False,True,Present(LibraryRequest),Valid(LibraryRequest),Not(u32),And(u32,u32),"
           "Or(u32,u32)}",
           "Reference enum{Null,Allocation(u32),Select(u32,u32,u32)}",
           "LibraryKind enum{Vxl,Hva}",
           "DigitalDisplayTypeCatalog struct{types:seq<DigitalDisplayType>}",
           "DigitalDisplayType struct{name:str,text_color:((u8,u8,u8),(u8,u8,u8),(u8,u8,u8)),"
           "text_background:bool,offset:(i32,i32),offset_shield_delta:option<(i32,i32)>,align:DigitalTextAlign,"
           "anchor_horizontal:DigitalHorizontalAnchor,anchor_vertical:DigitalVerticalAnchor,"
           "anchor_building:BuildingSelectBracketPosition,shape:option<str>,shape_history:seq<str>,"
           "palette:option<str>,shape_spacing:option<(i32,i32)>,shape_percentage_frame:bool,percentage:bool,"
           "hide_max_value:option<bool>,visible_to_houses:AffectedHouse,visible_to_houses_observer:bool,"
           "visible_in_special_state:bool,info_type:DigitalInfoType,info_index:i32,"
           "value_scale_divisor:option<i32>,value_as_timer:bool,show_type:DigitalShowType}",
           "DigitalInfoType enum{Health,Shield,Ammo,MindControl,Spawns,Passengers,Tiberium,Experience,Occupants,"
           "GattlingStage,Rof,Reload,SpawnTimer,GattlingTimer,ProduceCash,PassengerKill,AutoDeath,SuperWeapon,"
           "IronCurtain,TemporalLife,FactoryProcess}",
           "BuildingLightRules struct{visibility_leptons:i32,intensity_units:i32,tint_units:(i32,i32,i32)}",
           "AircraftTrailer struct{animation:option<str>,spawn_delay:i32}",
           "RecoilConfig struct{enabled:bool,turret:RecoilControl,barrel:RecoilControl}",
           "RecoilControl struct{travel:i32,compress_frames:i32,recover_frames:i32,hold_frames:i32}",
           // The shield and radiation reals keep their exact bits, as every
           // real of the extension records does.
           "ShieldType struct{name:str,strength:i32,initial_strength:option<i32>,"
           "condition_yellow:option<NativeF64Bits>,condition_red:option<NativeF64Bits>,armor:str,"
           "inherit_armor_from_techno:bool,inherit_armor_allowed:seq<str>,inherit_armor_disallowed:seq<str>,"
           "apply_armor_mult:option<bool>,powered:bool,respawn:NativeF64Bits,respawn_rate:i32,"
           "respawn_restart_in_combat:bool,respawn_restart_in_combat_delay:i32,respawn_anim:seq<str>,"
           "respawn_weapon:option<str>,self_healing:NativeF64Bits,self_healing_rate:i32,"
           "self_healing_restart_in_combat:bool,self_healing_restart_in_combat_delay:i32,"
           "self_healing_enabled_by:seq<str>,absorb_over_damage:bool,immune_to_berserk:bool,immune_to_crit:bool,"
           "bracket_delta:i32,break_anim:seq<str>,hit_anim:seq<str>,hit_flash:bool,"
           "hit_flash_fixed_size:option<i32>,hit_flash_red:bool,hit_flash_green:bool,hit_flash_blue:bool,"
           "hit_flash_black:bool,break_weapon:option<str>,absorb_percent:NativeF64Bits,"
           "pass_percent:NativeF64Bits,received_damage_minimum:i32,received_damage_maximum:i32,pips:(i32,i32,"
           "i32),pips_building:(i32,i32,i32),pips_background:option<str>,pips_building_empty:option<i32>,"
           "pips_hide_if_no_strength:bool,tint_color:option<(u8,u8,u8)>,tint_intensity:NativeF64Bits,"
           "tint_visible_to_houses:AffectedHouse}",
           "ShieldTypeCatalog struct{types:seq<ShieldType>}",
           "RadiationType struct{name:str,duration_multiple:option<i32>,application_delay:option<i32>,"
           "application_delay_building:option<i32>,building_damage_max_count:option<i32>,level_max:option<i32>,"
           "level_delay:option<i32>,light_delay:option<i32>,level_factor:option<NativeF64Bits>,"
           "light_factor:option<NativeF64Bits>,tint_factor:option<NativeF64Bits>,color:option<(u8,u8,u8)>,"
           "site_warhead:option<str>,site_warhead_detonate:option<bool>,site_warhead_detonate_full:option<bool>,"
           "has_owner:option<bool>,has_invoker:option<bool>}",
           "RadiationTypeCatalog struct{types:seq<RadiationType>}",
           "HeliosInputs struct{keys:seq<(str,str)>,setting:ExtensionSetting}",
           "RulesCompatibility enum{Retail,Onyx,Helios,Npatch,OnyxHelios,OnyxNpatch,HeliosNpatch,"
           "OnyxHeliosNpatch,TilmX,OnyxTilmX,HeliosTilmX,NpatchTilmX,OnyxHeliosTilmX,OnyxNpatchTilmX,"
           "HeliosNpatchTilmX,OnyxHeliosNpatchTilmX}",
           "OnyxCountryPresentation struct{flag:option<str>,status:option<str>,taunt:option<str>,"
           "observer_background:option<str>,observer_flag:option<str>,observer_flag_alt_palette:bool,"
           "list_index:i32,random_weight:i32,ai_random_weight:option<i32>}",
           "MouseCursor struct{frame:i32,count:i32,interval:i32,mini_frame:i32,mini_count:i32,hot_x:i32,"
           "hot_y:i32}",
           "CursorTypeEntry struct{name:str,cursor:MouseCursor}",
           "MouseCursors struct{entries:seq<CursorTypeEntry>}",
           "WeaponCursors struct{attack:i32,attack_out_of_range:i32}",
           "SuperWeaponCursors struct{cursor:i32,no_cursor:i32}",
           "WeaponSlotGeometry struct{flh:(i32,i32,i32),barrel_length:i32,barrel_thickness:i32}",
           "WeaponOffsets struct{base:(WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,"
           "WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,"
           "WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,"
           "WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry),"
           "elite:(WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,"
           "WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,"
           "WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,"
           "WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry,WeaponSlotGeometry),alternate:((i32,i32,"
           "i32),(i32,i32,i32),(i32,i32,i32),(i32,i32,i32),(i32,i32,i32)),alternate5:option<(i32,i32,i32)>,"
           "extra_turret_count:i32,extra_turret_offsets:seq<(u64,(i32,i32,i32))>,burst_per_turret:i32,"
           "alternate_flh_on_turret:option<bool>,alternate_flh_apply_vehicle:option<bool>,"
           "extra_base:seq<WeaponSlotGeometry>,extra_elite:seq<WeaponSlotGeometry>,crawling:((i32,i32,i32),(i32,"
           "i32,i32),(i32,i32,i32),(i32,i32,i32)),elite_crawling:((i32,i32,i32),(i32,i32,i32),(i32,i32,i32),"
           "(i32,i32,i32))}",
           "GunnerTurrets struct{gunner:bool,charge_turret:bool,turrets:(i32,i32,i32,i32,i32,i32,i32,i32,i32,"
           "i32,i32,i32,i32,i32,i32,i32,i32,i32),extra_turrets:seq<i32>,ui_names:seq<option<str>>}",
           "InfantrySequenceBank struct{records:seq<InfantrySequenceEntry>,sounds:seq<seq<SequenceSoundIndex>>,"
           "struggle:InfantrySequenceEntry}",
           "InfantrySequenceEntry struct{start_frame:i32,frames_per_facing:i32,facings:i32,"
           "facing_hint:option<FacingHint>}",
           "FacingHint enum{N,NE,E,SE,S,SW,W,NW}",
           "GlobalSoundReferences struct{gui_build:option<str>,gui_tab:option<str>,bomb_ticking:option<str>,"
           "bomb_attach:option<str>,psychic_reveal:option<str>,mind_control:option<str>,"
           "mind_cleared:option<str>,mastermind_overload:option<str>,building_slam:option<str>,"
           "building_drop:option<str>}",
           "ParticleBehavesLike enum{Gas,Smoke,Fire,Spark,Railgun,Unknown,Web}",
           "ParticleSystemBehavesLike enum{Smoke,Gas,Fire,Spark,Railgun,Unknown,Web}",
           "DigitalTextAlign enum{Left,Center,Right}",
           "DigitalHorizontalAnchor enum{Left,Center,Right}",
           "DigitalVerticalAnchor enum{Top,Center,Bottom}",
           "BuildingSelectBracketPosition enum{Top,LeftTop,LeftBottom,Bottom,RightBottom,RightTop}",
           "NativeF64Bits struct(u64)",
           "NativeF32Bits struct(u32)",
           "ExtensionSetting enum{Auto,On,Off}",
       }) {
    // The expected line is printed on failure, and the loop goes on, so one run shows every record
    // that differs.
    EXPECT_TRUE(has_line(line)) << line;
  }
}

TEST(PresentationSavedRecords, SizesOfTheSmallestAndTypicalValues) {
  using namespace rules;
  // The sizes are worked out from the layout: a list or text starts with an 8-byte count, an
  // absent optional is one byte, a bool is one byte, an i32 and an enum index take four, and a
  // 64-bit real takes eight. Fixed tuples have no count.
  struct Case {
    const char* what;
    std::size_t size;
    std::size_t expected;
  };
  // Three empty lists take 24 bytes, three frame numbers 12 and the absent show_enemy one, which
  // makes 37.
  insignia_type::OnyxInsignia insignia;
  digital_display::DigitalDisplayType display;
  display.text_color = {};
  helios_shields::ShieldType shield;
  // The armor text is emptied so that the size counts just its 8-byte length and not the letters
  // of a default.
  shield.armor.clear();
  helios_switch::HeliosInputs marked;
  // The marker is one pair of texts. The count takes 8 bytes, the two text lengths 16 and the
  // setting 4, which is 28; the remaining 13 of the 41 bytes are the letters of the pair.
  marked.keys.insert(helios_switch::HeliosInputs::marker());
  marked.setting = util::extension_setting::ExtensionSetting::On;
  onyx_country_presentation::OnyxCountryPresentation country;
  // These integers take four bytes whatever their value, so clearing them does not alter the size.
  // The total is five absent texts, one bool, two integers and one absent weight: 5 + 1 + 8 + 1 =
  // 15.
  country.list_index = 0;
  country.random_weight = 0;
  onyx_mouse_cursor::MouseCursors table;
  onyx_mouse_cursor::MouseCursors one_entry;
  // One entry adds the name's length and four letters to the 8-byte count, then a cursor of seven
  // integers, which is 28 bytes: 48 in all.
  one_entry.entries = {{"Move", {}}};
  // The table is emptied explicitly, so the expected 8 bytes do not depend on which cursors a new
  // table starts with.
  table.entries.clear();
  // One slot is five integers, or 20 bytes. Two sets of 18 slots take 720, the five alternates 60
  // and the two crawling groups 96. The three lists add 24 for their counts, the two plain
  // integers 8 and the three absent optionals 3, which gives 911.
  weapon_offsets::WeaponOffsets offsets;
  weapon_offsets::WeaponOffsets offsets_set;
  // An optional already costs its tag byte when absent, so a present coordinate adds only 12 bytes
  // to the total, and the flag below adds only 1.
  offsets_set.alternate5 = weapon_offsets::Coordinate{1, 2, 3};
  offsets_set.alternate_flh_on_turret = true;
  // One pair is a 64-bit key and three integers, so 8 + 12 = 20 further bytes; its list count is
  // already part of the 911.
  offsets_set.extra_turret_offsets = {{4, {5, 6, 7}}};
  // Two slots of 20 bytes add 40. The elite list stays empty, which shows that the two lists need
  // not have the same length.
  offsets_set.extra_base.resize(2);
  // Two bools, eighteen integers and two empty lists: 2 + 72 + 16 = 90.
  gunner_turrets::GunnerTurrets turrets;
  gunner_turrets::GunnerTurrets named_turrets;
  // An absent name inside the list still takes its tag byte, so two of them raise the size from 90
  // to 92 and keep their positions when read back.
  named_turrets.ui_names = {std::nullopt, std::nullopt};
  // The absent animation is one byte and the delay four.
  aircraft_trailer::AircraftTrailer trailer;
  // The animation costs a tag, an 8-byte length and six letters; with the delay that is 1 + 8 + 6
  // + 4 = 19.
  aircraft_trailer::AircraftTrailer trailing{.animation = "SMOKEY", .spawn_delay = 3};
  // The empty image name takes 8 bytes, the six bools 6, the empty load list 8, the four absent
  // optionals 4 and the model slots 32, which is 58.
  object_image::ObjectImageState image;
  // Wrapped in an optional to show that presence costs one byte more than the bare bank, 912
  // against 911. The same object is checked for validity at the end.
  const std::optional<infantry_sequence::InfantrySequenceBank> bank = infantry_sequence::InfantrySequenceBank{};
  // Each size goes through stable_bytes, so a row also proves that its value survives a round
  // trip. The default plan of 36 bytes is three counts of 8 and three variant indexes of 4. The
  // default model slots are three pairs of 8 bytes and one empty list. The colour table is 16
  // slots of one absent name and three colour bytes, 64 in all.
  const Case cases[] = {
      {"insignia, all unset", stable_bytes(insignia).size(), 24 + 12 + 1},
      {"absent insignia catalog", stable_bytes(std::optional<insignia_type::InsigniaTypeCatalog>()).size(), 1},
      {"empty insignia catalog",
       stable_bytes(std::optional<insignia_type::InsigniaTypeCatalog>(insignia_type::InsigniaTypeCatalog{})).size(), 9},
      {"object image without loads", stable_bytes(image).size(), 8 + 6 + 8 + 4 + 32},
      {"default colour-add table", stable_bytes(color_add::ColorAddTable{}).size(), 64},
      {"default voxel model plan", stable_bytes(voxel_model_plan::VoxelModelPlan{}).size(), 36},
      {"default model slots", stable_bytes(object_image::ModelSlots{}).size(), 32},
      {"default SHP read state", stable_bytes(shp_vehicle_sequence::UnitShpReadState{}).size(), 38},
      {"smallest digital display type", stable_bytes(display).size(), 71},
      {"spotlight", stable_bytes(onyx_spotlight::SpotlightTypeRules{}).size(), 13},
      {"recoil control", stable_bytes(recoil::RecoilControl{}).size(), 16},
      {"trailer without animation", stable_bytes(trailer).size(), 5},
      {"trailer with a six-letter animation", stable_bytes(trailing).size(), 13 + 6},
      {"smallest shield type", stable_bytes(shield).size(), 184},
      {"radiation type, empty name", stable_bytes(helios_radiation::RadiationType{}).size(), 24},
      {"starting radiation catalog, present",
       stable_bytes(std::optional<helios_radiation::RadiationTypeCatalog>(helios_radiation::with_default())).size(),
       42},
      {"Helios inputs, empty and Auto", stable_bytes(helios_switch::HeliosInputs{}).size(), 12},
      {"Helios inputs, the marker and On", stable_bytes(marked).size(), 41},
      {"country presentation, all absent", stable_bytes(country).size(), 15},
      {"empty cursor table", stable_bytes(table).size(), 8},
      {"cursor table of one four-letter entry", stable_bytes(one_entry).size(), 8 + 8 + 4 + 28},
      {"techno cursors", stable_bytes(onyx_mouse_cursor::TechnoCursors{}).size(), 28},
      {"weapon cursors", stable_bytes(onyx_mouse_cursor::WeaponCursors{}).size(), 8},
      {"superweapon cursors", stable_bytes(onyx_mouse_cursor::SuperWeaponCursors{}).size(), 8},
      {"weapon offsets, nothing extra", stable_bytes(offsets).size(), 911},
      {"weapon offsets with alternate5, one flag, one turret pair and two extra slots",
       stable_bytes(offsets_set).size(), 911 + 12 + 1 + 20 + 40},
      {"gunner turrets, empty lists", stable_bytes(turrets).size(), 90},
      {"gunner turrets, two absent names", stable_bytes(named_turrets).size(), 92},
      {"default infantry sequence bank", stable_bytes(infantry_sequence::InfantrySequenceBank{}).size(), 911},
      {"default infantry sequence bank, present", stable_bytes(bank).size(), 912},
      {"global sounds, all absent", stable_bytes(sound_ini::GlobalSoundReferences{}).size(), 10},
      {"default particle read state", stable_bytes(particle_type::ParticleReadState{}).size(), 14},
  };
  for (const Case& c : cases) EXPECT_EQ(c.size, c.expected) << c.what;
  // The default bank has to pass the check made after a load. The later cases for broken banks
  // build on this, since they start from a default and alter one thing.
  EXPECT_TRUE(infantry_sequence::InfantrySequenceBank::valid_saved_state(*bank));
}

TEST(PresentationSavedRecords, BytesOfTheEdgeValues) {
  using namespace rules;
  using voxel_model_plan::Condition;
  using voxel_model_plan::Reference;
  // Holds the bytes themselves and not only their number, so that a swap of two fields of equal
  // size cannot pass.
  struct Case {
    const char* what;
    Bytes written;
    Bytes expected;
  };
  insignia_type::OnyxInsignia shown;
  // False is set on purpose: it has to be saved as a present value, tag 1 followed by 0, and not
  // as the single 0 of an absent one. The field is the last of its record, so the final two bytes
  // show it.
  shown.show_enemy = false;
  // Kept in a named object because the row below takes two iterators from it; two separate calls
  // would give iterators into different vectors.
  const Bytes shown_bytes = stable_bytes(shown);
  // A present name writes its tag, its length of 3 and the letters. The colour follows as three
  // bare bytes, as it has a fixed size.
  color_add::ColorAddEntry red{.name = "Red", .rgb = {255, 0, 0}};
  // Each -1 is saved as four bytes of 0xFF, so four selectors make 16 of them and the seven
  // cursors below make 28.
  color_add::ColorAddSelectors selectors{-1, -1, -1, -1};
  onyx_mouse_cursor::TechnoCursors no_cursors{-1, -1, -1, -1, -1, -1, -1};
  onyx_spotlight::SpotlightTypeRules spotlight;
  // The attachment is a single byte at offset 8 of the record, which the row below picks out.
  spotlight.attached_to = 7;
  helios_shields::ShieldType shield;
  // The optional colour is followed by an 8-byte intensity and a one-byte house mask. It therefore
  // ends 9 bytes before the end of the record, and with its tag and three channels it starts 13
  // before the end.
  shield.tint_color = helios_shields::Color{255, 128, 0};
  // Pips of -1, 0 and 7 are not part of the row about the colour; they are covered by the
  // comparison of the whole shield at the end.
  shield.pips = {-1, 0, 7};
  const Bytes shield_bytes = stable_bytes(shield);
  // Without a hint an entry takes 13 bytes, three integers and one zero tag. With a hint it takes
  // 17, because the hint is saved as a four-byte index after the tag.
  infantry_sequence::InfantrySequenceEntry entry{86, 15, 1, std::nullopt};
  infantry_sequence::InfantrySequenceEntry hinted{86, 15, 1, infantry_sequence::FacingHint::E};
  shp_vehicle_sequence::UnitShpReadState backwards;
  // The walk count is the first byte of the state and is signed: the default is the byte 12, and
  // -1 becomes 0xFF.
  backwards.walk_frames = -1;
  // Bytes(16, 0xFF) in round brackets means sixteen equal bytes, while braces list the bytes one
  // by one; mixing them up would silently change the expected value. The default plan reads as two
  // conditions, False and True, then one Null reference and no allocations. An And is index 5,
  // since False, True, Present, Valid and Not come before it.
  const Case cases[] = {
      {"show_enemy false", Bytes(shown_bytes.end() - 2, shown_bytes.end()), {1, 0}},
      {"named colour-add slot", stable_bytes(red), cat({{1}, le(3, 8), {'R', 'e', 'd', 255, 0, 0}})},
      {"selectors of -1", stable_bytes(selectors), Bytes(16, 0xFF)},
      {"default plan", stable_bytes(voxel_model_plan::VoxelModelPlan{}),
       cat({le(2, 8), le(0, 4), le(1, 4), le(1, 8), le(0, 4), le(0, 8)})},
      {"And of 2 and 3", stable_bytes(Condition(std::in_place_index<voxel_model_plan::kAnd>, 2u, 3u)),
       cat({le(5, 4), le(2, 4), le(3, 4)})},
      {"Present of the HVA ABC",
       stable_bytes(Condition(std::in_place_index<voxel_model_plan::kPresent>,
                              voxel_model_plan::LibraryRequest{voxel_model_plan::LibraryKind::Hva, "ABC"})),
       cat({le(2, 4), le(1, 4), le(3, 8), {'A', 'B', 'C'}})},
      {"Select of 1 between 2 and 0",
       stable_bytes(Reference(std::in_place_index<voxel_model_plan::kSelect>, std::tuple{1u, 2u, 0u})),
       cat({le(2, 4), le(1, 4), le(2, 4), le(0, 4)})},
      {"default SHP read state", stable_bytes(shp_vehicle_sequence::UnitShpReadState{}),
       cat({{12, 0}, le(0, 4), le(0, 4), le(1, 4), le(8, 4), Bytes(20, 0xFF)})},
      {"walk frames of -1", Bytes(1, stable_bytes(backwards)[0]), {0xFF}},
      {"AirDeathFinish", stable_bytes(infantry_sequence::SequenceKind::AirDeathFinish), le(36, 4)},
      {"attached_to 7", Bytes(1, stable_bytes(spotlight)[8]), {7}},
      {"no cursors", stable_bytes(no_cursors), Bytes(28, 0xFF)},
      {"shield tint colour", Bytes(shield_bytes.end() - 13, shield_bytes.end() - 9), {1, 0xFF, 0x80, 0x00}},
      {"OnyxHeliosNpatchTilmX", stable_bytes(compatibility::RulesCompatibility::OnyxHeliosNpatchTilmX), le(15, 4)},
      {"sequence entry without a hint", stable_bytes(entry), cat({le(86, 4), le(15, 4), le(1, 4), {0}})},
      {"sequence entry with the hint E", stable_bytes(hinted), cat({le(86, 4), le(15, 4), le(1, 4), {1}, le(2, 4)})},
      {"particle system Smoke", stable_bytes(particle_system_type::ParticleSystemBehavesLike::Smoke), le(0, 4)},
      {"particle Smoke", stable_bytes(particle_type::ParticleBehavesLike::Smoke), le(1, 4)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.written, c.expected) << c.what;
  // The read-back value is compared as a whole, which also covers the fields that no row above
  // looks at.
  EXPECT_EQ(read_back<helios_shields::ShieldType>(shield_bytes), shield);
}

// Values the rules never make still come back as saved: the codec checks
// no frame count, cursor position, unchecked byte or sequence number.
TEST(PresentationSavedRecords, UncheckedValuesComeBackAsSaved) {
  using namespace rules;
  // Zero frame counts are kept here. The rule text treats them differently: in the fixture case
  // further down, TurretCompressFrames=0 ends up as 1.
  recoil::RecoilControl still{5, 0, 0, 0};
  EXPECT_EQ(read_back<recoil::RecoilControl>(stable_bytes(still)), still);
  onyx_mouse_cursor::TechnoCursors far;
  far.deploy = 500;
  EXPECT_EQ(read_back<onyx_mouse_cursor::TechnoCursors>(stable_bytes(far)), far);
  onyx_mouse_cursor::MouseCursor stopped;
  // A cursor of no frames is kept too, so code that divides by the count cannot count on the codec
  // to keep zero out.
  stopped.count = 0;
  EXPECT_EQ(read_back<onyx_mouse_cursor::MouseCursor>(stable_bytes(stopped)), stopped);
  digital_display::DigitalDisplayType display;
  // A present zero divisor must stay distinct from an absent one.
  display.value_scale_divisor = 0;
  // The repeated A shows that the history is an ordered list and not a set; both the order and the
  // repeat have to survive.
  display.shape_history = {"A", "B", "A"};
  EXPECT_EQ(read_back<digital_display::DigitalDisplayType>(stable_bytes(display)), display);
  // An absent palette stays absent rather than becoming "palette.pal".
  EXPECT_FALSE(read_back<digital_display::DigitalDisplayType>(stable_bytes(display)).palette);

  // A key set saved out of order or with a repeat reads back as the set.
  const auto text = [](std::string_view t) {
    Bytes out = le(t.size(), 8);
    out.insert(out.end(), t.begin(), t.end());
    return out;
  };
  // Three pairs are announced: (b, x), (a, y) and (a, y) again. The final index 1 is the setting
  // On, after Auto at 0.
  const Bytes unsorted = cat({le(3, 8), text("b"), text("x"), text("a"), text("y"), text("a"), text("y"), le(1, 4)});
  const auto inputs = read_back<helios_switch::HeliosInputs>(unsorted);
  EXPECT_EQ(inputs.keys, (onyx_switch::KeyPairs{{"a", "y"}, {"b", "x"}}));
  EXPECT_EQ(inputs.setting, util::extension_setting::ExtensionSetting::On);
  // Only the value that was read is stable. Written again it holds two pairs in sorted order, so
  // its bytes differ from the input.
  const Bytes rewritten = stable_bytes(inputs);
  // The first 8 bytes are the number of pairs. The next 9 are the first key, a length of 8 bytes
  // and one letter, which must now be a.
  EXPECT_EQ(Bytes(rewritten.begin() + 8, rewritten.begin() + 17), text("a"));

  infantry_sequence::InfantrySequenceBank negative;
  // Negative frames, counts and facings pass the validity check as well, so code that plays a
  // sequence has to cope with them itself.
  negative.records[3] = {-5, -1, -2, infantry_sequence::FacingHint::NW};
  negative.struggle = {-1, -1, -1, std::nullopt};
  EXPECT_EQ(read_back<infantry_sequence::InfantrySequenceBank>(stable_bytes(negative)), negative);
  EXPECT_TRUE(infantry_sequence::InfantrySequenceBank::valid_saved_state(negative));
  // Banks that break the invariants read back unchanged; the check after the
  // load refuses them.
  infantry_sequence::InfantrySequenceBank short_bank;
  // Each of the three banks departs from the valid default in one way: the last record is missing,
  // slot 0 has three sounds, or slot 5 has a sound with -1 as its second number. Each refusal is
  // therefore due to that one change.
  short_bank.records.pop_back();
  infantry_sequence::InfantrySequenceBank loud;
  loud.sounds[0] = {{1, 0}, {2, 0}, {3, 0}};
  infantry_sequence::InfantrySequenceBank unnamed;
  unnamed.sounds[5] = {{1, -1}};
  for (const auto* bank : {&short_bank, &loud, &unnamed}) {
    // The read itself must succeed and keep the fault in place. A codec that repaired the bank or
    // rejected it would hide the difference between broken bytes and a broken value.
    EXPECT_EQ(read_back<infantry_sequence::InfantrySequenceBank>(stable_bytes(*bank)), *bank);
    EXPECT_FALSE(infantry_sequence::InfantrySequenceBank::valid_saved_state(*bank));
  }
  voxel_model_plan::VoxelModelPlan upside_down;
  // A default plan starts with False at index 0 and True at index 1. Placing True first still
  // decodes, but the plan's validation refuses it, so other code may rely on the position of these
  // two.
  upside_down.conditions[0] = voxel_model_plan::Condition(std::in_place_index<voxel_model_plan::kTrue>);
  EXPECT_EQ(read_back<voxel_model_plan::VoxelModelPlan>(stable_bytes(upside_down)), upside_down);
  EXPECT_FALSE(voxel_model_plan::VoxelModelPlan::validate(upside_down));
  object_image::ModelSlots crowded;
  // The limit lies between the two sizes tried here: 19 indexed gun slots are refused and 18 are
  // accepted. All slots keep their default pairs, so the size is what decides.
  crowded.indexed.resize(19);
  EXPECT_EQ(read_back<object_image::ModelSlots>(stable_bytes(crowded)), crowded);
  EXPECT_FALSE(voxel_model_plan::VoxelModelPlan::valid_slots(voxel_model_plan::VoxelModelPlan{}, crowded));
  crowded.indexed.resize(18);
  EXPECT_TRUE(voxel_model_plan::VoxelModelPlan::valid_slots(voxel_model_plan::VoxelModelPlan{}, crowded));
}

TEST(PresentationSavedRecords, CraftedBytesAreRefused) {
  using namespace rules;
  // Builds the expected message from the refused index and the number of variants. In the rows
  // below the two are equal, because each tries the first index past the end; adding a variant to
  // an enumeration makes its row fail.
  const auto variant = [](std::uint32_t index, std::uint32_t count) {
    return "invalid value: integer `" + std::to_string(index) + "`, expected variant index 0 <= i < " +
           std::to_string(count);
  };
  struct Case {
    const char* what;
    std::string error;
    std::string expected;
  };
  // Apart from the single indexes, the inputs are valid up to one chosen byte. For the show_enemy
  // tag, 24 zero bytes are three empty lists and 12 are three frame numbers, so the 2 falls
  // exactly on the tag. For text_background, an empty name and nine colour bytes come first. The
  // last row announces a million records and supplies four bytes, which must end as a plain read
  // error.
  const Case cases[] = {
      {"Condition 7", read_error<voxel_model_plan::Condition>(le(7, 4)), variant(7, 7)},
      {"Reference 3", read_error<voxel_model_plan::Reference>(le(3, 4)), variant(3, 3)},
      {"LibraryKind 2", read_error<voxel_model_plan::LibraryKind>(le(2, 4)), variant(2, 2)},
      {"Select cut after two ids", read_error<voxel_model_plan::Reference>(cat({le(2, 4), le(1, 4), le(2, 4)})),
       "unexpected end of input"},
      {"SequenceKind 37", read_error<infantry_sequence::SequenceKind>(le(37, 4)), variant(37, 37)},
      {"FacingHint 8", read_error<infantry_sequence::FacingHint>(le(8, 4)), variant(8, 8)},
      {"DigitalInfoType 21", read_error<digital_display::DigitalInfoType>(le(21, 4)), variant(21, 21)},
      {"DigitalTextAlign 3", read_error<digital_display::DigitalTextAlign>(le(3, 4)), variant(3, 3)},
      {"DigitalVerticalAnchor 3", read_error<digital_display::DigitalVerticalAnchor>(le(3, 4)), variant(3, 3)},
      {"RulesCompatibility 16", read_error<compatibility::RulesCompatibility>(le(16, 4)), variant(16, 16)},
      {"SoundReference 2", read_error<sound_ini::SoundReference>(le(2, 4)), variant(2, 2)},
      {"show_enemy tag 2", read_error<insignia_type::OnyxInsignia>(cat({Bytes(24, 0), Bytes(12, 0), {2}})),
       "invalid Option tag 2"},
      {"text_background byte 2", read_error<digital_display::DigitalDisplayType>(cat({le(0, 8), Bytes(9, 0), {2}})),
       "invalid bool byte 2"},
      {"cursor table cut inside an entry",
       read_error<onyx_mouse_cursor::MouseCursors>(cat({le(1, 8), le(4, 8), {'M', 'o', 'v', 'e'}, le(0, 4)})),
       "unexpected end of input"},
      {"sequence bank counting more entries than it holds",
       read_error<infantry_sequence::InfantrySequenceBank>(cat({le(1000000, 8), le(0, 4)})), "unexpected end of input"},
  };
  // The whole message is compared, not a part of it, so the wording of the codec's errors is fixed
  // by these rows.
  for (const Case& c : cases) EXPECT_EQ(c.error, c.expected) << c.what;
}

TEST(PresentationSavedRecords, SoundReferencesAndTheObjectSoundMap) {
  using rules::sound_ini::SoundReference;
  // The braces make one byte of value zero, the tag of an absent optional. Round brackets would
  // make an empty vector.
  EXPECT_EQ(stable_bytes(std::optional<SoundReference>()), Bytes{0});
  // Tag 1, then variant index 1 for a number and the number itself. A reference by name uses
  // variant index 0 and then the length and letters of the text.
  EXPECT_EQ(stable_bytes(std::optional<SoundReference>(SoundReference::by_index(3))), cat({{1}, le(1, 4), le(3, 4)}));
  EXPECT_EQ(stable_bytes(std::optional<SoundReference>(SoundReference::by_name("ab"))),
            cat({{1}, le(0, 4), le(2, 8), {'a', 'b'}}));
  // Both kinds of reference are used, so the entries have different lengths and a misread first
  // entry would upset the second. The key 256 is saved as 0, 1, 0 and so on, and the key 1 as 1,
  // 0, 0. The first byte decides, so 256 is written first although the map itself holds 1 first.
  const std::map<std::uint64_t, SoundReference> sounds = {{1, SoundReference::by_index(7)},
                                                          {256, SoundReference::by_name("z")}};
  // Keys are ordered by their little-endian bytes: 256 before 1.
  EXPECT_EQ(stable_bytes(sounds), cat({le(2, 8), le(256, 8), le(0, 4), le(1, 8), {'z'}, le(1, 8), le(1, 4), le(7, 4)}));
  EXPECT_EQ((read_back<std::map<std::uint64_t, SoundReference>>(stable_bytes(sounds))), sounds);
  // A key saved twice keeps the value read last.
  const Bytes twice = cat({le(2, 8), le(5, 8), le(1, 4), le(1, 4), le(5, 8), le(1, 4), le(2, 4)});
  EXPECT_EQ((read_back<std::map<std::uint64_t, SoundReference>>(twice)),
            (std::map<std::uint64_t, SoundReference>{{5, SoundReference::by_index(2)}}));
  auto described = sc::layout::describe<std::map<std::uint64_t, SoundReference>>();
  ASSERT_TRUE(described) << described.error().message();
  // The position of the names in this line gives the variant indexes used above: Name is 0 and
  // Index is 1.
  EXPECT_NE(described->find("SoundReference enum{Name(str),Index(i32)}"), std::string::npos) << *described;
}

// An older layout's lacking field reads its record's default (zero where
// the default is zero) and every other field from the saved bytes.
TEST(PresentationSavedRecords, OlderLayoutsLackingFields) {
  using namespace rules;
  // Receives what the reader reports about fields it had to fill in or drop. A fresh one is made
  // for each record, so the entries of one read cannot be mistaken for those of another.
  struct Read {
    std::vector<sc::Insertion> insertions;
    std::vector<sc::Removal> removals;
  };
  {
    static constexpr std::string_view kHistory[] = {"shape_history"};
    static constexpr sc::FieldList kLacking[] = {{"DigitalDisplayType", kHistory}};
    digital_display::DigitalDisplayType display;
    display.name = "Hp";
    // The history is filled before writing without it. If the field were still in the older bytes,
    // the read would bring back A or fail.
    display.shape_history = {"A"};
    // The same field list drives both directions: the writer leaves the named field out, and the
    // reader supplies it when given the list as lacking. Two lists that differ would shift every
    // byte after the field.
    auto older = sc::serialize_older(display, kLacking);
    ASSERT_TRUE(older);
    Read r;
    auto read = sc::deserialize_previous_with_removals<digital_display::DigitalDisplayType>(
        *older, {.lacking_fields = kLacking}, r.insertions, r.removals);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_TRUE(read->value.shape_history.empty());
    EXPECT_EQ(read->value.name, "Hp");
    ASSERT_EQ(r.insertions.size(), 1u);
    // One gap was filled with 8 bytes, the size of a list's count, and a count of zero gives the
    // empty history.
    EXPECT_EQ(r.insertions[0].bytes.size(), 8u);
  }
  {
    static constexpr std::string_view kHotY[] = {"hot_y"};
    static constexpr sc::FieldList kLacking[] = {{"MouseCursor", kHotY}};
    // Seven different values, so that a shift by one field would show in the comparison. Dropping
    // the last integer leaves 28 - 4 = 24 bytes.
    onyx_mouse_cursor::MouseCursor cursor{1, 2, 3, 4, 5, 6, 7};
    auto older = sc::serialize_older(cursor, kLacking);
    ASSERT_TRUE(older);
    EXPECT_EQ(older->size(), 24u);
    Read r;
    auto read = sc::deserialize_previous_with_removals<onyx_mouse_cursor::MouseCursor>(
        *older, {.lacking_fields = kLacking}, r.insertions, r.removals);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read->value, (onyx_mouse_cursor::MouseCursor{1, 2, 3, 4, 5, 6, 0}));
  }
  {
    static constexpr std::string_view kAlternate[] = {"alternate5"};
    static constexpr sc::FieldList kLacking[] = {{"WeaponOffsets", kAlternate}};
    weapon_offsets::WeaponOffsets offsets;
    // For an optional, zero bytes mean the tag of an absent value, so the coordinate is gone after
    // the read and does not become (0, 0, 0).
    offsets.alternate5 = weapon_offsets::Coordinate{1, 2, 3};
    offsets.burst_per_turret = 4;
    auto older = sc::serialize_older(offsets, kLacking);
    ASSERT_TRUE(older);
    Read r;
    auto read = sc::deserialize_previous_with_removals<weapon_offsets::WeaponOffsets>(
        *older, {.lacking_fields = kLacking}, r.insertions, r.removals);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_FALSE(read->value.alternate5);
    // This field is saved after the missing one, so reading 4 proves that the reader was back in
    // step with the bytes.
    EXPECT_EQ(read->value.burst_per_turret, 4);
  }
  {
    // Fields whose defaults are not zero decode from zero bytes all the same.
    static constexpr std::string_view kLater[] = {"prism_forwarding", "solid_level", "lightning_rod_modifier"};
    static constexpr sc::FieldList kLacking[] = {{"BuildingTypeExtRules", kLater}};
    // The three missing fields are a whole nested record, an integer and a real. The solid_height
    // between the first two is still in the bytes, so the reader has to fill in zeros at separate
    // places and read real data in between.
    onyx_building_type::BuildingTypeExtRules ext;
    ext.solid_level = 7;
    ext.prism_forwarding.intensity = 5;
    ext.solid_height = 3;
    auto older = sc::serialize_older(ext, kLacking);
    ASSERT_TRUE(older);
    Read r;
    auto read = sc::deserialize_previous_with_removals<onyx_building_type::BuildingTypeExtRules>(
        *older, {.lacking_fields = kLacking}, r.insertions, r.removals);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read->value.solid_level, 0);
    // The bits are compared and not the number, since a negative zero would also compare equal to
    // 0.0 as a real.
    EXPECT_EQ(read->value.lightning_rod_modifier.bits(), 0u);
    EXPECT_EQ(read->value.prism_forwarding.intensity, 0);
    EXPECT_EQ(read->value.solid_height, 3);
  }
  {
    // A lacking cursor reads seven zeros, not the record's default.
    static constexpr std::string_view kCursor[] = {"cursor"};
    static constexpr sc::FieldList kLacking[] = {{"CursorTypeEntry", kCursor}};
    // The missing field is a complete record here, so all seven of its integers, 28 bytes, have to
    // be supplied at once. The name before it comes from the saved bytes.
    onyx_mouse_cursor::CursorTypeEntry entry{"Move", {1, 2, 3, 4, 5, 6, 7}};
    auto older = sc::serialize_older(entry, kLacking);
    ASSERT_TRUE(older);
    Read r;
    auto read = sc::deserialize_previous_with_removals<onyx_mouse_cursor::CursorTypeEntry>(
        *older, {.lacking_fields = kLacking}, r.insertions, r.removals);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read->value.name, "Move");
    EXPECT_EQ(read->value.cursor, (onyx_mouse_cursor::MouseCursor{0, 0, 0, 0, 0, 0, 0}));
  }
}

// The processed rules of a rule text and an art text with every extension
// playing.
rules::native_processing::processed_layers::ProcessedRulesLayers processed(std::string_view rules_text,
                                                                           std::string_view art_text) {
  using rules::ini_parser::IniFile;
  // Not used by name again, but it lives until the function returns and so covers the whole run
  // below.
  const rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(true));
  rules::native_processing::RulesLayerStack stack(IniFile::load_plain(rules_text));
  stack.ships_onyx = true;
  stack.helios_setting = util::extension_setting::ExtensionSetting::On;
  const IniFile art = IniFile::load_plain(art_text);
  const rules::sound_ini::EvaRegistry eva;
  // Both sounds named by the fixture are listed here, Blip for the interface and Bang for the
  // building and the walk sequence.
  const auto sounds = rules::sound_ini::SoundRegistry::from_ini_admitting(
      IniFile::load_plain("[SoundList]\n0=Blip\n1=Bang\n[Blip]\n[Bang]\n"), nullptr);
  auto run =
      stack.process_internal(art, rules::native_processing::registry_state::NativeRulesRegistryState(true),
                             rules::native_processing::LayerRegistryMode::Reset,
                             rules::object_image::ImageTheater::from_name("TEMPERATE"), eva, nullptr, sounds, nullptr);
  // A failed run is recorded but does not stop the function. The caller then gets empty layers,
  // and its own checks on the contents have to end the case.
  EXPECT_TRUE(run.has_value());
  return run ? std::move(run->layers) : rules::native_processing::processed_layers::ProcessedRulesLayers();
}

TEST(PresentationSavedRecords, FixtureRulesRewriteByteForByte) {
  using rules::native_processing::processed_layers::ProcessedRulesLayers;
  using rules::native_processing::processed_layers::RulesTypeFamily;
  // The text sets at least one value in many of the record kinds whose layout is checked above, in
  // the rules and in the art. A few are deliberately odd, such as a zero divisor, a colour of -1,
  // two pips where three are stored, and centred or bottom cursor positions.
  const ProcessedRulesLayers layers = processed(
      "[Countries]\n1=Americans\n[Sides]\nAsh=Americans\n[Americans]\nSide=Ash\nColor=Red\n"
      "File.Flag=usai\nListIndex=3\n[Colors]\nRed=0,255,255\n"
      "[ColorAdd]\nNone=0,0,0\nRed=255,0,0\n[General]\nLaserTargetColor=1\nIronCurtainColor=-1\n"
      "[AudioVisual]\nGUIBuildSound=Blip\nBuildingSlam=Bang\n"
      "[ShieldTypes]\n0=Dome\n[Dome]\nStrength=50\nRespawn.Anim=A,B\nTint.Color=1,2,3\nPips=1,2\n"
      "[RadiationTypes]\n0=Glow\n[Glow]\nRadLevelMax=500\nRadColor=0,255,0\n"
      "[DigitalDisplayTypes]\n0=Hp\n[Hp]\nInfoType=Shield\nShape=pips.shp\nValueScaleDivisor=0\n"
      "[MouseCursors]\nPoke=5,2,1,-1,-1,center,bottom\n"
      "[InfantryTypes]\n1=E1\n[VehicleTypes]\n1=MTNK\n[BuildingTypes]\n1=GAPOWR\n"
      "[Warheads]\n1=AP\n[AP]\nVerses=100%,100%,100%,100%,100%,100%,100%,100%,100%,100%,100%\n"
      "[E1]\nPrimary=M60\nInsignia=star\nInsigniaFrame.Elite=2\nInsignia.ShowEnemy=no\n"
      "[M60]\nDamage=15\nWarhead=AP\nProjectile=Invisible\nCursor.Attack=Poke\n[Invisible]\nInviso=yes\n"
      "[MTNK]\nTurretRecoil=yes\nTurretCompressFrames=0\nCursor.Deploy=Poke\nSpotlight.AttachedTo=turret\n"
      "Gunner=yes\nWeaponTurretIndex1=2\n"
      "[GAPOWR]\nName=Power\nLightVisibility=5000\nLightRedTint=200\n",
      "[E1]\nSequence=E1Seq\n[E1Seq]\nReady=0,1,1\nGuard=1,2,8,E\nWalk=8,6,6\nWalkSounds=2,Bang\n"
      "Struggle=300,4,0\n[MTNK]\nVoxel=yes\nPrimaryFireFLH=100,0,50\nAlternateFLH1=1,2,3\n");
  // These are references into the layers, which stay alive and unchanged to the end of the case,
  // so they can be compared with the values read back.
  const auto& r = layers.registry();
  const auto& tank = r.families.at(RulesTypeFamily::Vehicle).at(0);
  const auto& infantry = r.families.at(RulesTypeFamily::Infantry).at(0);
  // The fixture reaches the records it is meant to exercise.
  ASSERT_TRUE(r.helios_shield_types && r.helios_radiation_types && r.helios_digital_display_types);
  EXPECT_EQ(r.helios_shield_types->types.size(), 1u);
  // The list starts with None at position 0, so Red is at position 1. That is also the number
  // LaserTargetColor refers to in the text.
  EXPECT_EQ(r.rules_color_add.slots[1].name, "Red");
  EXPECT_EQ(r.rules_global_sounds.gui_build, "Blip");
  EXPECT_TRUE(tank.recoil.enabled);
  // The text asks for 0 frames and the processed value is 1, so the fixture also covers a value
  // that was corrected on the way in.
  EXPECT_EQ(tank.recoil.turret.compress_frames, 1);
  ASSERT_TRUE(infantry.infantry_sequence_bank);
  // Ready is record 0 and Guard is record 1; the E at the end of the Guard line is the hint
  // expected here.
  EXPECT_EQ(infantry.infantry_sequence_bank->records[1].facing_hint, rules::infantry_sequence::FacingHint::E);
  // Comparing with false also demands that the value is present, since an absent optional is not
  // equal to false.
  EXPECT_EQ(infantry.onyx_insignia.show_enemy, false);

  // The bytes are taken directly and not through stable_bytes, because the value that was read is
  // needed again for the checks below.
  const Bytes once = bytes_of(layers);
  auto back = sc::deserialize<ProcessedRulesLayers>(once);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_TRUE(back->rest.empty());
  EXPECT_EQ(bytes_of(back->value), once);
  const rules_test::AcceptingChecks checks;
  // The codec accepts values that break the rules' own invariants, so a loaded value counts as
  // usable only after this second step.
  auto valid = back->value.validate_saved_state(checks);
  EXPECT_TRUE(valid) << valid.error().message();
  const auto& read = back->value.registry();
  // Equal bytes cannot reveal a field that the codec leaves out, as it would be missing from both
  // sides. Comparing the records with the originals can, and it also shows which part was lost.
  EXPECT_EQ(read.helios_shield_types, r.helios_shield_types);
  EXPECT_EQ(read.helios_radiation_types, r.helios_radiation_types);
  EXPECT_EQ(read.helios_digital_display_types, r.helios_digital_display_types);
  EXPECT_EQ(read.onyx_mouse_cursors, r.onyx_mouse_cursors);
  EXPECT_EQ(read.model_plan, r.model_plan);
  EXPECT_EQ(read.families.at(RulesTypeFamily::Infantry).at(0).infantry_sequence_bank, infantry.infantry_sequence_bank);
}

}  // namespace
