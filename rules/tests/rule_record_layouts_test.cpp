// The saved rule records against their record tables: every record's line
// of the layout description, the bytes a record takes when it is decoded
// from the zero block of an older layout, the refusal of enum indexes past
// each list, and the reals that are saved as plain doubles.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "rules/airstrike.h"
#include "rules/attach_effect.h"
#include "rules/building_extra_power.h"
#include "rules/building_upgrade.h"
#include "rules/campaign_loading.h"
#include "rules/country_loading.h"
#include "rules/crate_rules.h"
#include "rules/foundation.h"
#include "rules/gattling_type.h"
#include "rules/hunter_seeker.h"
#include "rules/locomotor_type.h"
#include "rules/missile_spawn.h"
#include "rules/mission_data.h"
#include "rules/native_processing/onyx_rules_ext.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/native_processing/processed_layers_saved.h"
#include "rules/object_type.h"
#include "rules/object_type/category.h"
#include "rules/object_type/hidden_occupancy.h"
#include "rules/powerups.h"
#include "rules/prerequisite.h"
#include "rules/projectile_type.h"
#include "rules/rule_policy.h"
#include "rules/rules_type_references.h"
#include "rules/ruleset.h"
#include "rules/ruleset/sections.h"
#include "rules/secret_lab.h"
#include "rules/team_ai_ini.h"
#include "rules/terrain_object_type.h"
#include "rules/terrain_rules.h"
#include "rules/threat_coefficients.h"
#include "rules/tiberium_type.h"
#include "rules/tilm_ai.h"
#include "rules/warhead_type.h"
#include "rules/zavido_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using Bytes = std::vector<std::uint8_t>;

// The rule records that the processed rule layers do not hold.
struct OtherRecords {
  rules::rule_policy::RulePolicy policy;
  rules::campaign_loading::CampaignScenarioNames names;
  // A description follows types and not values, so the profile's own line appears although this
  // optional is empty here.
  std::optional<std::unique_ptr<rules::object_type::BuildingHiddenOccupancyProfile>> occupancy;
  rules::locomotor_type::MovementZone zone{};
  rules::locomotor_type::LocomotorKind locomotor{};
  // Held as an option, yet the description still lists the enum itself, with its variants in index
  // order.
  std::optional<rules::missile_spawn::MissileFamily> family;
  rules::tiberium_type::TiberiumTypeId tiberium{};
  rules::tilm_ai::AiProfile profile{};
  rules::team_ai_ini::TeamAiDefinitionSource source{};
  // The name under which the codec knows the record, in descriptions and in the field lists of
  // older layouts.
  static constexpr std::string_view kSavedName = "OtherRecords";
  template <class V>
  void fields(V& v) {
    // One visitor template serves describing, writing and reading. The order of these calls is the
    // order of the fields in the bytes, so moving a call changes the saved form.
    v.field("policy", policy);
    v.field("names", names);
    v.field("occupancy", occupancy);
    v.field("zone", zone);
    v.field("locomotor", locomotor);
    v.field("family", family);
    v.field("tiberium", tiberium);
    v.field("profile", profile);
    v.field("source", source);
  }
};

// Collects the layout descriptions of both roots, split into lines, so that a test can ask for a
// record by its full line. Nested records get lines of their own, and a record reached from both
// roots is kept once.
const std::unordered_set<std::string>& described_lines() {
  // Built on the first call and kept for the rest of the run, since describing the whole rule set
  // again for each lookup would be wasted work.
  static const std::unordered_set<std::string> lines = [] {
    std::unordered_set<std::string> all;
    for (auto described : {sc::layout::describe<rules::native_processing::processed_layers::ProcessedRulesLayers>(),
                           sc::layout::describe<OtherRecords>()}) {
      // This lambda returns a value, so the ASSERT macros, which return without one, cannot be
      // used; the failure is recorded and the loop goes on to the next root.
      EXPECT_TRUE(described) << described.error().message();
      if (!described) continue;
      std::istringstream text(*described);
      for (std::string line; std::getline(text, line);) all.insert(line);
    }
    return all;
  }();
  return lines;
}

// Each string below must match a described line exactly. Renaming a field, moving it or changing
// its type breaks the match, and that means that the saved form or its JSON keys have changed too.
TEST(RuleRecordLayouts, EveryRecordFollowsItsTable) {
  // A line is the record name, a space and its shape: struct{name:type,...} for named fields,
  // struct(type) for a newtype, enum{...} with the variants in index order. Long lines are split
  // into adjacent literals that the compiler joins, so only a comma ends an entry; one left out
  // would merge two records into a line that matches nothing.
  for (std::string_view line : {
           "CrateRules "
           "struct{free_mcv:bool,wood_crate_img:option<str>,crate_img:option<str>,water_crate_img:option<str>,heal_"
           "crate_sound_binding:option<str>,minimum:i32,maximum:i32,radius:i32,regen:NativeF64Bits,unit_crate_type:"
           "option<str>,solo_crate_money:i32,silver_crate:u64,wood_crate:u64,water_crate:u64}",
           "PowerupTable "
           "struct{weights:(i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32),anim_indices:("
           "i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32),over_water:(bool,bool,bool,"
           "bool,bool,bool,bool,bool,bool,bool,bool,bool,bool,bool,bool,bool,bool,bool,bool),magnitudes:(NativeF64Bits,"
           "NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,"
           "NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,"
           "NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits)}",
           "AirstrikeSettings "
           "struct{normal_count:i32,elite_count:i32,normal_type:option<str>,elite_type:option<str>,normal_recharge:i32,"
           "elite_recharge:i32}",
           "HunterSeekerSettings struct{unit_type:option<str>,buildings:seq<str>,max_count:i32,random_only:bool}",
           "SecretLabRules struct{enabled:bool,overrides:(option<str>,option<str>,option<str>)}",
           "GattlingStages struct{block:(i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32,i32)}",
           "GeneralBuildingTypes "
           "struct{ash_gate_one:option<str>,ash_gate_two:option<str>,elm_gate_one:option<str>,elm_gate_two:option<str>,"
           "wall_tower:option<str>,ash_power_plant:option<str>,elm_regular_power:option<str>,elm_advanced_power:option<"
           "str>,third_power_plant:option<str>,side_gate_one:seq<option<str>>,side_gate_two:seq<option<str>>,overlay_"
           "walls:seq<u8>,playable_countries:option<u32>}",
           "DifficultyRules "
           "struct{firepower:f64,ground_speed:f64,air_speed:f64,armor:f64,rof:f64,cost:f64,build_time:f64,repair_delay:"
           "f64,build_delay:f64,destroy_walls:bool}",
           "DetailRules struct{min_frame_rate_normal:i32,min_frame_rate_movie:i32,buffer_zone_width:i32}",
           "PrismSupportRules struct{modifier:i32,npatch_modifier:i32,max:i32,delay:i32,duration:i32}",
           "SpotlightRules "
           "struct{movement_radius:i32,location_radius:i32,speed:NativeF64Bits,acceleration:NativeF64Bits,angle:"
           "NativeF64Bits,radius:i32}",
           "RulePolicy struct{flags:u64}",
           "RulesTypeReferences struct{pointers:map<str,str>,lists:map<str,seq<str>>}",
           "ZavidoInputs struct{keys:seq<(str,str)>,setting:ExtensionSetting}",
           "NPatchInputs struct{keys:seq<(str,str)>,setting:ExtensionSetting}",
           "OnyxCountryLoading struct{file:str,palette:str,name:str,special:str,brief:str,color:i32}",
           "CampaignScenarioNames struct{name:seq<u16>,ui_name:str,save_title:seq<u16>}",
           "InfantryArt struct{crawls:bool,discharge_frames:(i32,i32,i32,i32)}",
           "InfantryPips struct{pip:u32,occupy_pip:u32}",
           "InfantryInfiltration "
           "struct{infiltrate:bool,c4:bool,engineer:bool,agent:bool,thief:option<bool>,vehicle_thief:option<bool>}",
           "BuildingHiddenOccupancyProfile "
           "struct{can_hide_things:bool,occupy_height:i32,add_occupy:(option<(i16,i16)>,option<(i16,i16)>,option<(i16,"
           "i16)>,option<(i16,i16)>,option<(i16,i16)>,option<(i16,i16)>,option<(i16,i16)>,option<(i16,i16)>),remove_"
           "occupy:(option<(i16,i16)>,option<(i16,i16)>,option<(i16,i16)>,option<(i16,i16)>,option<(i16,i16)>,option<("
           "i16,i16)>,option<(i16,i16)>,option<(i16,i16)>)}",
           "CustomFoundation struct{width:i32,height:i32,cells:seq<(i16,i16)>,outline:seq<(i16,i16)>}",
           "BuildingUpgradeRules "
           "struct{host:str,level:i32,slots:i32,power_up_art:(BuildingPowerUpArt,BuildingPowerUpArt,BuildingPowerUpArt)"
           "}",
           "BuildingPowerUpArt struct{normal_name:str,damaged_name:str,location:(i32,i32,i32),y_sort:i32}",
           "BuildingExtraPower struct{output:i32,drain:i32}",
           "TerrainRules "
           "struct{rows:(LandTypeSemantics,LandTypeSemantics,LandTypeSemantics,LandTypeSemantics,LandTypeSemantics,"
           "LandTypeSemantics,LandTypeSemantics,LandTypeSemantics,LandTypeSemantics,LandTypeSemantics,"
           "LandTypeSemantics,LandTypeSemantics)}",
           "LandTypeSemantics struct{buildable:bool,ground_blocked:bool,speed_costs:SpeedCostProfile}",
           "SpeedCostProfile "
           "struct{foot:option<NativeF32Bits>,track:option<NativeF32Bits>,wheel:option<NativeF32Bits>,float:option<"
           "NativeF32Bits>,amphibious:option<NativeF32Bits>,float_beach:option<NativeF32Bits>,hover:option<"
           "NativeF32Bits>,winged:option<NativeF32Bits>}",
           "TerrainTypeReadState "
           "struct{strength:i32,foundation:u8,occupy_list_bound:option<bool>,reads:seq<TerrainRadarColorReadPass>,is_"
           "logic:bool,is_veinhole:bool,legal_target:bool}",
           "TerrainRadarColorReadPass struct{image:option<str>,radar_color:option<str>}",
           "ForestFireRules struct{tree_fire:seq<str>,tree_flammability:NativeF64Bits}",
           "TiberiumImageState struct{base_overlay:option<u32>,density_levels:i32,primary_count:i32,slope_count:i32}",
           "SavedIni struct{sections:seq<SavedSection>}",
           "SavedSection "
           "struct{name:str,entries:map<str,str>,key_order:seq<str>,projected_values:map<str,seq<str>>,duplicates:seq<("
           "u64,str,str)>}",
           "AttachEffectTypeCatalog struct{types:seq<AttachEffectType>}",
           "AttachEffectType "
           "struct{name:str,duration:i32,duration_apply_firepower_mult:bool,duration_apply_armor_mult_on_target:bool,"
           "cumulative:bool,cumulative_max_count:i32,powered:bool,penetrates_iron_curtain:bool,penetrates_force_shield:"
           "option<bool>,affect_types:seq<str>,ignore_types:seq<str>,affects_target:AttachEffectTargets,groups:seq<str>"
           ",allow_transfer:option<bool>,allow_transfer_convert:option<bool>,animation:option<str>,cumulative_"
           "animations:seq<str>,cumulative_animations_restart_on_change:bool,cumulative_animations_count_increment:i32,"
           "animation_reset_on_reapply:bool,animation_offline_action:AttachedAnimFlag,animation_temporal_action:"
           "AttachedAnimFlag,animation_use_invoker_as_owner:bool,animation_hide_if_attached_with:seq<str>,animation_"
           "draw_offsets:seq<AnimationDrawOffset>,tint_color:option<(u8,u8,u8)>,tint_intensity:f64,tint_visible_to_"
           "houses:AffectedHouse,tint_cumulative:bool,firepower_multiplier:f64,armor_multiplier:f64,armor_multiplier_"
           "allow_warheads:seq<str>,armor_multiplier_disallow_warheads:seq<str>,armor_multiplier_chance:f64,armor_"
           "multiplier_delay:i32,armor_multiplier_affects_house:AffectedHouse,armor_multiplier_hit_anim:seq<str>,speed_"
           "multiplier:f64,rof_multiplier:f64,rof_multiplier_apply_on_current_timer:bool,cloakable:bool,force_decloak:"
           "bool,weapon_range_multiplier:f64,weapon_range_extra_range:f64,weapon_range_allow_weapons:seq<str>,weapon_"
           "range_disallow_weapons:seq<str>,crit_multiplier:f64,crit_extra_chance:f64,crit_allow_warheads:seq<str>,"
           "crit_disallow_warheads:seq<str>,disable_weapons:bool,unkillable:bool,laser_trail_type:option<str>,expire_"
           "weapon:option<str>,expire_weapon_trigger_on:ExpireWeaponCondition,expire_weapon_cumulative_only_once:bool,"
           "expire_weapon_use_invoker_as_owner:bool,revenge_weapon:option<str>,revenge_weapon_affects_house:"
           "AffectedHouse,revenge_weapon_use_invoker_as_owner:bool,reflect_damage:bool,reflect_damage_warhead:option<"
           "str>,reflect_damage_warhead_detonate:bool,reflect_damage_multiplier:f64,reflect_damage_affects_house:"
           "AffectedHouse,reflect_damage_chance:f64,reflect_damage_delay:i32,reflect_damage_override:option<i32>,"
           "reflect_damage_use_invoker_as_owner:bool,discard_on:DiscardOn,discard_ammo_minimum:i32,discard_ammo_"
           "maximum:i32,discard_health_below:f64,discard_health_above:f64,discard_firing_count:i32,discard_received_"
           "damage_count:i32,discard_received_damage_affects_house:AffectedHouse,discard_missions:seq<str>,discard_ai_"
           "missions:option<seq<str>>,discard_land_types:seq<str>,discard_sequences:seq<str>,discard_sequences_"
           "immediate:option<bool>,discard_range_override:option<f64>,discard_move_based_on_destination:option<bool>,"
           "discard_consider_harvesting_as_stationary:option<bool>,discard_owner_change_human_to_computer:bool,discard_"
           "owner_change_computer_to_human:bool,discard_owner_change_ignore_revert_on_exit:bool}",
           "AttachEffectTargets struct{infantry:bool,units:bool,aircraft:bool,buildings:bool}",
           "AnimationDrawOffset struct{offset:(i32,i32),required_types:seq<str>}",
           "WarheadWeb struct{webby:bool,duration:i32,duration_variation:i32,radius:i32}",
           "ProjectileArtState "
           "struct{color_scheme:i32,degenerates:bool,airburst:bool,inviso:bool,inverse_rotates:bool,flat:bool,anim_"
           "palette:bool,anim_low:u8,anim_high:u8,anim_rate:u8,spawn_delay:i32,trailer:option<str>,use_line_trail:bool,"
           "line_trail_color:(u8,u8,u8),line_trail_color_decrement:i32}",
           "MissileSpawnRules struct{v3:MissileSpawnParams,dmisl:MissileSpawnParams,cmisl:MissileSpawnParams}",
           "MissileSpawnParams "
           "struct{type_name:str,pause_frames:i32,tilt_frames:i32,pitch_initial:NativeF32Bits,pitch_final:"
           "NativeF32Bits,turn_rate:NativeF32Bits,raise_rate:i32,acceleration:NativeF32Bits,altitude:i32,damage:i32,"
           "elite_damage:i32,body_length:i32,lazy_curve:bool,warhead:str,elite_warhead:str}",
           "MissionType "
           "enum{None,Sleep,Attack,Move,QMove,Retreat,Guard,Sticky,Enter,Capture,Eaten,Harvest,AreaGuard,Return,Stop,"
           "Ambush,Hunt,Unload,Sabotage,Construction,Selling,Repair,Rescue,Missile,Harmless,Open,Patrol,"
           "ParadropApproach,ParadropOverfly,Deliberate,AttackMove,SpyplaneApproach,SpyplaneOverfly}",
           "ObjectCategory enum{Infantry,Vehicle,Aircraft,Building}",
           "Foundation enum{Stock(u8),Custom(CustomFoundation),InvalidCustom}",
           "Prerequisite enum{Group(PrerequisiteGroup),Building(i32),GenericGroup(u32)}",
           "PrerequisiteGroup enum{Power,Factory,Barracks,Radar,Tech,Proc}",
           "MovementZone "
           "enum{Invalid,Normal,Crusher,Destroyer,AmphibiousDestroyer,AmphibiousCrusher,Amphibious,Subterranean,"
           "Infantry,InfantryDestroyer,Fly,Water,WaterBeach,CrusherAll}",
           "SpeedType enum{Foot,Track,Wheel,Hover,Winged,Float,Amphibious,FloatBeach,Invalid}",
           "LocomotorKind enum{Drive,Hover,Walk,Fly,Teleport,Ship,Jumpjet,Rocket,Tunnel,Mech}",
           "AttachedAnimFlag enum{None,Hides,Temporal,Paused,PausedTemporal}",
           "MissileFamily enum{V3Rocket,DMisl,CMisl}",
           "AiProfile enum{Original,Tilm}",
           "TeamAiDefinitionSource enum{FixedAimd,Scenario}",
           "ExtensionSetting enum{Auto,On,Off}",
           "ThreatCoefficients struct((NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits))",
           "CountryIdx struct(u16)",
           "TiberiumTypeId struct(u8)",
           "ArmorId struct(u32)",
           "AffectedHouse struct(u8)",
           "DiscardOn struct(u32)",
           "ExpireWeaponCondition struct(u8)",
           "NativeF32Bits struct(u32)",
           "NativeF64Bits struct(u64)",
       }) {
    // The set holds std::string and has no lookup by string_view, hence the conversion.
    EXPECT_TRUE(described_lines().contains(std::string(line))) << line;
  }
}

// Reads eight bytes as a number, lowest byte first. It does no bounds check, so the caller must
// know that at + 8 lies within the bytes; the size check in the test below serves that end.
std::uint64_t u64_at(const Bytes& bytes, std::size_t at) {
  std::uint64_t value = 0;
  // The byte is widened before the shift; as a plain int it could not be shifted by 32 or more.
  for (std::size_t i = 0; i < 8; ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
  return value;
}

// The model record: its offsets, a target layout without a field, and the
// historical path over lacking and removed fields.
TEST(RuleRecordLayouts, CrateRulesModelsTheBindings) {
  using rules::crate_rules::CrateRules;
  // The fields get distinct small numbers, so a swapped pair would show at the offsets below. The
  // optional strings stay empty and take one tag byte each.
  CrateRules crates;
  crates.free_mcv = true;
  crates.minimum = 3;
  crates.maximum = 7;
  crates.radius = 9;
  // The bit pattern of 5.0, given as bits so that no conversion of reals takes part in the check.
  crates.regen = util::native_x87::NativeF64Bits::from_bits(0x4014000000000000ull);
  crates.solo_crate_money = 11;
  crates.silver_crate = 2;
  crates.wood_crate = 4;
  crates.water_crate = 5;
  const Bytes plain = saved_test::bytes_of(crates);
  // One bool, four empty options, three i32, a real of eight bytes, one more empty option, an i32
  // and three u64: 1 + 4 + 12 + 8 + 1 + 4 + 24 = 54. Later checks index into the bytes, so a wrong
  // size has to end the test here.
  ASSERT_EQ(plain.size(), 54u);
  EXPECT_EQ(plain[0], 1);
  // The tags of the four optional strings that follow the bool; zero means no value.
  EXPECT_EQ(Bytes(plain.begin() + 1, plain.begin() + 5), Bytes(4, 0));
  EXPECT_EQ(plain[5], 3);
  EXPECT_EQ(plain[9], 7);
  EXPECT_EQ(plain[13], 9);
  // Offset 17 is 1 + 4 + 12, right after the radius. The older layouts below leave out just this
  // field.
  EXPECT_EQ(u64_at(plain, 17), 0x4014000000000000ull);
  EXPECT_EQ(plain[25], 0);
  EXPECT_EQ(plain[26], 11);
  EXPECT_EQ(u64_at(plain, 30), 2u);
  EXPECT_EQ(u64_at(plain, 38), 4u);
  EXPECT_EQ(u64_at(plain, 46), 5u);

  // A field list pairs a record name with the fields to treat differently. The second list names
  // another record with the same field name, to show that the record name has to match as well.
  static constexpr std::string_view kRegen[] = {"regen"};
  static constexpr sc::FieldList kCrateLacks[] = {{"CrateRules", kRegen}};
  static constexpr sc::FieldList kOtherLacks[] = {{"PowerupTable", kRegen}};
  // Writes today's value as an older layout without the field would have had it: 54 - 8 = 46
  // bytes.
  auto older = sc::serialize_older(crates, kCrateLacks);
  ASSERT_TRUE(older);
  ASSERT_EQ(older->size(), 46u);
  // Everything after the gap moves up by eight: the tag from 25 to 17, the crate money from 26 to
  // 18.
  EXPECT_EQ((*older)[17], 0);
  EXPECT_EQ((*older)[18], 11);
  // A list for another record leaves these bytes as they are.
  EXPECT_EQ(sc::serialize_older(crates, kOtherLacks).value(), plain);

  // Reading an older layout also reports how its bytes differ from today's: an insertion for a
  // field that the input lacks, a removal for bytes that today's layout no longer has.
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  auto lacking =
      sc::deserialize_previous_with_removals<CrateRules>(*older, {.lacking_fields = kCrateLacks}, insertions, removals);
  ASSERT_TRUE(lacking) << lacking.error().message();
  EXPECT_TRUE(lacking->rest.empty());
  // No bytes are registered for the missing field, so it reads as zero and not as 5.0. The money
  // after it shows that reading went on at the right place.
  EXPECT_EQ(lacking->value.regen.bits(), 0u);
  EXPECT_EQ(lacking->value.solo_crate_money, 11);
  ASSERT_EQ(insertions.size(), 1u);
  // The missing real would stand at 17, and eight bytes fill the gap.
  EXPECT_EQ(insertions[0].position, 17u);
  EXPECT_EQ(insertions[0].bytes.size(), 8u);
  EXPECT_TRUE(removals.empty());

  // The logs are emptied before the next read, so the counts below belong to that read alone.
  insertions.clear();
  auto removed =
      sc::deserialize_previous_with_removals<CrateRules>(plain, {.removed_fields = kCrateLacks}, insertions, removals);
  ASSERT_TRUE(removed) << removed.error().message();
  // The field marked as removed is still in this input and is still read into the value; what
  // marks it is the removal entry, eight bytes from 17.
  EXPECT_EQ(removed->value, crates);
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0].start, 17u);
  EXPECT_EQ(removals[0].length, 8u);
  EXPECT_TRUE(insertions.empty());

  removals.clear();
  auto unnamed =
      sc::deserialize_previous_with_removals<CrateRules>(plain, {.lacking_fields = kOtherLacks}, insertions, removals);
  ASSERT_TRUE(unnamed) << unnamed.error().message();
  // Field lists that do not name this record change nothing and report nothing.
  EXPECT_EQ(unnamed->value, crates);
  EXPECT_TRUE(insertions.empty() && removals.empty());

  crates.crate_img = "box";
  // The tag byte was already counted for the empty option, so a value adds only its u64 length and
  // its three characters: 65 bytes in all.
  EXPECT_EQ(saved_test::bytes_of(crates).size(), 54u + 8u + 3u);
}

// Returns a function that decodes a record from zeros and reports the number of bytes it took, or
// the error message. Both come back as text, so one table column can hold either outcome.
template <class T>
std::function<std::string()> zero_read() {
  return [] {
    // In zeros an option is absent, a list or string is empty and an enum has its first variant.
    // The block is 256 bytes long, and a record that needs more runs out of input.
    static constexpr std::uint8_t kZeros[256] = {};
    auto read = sc::deserialize<T>(kZeros);
    if (!read) return read.error().message();
    // The tail that the read left over tells how much it used: 202 bytes left of 256 means 54
    // taken.
    return std::to_string(sizeof kZeros - read->rest.size());
  };
}

// What an older layout that lacks a field of each record decodes from the
// zero block when the migration registers no bytes for it.
TEST(RuleRecordLayouts, ZeroBlockTakesEachRecordsLeastBytes) {
  using namespace rules;
  struct Case {
    // The record name is used only to label a failure; the decoded type is fixed by the template
    // argument in the row.
    std::string_view record;
    std::function<std::string()> read;
    std::string_view taken;
  };
  // The counts follow from the record tables. A fixed array has no length in front, so three
  // difficulty rows take 3 * (9 * 8 + 1) = 219. The powerup table needs 19 * (4 + 4 + 1 + 8) = 323
  // bytes and so cannot be read from the block. Foundation takes 5, the index and the one-byte
  // payload of its first variant. A new field in one of these records changes its number here.
  const Case cases[] = {
      {"CrateRules", zero_read<crate_rules::CrateRules>(), "54"},
      {"PowerupTable", zero_read<powerups::PowerupTable>(), "unexpected end of input"},
      {"AirstrikeSettings", zero_read<airstrike::AirstrikeSettings>(), "18"},
      {"optional HunterSeekerSettings", zero_read<std::optional<hunter_seeker::HunterSeekerSettings>>(), "1"},
      {"HunterSeekerSettings", zero_read<hunter_seeker::HunterSeekerSettings>(), "14"},
      {"SecretLabRules", zero_read<secret_lab::SecretLabRules>(), "4"},
      {"GattlingStages", zero_read<gattling_type::GattlingStages>(), "60"},
      {"GeneralBuildingTypes", zero_read<ruleset::sections::GeneralBuildingTypes>(), "34"},
      {"difficulty rows", zero_read<std::array<ruleset::sections::DifficultyRules, 3>>(), "219"},
      {"DetailRules", zero_read<ruleset::sections::DetailRules>(), "12"},
      {"PrismSupportRules", zero_read<ruleset::sections::PrismSupportRules>(), "20"},
      {"SpotlightRules", zero_read<ruleset::SpotlightRules>(), "36"},
      {"RulePolicy", zero_read<rule_policy::RulePolicy>(), "8"},
      {"RulesTypeReferences", zero_read<rules_type_references::RulesTypeReferences>(), "16"},
      {"ThreatCoefficients", zero_read<threat_coefficients::ThreatCoefficients>(), "40"},
      {"optional MissionType", zero_read<std::optional<mission_data::MissionType>>(), "1"},
      {"MissionType", zero_read<mission_data::MissionType>(), "4"},
      {"ZavidoInputs", zero_read<zavido_switch::ZavidoInputs>(), "12"},
      {"OnyxCountryLoading", zero_read<country_loading::OnyxCountryLoading>(), "44"},
      {"CampaignScenarioNames", zero_read<campaign_loading::CampaignScenarioNames>(), "24"},
      {"ObjectCategory", zero_read<object_type::ObjectCategory>(), "4"},
      {"InfantryArt", zero_read<object_type::InfantryArt>(), "17"},
      {"InfantryPips", zero_read<object_type::InfantryPips>(), "8"},
      {"InfantryInfiltration", zero_read<object_type::InfantryInfiltration>(), "6"},
      {"optional boxed BuildingHiddenOccupancyProfile",
       zero_read<std::optional<std::unique_ptr<object_type::BuildingHiddenOccupancyProfile>>>(), "1"},
      {"BuildingHiddenOccupancyProfile", zero_read<object_type::BuildingHiddenOccupancyProfile>(), "21"},
      {"Foundation", zero_read<foundation::Foundation>(), "5"},
      {"CustomFoundation", zero_read<foundation::CustomFoundation>(), "24"},
      {"BuildingUpgradeRules", zero_read<building_upgrade::BuildingUpgradeRules>(), "112"},
      {"BuildingExtraPower", zero_read<building_extra_power::BuildingExtraPower>(), "8"},
      {"Prerequisite", zero_read<prerequisite::Prerequisite>(), "8"},
      {"prerequisite lists", zero_read<std::array<std::vector<prerequisite::Prerequisite>, 6>>(), "48"},
      {"TerrainRules", zero_read<terrain_rules::TerrainRules>(), "120"},
      {"SpeedCostProfile", zero_read<terrain_rules::SpeedCostProfile>(), "8"},
      {"TerrainTypeReadState", zero_read<terrain_object_type::TerrainTypeReadState>(), "17"},
      {"ForestFireRules", zero_read<native_processing::onyx_rules_ext::ForestFireRules>(), "16"},
      {"TiberiumImageState", zero_read<tiberium_type::TiberiumImageState>(), "13"},
      {"optional AttachEffectTypeCatalog", zero_read<std::optional<attach_effect::AttachEffectTypeCatalog>>(), "1"},
      {"AttachEffectTargets", zero_read<attach_effect::AttachEffectTargets>(), "4"},
      {"AnimationDrawOffset", zero_read<attach_effect::AnimationDrawOffset>(), "16"},
      {"WarheadWeb", zero_read<warhead_type::WarheadWeb>(), "13"},
      {"ProjectileArtState", zero_read<projectile_type::ProjectileArtState>(), "26"},
      {"MissileSpawnParams", zero_read<missile_spawn::MissileSpawnParams>(), "69"},
      {"MissileSpawnRules", zero_read<missile_spawn::MissileSpawnRules>(), "207"},
  };
  // The reads run here, one after the other, and not while the table is being built.
  for (const Case& c : cases) EXPECT_EQ(c.read(), c.taken) << c.record;
}

// Returns a function that reads an enum from a given index and says "read" if that works, or else
// the error message.
template <class T>
std::function<std::string()> index_read(std::uint32_t index) {
  return [index] {
    // The index goes in as four bytes, lowest first, the same form that the codec writes.
    Bytes input(4);
    for (int i = 0; i < 4; ++i) input[i] = static_cast<std::uint8_t>(index >> (8 * i));
    // Zeros after the index serve as the payload, so a variant that carries a value does not fail
    // for lack of input. The number of a generic prerequisite group, for one, needs four of them.
    input.resize(input.size() + 64, 0);
    auto read = sc::deserialize<T>(input);
    return read ? std::string("read") : read.error().message();
  };
}

// For each enum the last index must be accepted and the one after it refused. Adding a variant
// means raising all three entries of its row.
TEST(RuleRecordLayouts, EnumIndexesPastTheirListsAreRefused) {
  using namespace rules;
  struct Case {
    std::function<std::string()> last;
    std::function<std::string()> past;
    // The number of variants is also the first index past the list, since indexes start at 0.
    std::string_view count;
  };
  // MissionType has 33 variants, so 32 reads and 33 is refused.
  const Case cases[] = {
      {index_read<mission_data::MissionType>(32), index_read<mission_data::MissionType>(33), "33"},
      {index_read<object_type::ObjectCategory>(3), index_read<object_type::ObjectCategory>(4), "4"},
      {index_read<foundation::Foundation>(2), index_read<foundation::Foundation>(3), "3"},
      {index_read<prerequisite::Prerequisite>(2), index_read<prerequisite::Prerequisite>(3), "3"},
      {index_read<prerequisite::PrerequisiteGroup>(5), index_read<prerequisite::PrerequisiteGroup>(6), "6"},
      {index_read<locomotor_type::MovementZone>(13), index_read<locomotor_type::MovementZone>(14), "14"},
      {index_read<locomotor_type::SpeedType>(8), index_read<locomotor_type::SpeedType>(9), "9"},
      {index_read<locomotor_type::LocomotorKind>(9), index_read<locomotor_type::LocomotorKind>(10), "10"},
      {index_read<attach_effect::AttachedAnimFlag>(4), index_read<attach_effect::AttachedAnimFlag>(5), "5"},
      {index_read<missile_spawn::MissileFamily>(2), index_read<missile_spawn::MissileFamily>(3), "3"},
      {index_read<tilm_ai::AiProfile>(1), index_read<tilm_ai::AiProfile>(2), "2"},
      {index_read<team_ai_ini::TeamAiDefinitionSource>(1), index_read<team_ai_ini::TeamAiDefinitionSource>(2), "2"},
      {index_read<util::extension_setting::ExtensionSetting>(2),
       index_read<util::extension_setting::ExtensionSetting>(3), "3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.last(), "read") << c.count;
    // The count fills both places of the message: for four variants it reads integer `4` and 0 <=
    // i < 4.
    EXPECT_EQ(c.past(),
              fmt::format("invalid value: integer `{}`, expected variant index 0 <= i < {}", c.count, c.count));
  }
}

// Two lower-case digits for each byte with single spaces between, so the bytes 1 and 32 give "01
// 20" and a failed comparison is easy to read.
std::string hex(const Bytes& bytes) {
  std::string text;
  // The separator depends on whether any text is there yet, which keeps a space off the front.
  for (std::uint8_t b : bytes) text += fmt::format("{}{:02x}", text.empty() ? "" : " ", b);
  return text;
}

// Returns a function that saves a value, reads it back and gives the bytes as hex. The value is
// moved into the closure, so a row can be built from a temporary.
template <class T>
std::function<std::string()> written(T value) {
  return [value = std::move(value)] {
    const Bytes bytes = saved_test::bytes_of(value);
    auto back = sc::deserialize<T>(bytes);
    // Three things must hold: the read succeeds, it uses up all the bytes and the result equals
    // the input. Otherwise the returned text matches no hex row, so the table check covers the
    // round trip too.
    if (!back || !back->rest.empty() || !(back->value == value)) return std::string("does not read back");
    return hex(bytes);
  };
}

// Variant indexes, newtypes and unit payloads as their tables write them.
TEST(RuleRecordLayouts, ValuesTakeTheirTablesBytes) {
  using namespace rules;
  using mission_data::MissionType;
  struct Case {
    std::function<std::string()> bytes;
    std::string_view expected;
  };
  // A list starts with a u64 count, an option with a one-byte tag, an enum with a u32 index. The
  // newtypes add nothing of their own: country 513 is 0x0201 and goes out as 01 02. A variant
  // without a payload is its index alone, so an invalid custom foundation takes four bytes while a
  // stock one takes five. Negative numbers are in two's complement, so -3 gives fd ff ff ff.
  const Case cases[] = {
      {written(std::vector<ruleset::CountryIdx>{{3}, {513}}), "02 00 00 00 00 00 00 00 03 00 01 02"},
      {written(std::optional<ruleset::CountryIdx>{}), "00"},
      {written(MissionType::None), "00 00 00 00"},
      {written(std::optional<MissionType>(MissionType::Sleep)), "01 01 00 00 00"},
      {written(MissionType::SpyplaneOverfly), "20 00 00 00"},
      {written(foundation::Foundation(std::uint8_t{0})), "00 00 00 00 00"},
      {written(foundation::Foundation(foundation::InvalidCustomFoundation{})), "02 00 00 00"},
      {written(foundation::Foundation(foundation::CustomFoundation{2, 1, {{0, 0}, {1, 0}}, {{32767, 32767}}})),
       "01 00 00 00 02 00 00 00 01 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 "
       "ff 7f ff 7f"},
      {written(prerequisite::Prerequisite(prerequisite::PrerequisiteGroup::Proc)), "00 00 00 00 05 00 00 00"},
      {written(prerequisite::Prerequisite(std::int32_t{12})), "01 00 00 00 0c 00 00 00"},
      {written(object_type::ObjectCategory::Building), "03 00 00 00"},
      {written(tilm_ai::AiProfile::Tilm), "01 00 00 00"},
      {written(team_ai_ini::TeamAiDefinitionSource::Scenario), "01 00 00 00"},
      {written(locomotor_type::MovementZone::Normal), "01 00 00 00"},
      {written(locomotor_type::SpeedType::Invalid), "08 00 00 00"},
      {written(tiberium_type::TiberiumTypeId{9}), "09"},
      {written(zavido_switch::ZavidoInputs{}), "00 00 00 00 00 00 00 00 00 00 00 00"},
      {written(attach_effect::AnimationDrawOffset{{-3, 7}, {}}), "fd ff ff ff 07 00 00 00 00 00 00 00 00 00 00 00"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bytes(), c.expected);
}

// Maps and sets come out in the order of their encoded bytes, and read back
// whatever order the bytes give.
TEST(RuleRecordLayouts, KeysFollowTheirEncodedBytes) {
  // Only the first of the two maps is filled; the other adds an empty count at the end.
  rules::rules_type_references::RulesTypeReferences references;
  references.pointers = {{"FlameDamage", "F"}, {"C4Warhead", "C"}, {"NukeDown", "N"}};
  const Bytes bytes = saved_test::bytes_of(references);
  const std::string text(bytes.begin(), bytes.end());
  // The encoded key starts with its length, lowest byte first, so for short keys the shorter one
  // comes first: NukeDown has 8 characters, C4Warhead 9 and FlameDamage 11. By the alphabet
  // C4Warhead would lead and NukeDown would be last.
  EXPECT_LT(text.find("NukeDown"), text.find("C4Warhead"));
  EXPECT_LT(text.find("C4Warhead"), text.find("FlameDamage"));
  EXPECT_EQ(sc::deserialize<rules::rules_type_references::RulesTypeReferences>(bytes)->value, references);

  // A pair is its two strings, each a u64 length and the bytes.
  const auto pair = [](std::string_view section, std::string_view key) {
    std::string text;
    for (std::string_view part : {section, key}) {
      // The length is written as one character and seven zero bytes, which is enough for the short
      // strings used here; a length above 255 would not fit.
      text += static_cast<char>(part.size());
      text.append(7, '\0');
      text += part;
    }
    return text;
  };
  rules::zavido_switch::ZavidoInputs inputs;
  // Given in the reverse of the expected order, so the writer cannot pass by keeping the order of
  // the list.
  inputs.keys = {{"General", "Zz"}, {"Gen", "Zz"}, {"Gen", "A"}};
  const Bytes pairs = saved_test::bytes_of(inputs);
  const std::string wire(pairs.begin(), pairs.end());
  ASSERT_NE(wire.find(pair("Gen", "A")), std::string::npos);
  // The sections are equal, so the keys decide, and the length 1 of "A" comes before the length 2
  // of "Zz".
  EXPECT_LT(wire.find(pair("Gen", "A")), wire.find(pair("Gen", "Zz")));
  // Here the section lengths decide, 3 against 7, before any character is compared.
  EXPECT_LT(wire.find(pair("Gen", "Zz")), wire.find(pair("General", "Zz")));
  // The same pair twice on the wire reads back once.
  const std::string twice =
      std::string("\2", 1) + std::string(7, '\0') + pair("Gen", "A") + pair("Gen", "A") + std::string(4, '\0');
  // The input is a count of 2, the same pair two times and four zero bytes for the setting's
  // index. The count says how many entries to read, not how many are left once duplicates fall
  // together.
  auto read = sc::deserialize<rules::zavido_switch::ZavidoInputs>(Bytes(twice.begin(), twice.end()));
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value.keys, (rules::onyx_switch::KeyPairs{{"Gen", "A"}}));
}

// A self-describing document whose field list ends early takes the fields'
// declared defaults: the three empty power-up slots of an upgrade, the stock
// forest-fire rules of the global controls.
TEST(RuleRecordLayouts, DeclaredDefaultsFillAShorterFieldList) {
  using rules::building_upgrade::BuildingUpgradeRules;
  // An array gives the fields by position: host, level and slots. The power-up art, the fourth
  // field, is left out.
  auto upgrade = sc::from_json_text<BuildingUpgradeRules>(R"(["GAPOWR",2,1])");
  ASSERT_TRUE(upgrade) << upgrade.error().message();
  EXPECT_EQ(upgrade->host, "GAPOWR");
  EXPECT_EQ(upgrade->slots, 1);
  // Compared with a freshly built record, so the check follows the declared default if that is
  // changed.
  EXPECT_EQ(upgrade->power_up_art, BuildingUpgradeRules{}.power_up_art);
  // Only the art has a default to fall back on. Without the slots the list is too short and is
  // refused.
  auto shorter = sc::from_json_text<BuildingUpgradeRules>(R"(["GAPOWR",2])");
  ASSERT_FALSE(shorter);
  EXPECT_NE(shorter.error().message().find("invalid length 2"), std::string::npos) << shorter.error().message();

  using rules::native_processing::onyx_rules_ext::OnyxGlobalControls;
  OnyxGlobalControls controls;
  // A value that differs from the default is set first. If the wrong field were taken out below,
  // this name would survive and the last checks would fail.
  controls.forest_fire.tree_fire = {"FIRE"};
  auto json = nlohmann::json::parse(sc::to_json_text(controls).value());
  // The writer may give an object or an array, so the field is taken out by its key or by its
  // place.
  if (json.is_object()) {
    ASSERT_EQ(json.erase("forest_fire"), 1u);
  } else {
    // In the array form this relies on the forest-fire rules being the last field; a field added
    // after them would be dropped in their place.
    json.erase(json.size() - 1);
  }
  auto without = sc::from_json_text<OnyxGlobalControls>(json.dump());
  ASSERT_TRUE(without) << without.error().message();
  EXPECT_EQ(without->forest_fire, rules::native_processing::onyx_rules_ext::ForestFireRules{});
  // The bit pattern of the double nearest to 0.1. Comparing bits makes the check exact.
  EXPECT_EQ(without->forest_fire.tree_flammability.bits(), 0x3FB999999999999Aull);
}

// Saves a valid value, spoils one byte or cuts off the end, and returns a function that reads the
// result. Starting from valid bytes means that the change is the only thing that can be refused.
template <class T>
std::function<std::string()> crafted(const T& value, std::size_t at, std::uint8_t byte, std::size_t cut = 0) {
  Bytes bytes = saved_test::bytes_of(value);
  // A position past the end leaves the bytes as they are; rows that only want a cut pass SIZE_MAX.
  if (at < bytes.size()) bytes[at] = byte;
  // The cut is subtracted without a check, so it must not be larger than the record.
  bytes.resize(bytes.size() - cut);
  // The bytes are copied into the closure, since the local vector is gone by the time the table is
  // run.
  return [bytes] {
    auto read = sc::deserialize<T>(bytes);
    return read ? std::string("read") : read.error().message();
  };
}

// Crafted bytes inside the rule records get the codec's clear errors.
TEST(RuleRecordLayouts, CraftedBytesAreRefused) {
  using namespace rules;
  struct Case {
    std::string_view what;
    std::function<std::string()> read;
    std::string_view message;
  };
  country_loading::OnyxCountryLoading loading;
  // One character, so that there is text to spoil: the length takes bytes 0 to 7 and the character
  // is byte 8.
  loading.file = "a";
  campaign_loading::CampaignScenarioNames names;
  terrain_rules::TerrainRules land;
  // The offsets come from the record tables and have to follow them when fields move. Byte 152 is
  // the first bool after two runs of 19 i32; byte 72 is the bool after nine doubles; byte 4 is the
  // tag after four bools. Byte 7 is the top byte of a u64 count, so 0x10 there claims 2^60
  // elements, far more than the input can hold.
  const Case cases[] = {
      {"over_water of the first powerup", crafted(powerups::PowerupTable{}, 152, 2), "invalid bool byte 2"},
      {"destroy_walls", crafted(ruleset::sections::DifficultyRules{}, 72, 255), "invalid bool byte 255"},
      {"a gate's tag", crafted(ruleset::sections::GeneralBuildingTypes{}, 0, 2), "invalid Option tag 2"},
      {"the thief switch's tag", crafted(object_type::InfantryInfiltration{}, 4, 3), "invalid Option tag 3"},
      {"a cost's tag", crafted(terrain_rules::SpeedCostProfile{}, 0, 2), "invalid Option tag 2"},
      {"the catalog's tag", crafted(std::optional<attach_effect::AttachEffectTypeCatalog>{}, 0, 2),
       "invalid Option tag 2"},
      {"a picture name that is not UTF-8", crafted(loading, 8, 0xFF), "invalid UTF-8 string"},
      {"a name longer than the input", crafted(names, 7, 0x10), "unexpected end of input"},
      {"terrain rules cut inside the last row", crafted(land, SIZE_MAX, 0, 1), "unexpected end of input"},
      {"a spawn record cut short", crafted(missile_spawn::MissileSpawnRules{}, SIZE_MAX, 0, 1),
       "unexpected end of input"},
  };
  // Only the start of the message is compared, so any detail after it may vary. The reader works
  // on its own copy of the bytes and can be called again for the failure text.
  for (const Case& c : cases) EXPECT_TRUE(c.read().starts_with(c.message)) << c.what << ": " << c.read();
}

// An enum variant added at the end of the list is unknown to an older layout, so its index has to
// be refused there although today's list has it.
TEST(RuleRecordLayouts, AnOlderLayoutWithoutTheAppendedProfileRefusesIt) {
  // Names the enum and the variant that the older layout does not have.
  static constexpr sc::AbsentVariant kAppended[] = {{"AiProfile", "Tilm"}};
  const sc::PreviousLayout older{.absent_variants = kAppended};
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  const Bytes original = {0, 0, 0, 0};
  // Index 0 was in both lists, so it reads as usual.
  auto read = sc::deserialize_previous_with_removals<rules::tilm_ai::AiProfile>(original, older, insertions, removals);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, rules::tilm_ai::AiProfile::Original);
  const Bytes tilm = {1, 0, 0, 0};
  auto refused = sc::deserialize_previous_with_removals<rules::tilm_ai::AiProfile>(tilm, older, insertions, removals);
  ASSERT_FALSE(refused);
  // The message names the saved layout, unlike the one for an index past today's list: 1 is a
  // valid index now, just not in the layout being read.
  EXPECT_EQ(refused.error().message(), "invalid AiProfile tag 1 for the saved layout");
}

// A session record from before the rule policy: the policy's own default,
// the campaign preset, not the empty policy of the zero block.
struct PolicyHolder {
  // Eight bytes at the front of the record, which puts the policy at offset 8.
  std::uint64_t seed = 0;
  rules::rule_policy::RulePolicy rule_policy;
  // Not the name of this struct: the field lists below refer to the record by this saved name.
  static constexpr std::string_view kSavedName = "ScenarioSession";
  template <class V>
  void fields(V& v) {
    v.field("seed", seed);
    v.field("rule_policy", rule_policy);
  }
};

TEST(RuleRecordLayouts, AnOlderLayoutWithoutTheRulePolicyReadsFlagsZero) {
  static constexpr std::string_view kPolicy[] = {"rule_policy"};
  static constexpr sc::FieldList kLacking[] = {{"ScenarioSession", kPolicy}};
  // The policy is given flags that are neither zero nor the default, so a zero after the read can
  // come only from the bytes filled in for the missing field.
  PolicyHolder holder{.seed = 5, .rule_policy = rules::rule_policy::RulePolicy::stock_multiplayer()};
  auto older = sc::serialize_older(holder, kLacking);
  ASSERT_TRUE(older);
  // Only the seed is left; the flags word would have taken the other eight bytes.
  EXPECT_EQ(older->size(), 8u);
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  auto read =
      sc::deserialize_previous_with_removals<PolicyHolder>(*older, {.lacking_fields = kLacking}, insertions, removals);
  ASSERT_TRUE(read) << read.error().message();
  // The field before the gap is read from the input as usual.
  EXPECT_EQ(read->value.seed, 5u);
  // Zero bytes, not the default policy.
  EXPECT_EQ(read->value.rule_policy.flags, 0u);
  // The input ends at 8, just where the missing word begins, so the gap is filled at the very end
  // of the input.
  ASSERT_EQ(insertions.size(), 1u);
  EXPECT_EQ(insertions[0].position, 8u);
  // The log holds the bytes that were put in, not just their number: eight zeros for the u64
  // flags.
  EXPECT_EQ(Bytes(insertions[0].bytes.begin(), insertions[0].bytes.end()), Bytes(8, 0));
}

// The condition newtypes of an attach-effect type keep any value (a house
// set keeps its four relation bits), and an older layout's lacking one takes
// the first registered byte.
TEST(RuleRecordLayouts, AttachEffectNewtypesKeepAnyValue) {
  using rules::attach_effect::AttachEffectType;
  AttachEffectType type;
  type.name = "Boost";
  // Binary 1001, the lowest and the highest of the four bits.
  type.tint_visible_to_houses.bits = 9;
  // All bits are set here and in the next line, so a reader that masks unknown bits would be
  // noticed.
  type.expire_weapon_trigger_on = std::uint8_t{255};
  type.discard_on = 0xFFFFFFFFu;
  // Set to true so that the false expected after the older read cannot be a value carried over.
  type.discard_owner_change_ignore_revert_on_exit = true;
  const Bytes written = saved_test::bytes_of(type);
  // Read with today's layout first, to show that the values survive when no field is missing.
  auto back = sc::deserialize<AttachEffectType>(written);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->value.tint_visible_to_houses.bits, 9);
  EXPECT_EQ(back->value.expire_weapon_trigger_on.bits, 255);
  EXPECT_EQ(back->value.discard_on.bits, 0xFFFFFFFFu);

  // One field from the middle of the record and its last one, so the read has to go on after the
  // first gap and also cope with a gap at the end.
  static constexpr std::string_view kLacking[] = {"expire_weapon_trigger_on",
                                                  "discard_owner_change_ignore_revert_on_exit"};
  static constexpr sc::FieldList kOlder[] = {{"AttachEffectType", kLacking}};
  auto older = sc::serialize_older(type, kOlder);
  ASSERT_TRUE(older);
  // Both fields take one byte, a u8 newtype and a bool, so the older form is two bytes shorter.
  EXPECT_EQ(older->size() + 2, written.size());
  // Two bytes are registered for a field of one byte: the first, 7, is taken and the 9 is left
  // unused.
  static constexpr std::uint8_t kGiven[] = {7, 9};
  // Bytes are registered for one of the two missing fields. The other has no entry and falls back
  // to zero, which reads as false.
  static constexpr sc::AbsentBytes kDefaults[] = {{"AttachEffectType", "expire_weapon_trigger_on", kGiven}};
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  auto read = sc::deserialize_previous_with_removals<AttachEffectType>(
      *older, {.lacking_fields = kOlder, .absent_bytes = kDefaults}, insertions, removals);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_TRUE(read->rest.empty());
  EXPECT_EQ(read->value.expire_weapon_trigger_on.bits, 7);
  EXPECT_FALSE(read->value.discard_owner_change_ignore_revert_on_exit);
  // This field and the name are in the older bytes; their values show that filling the gaps did
  // not shift the rest.
  EXPECT_EQ(read->value.discard_on.bits, 0xFFFFFFFFu);
  EXPECT_EQ(read->value.name, "Boost");
  ASSERT_EQ(insertions.size(), 2u);
  // The surplus registered byte does not count: the insertion is as long as the field.
  EXPECT_EQ(insertions[0].bytes.size(), 1u);
  EXPECT_EQ(insertions[1].bytes.size(), 1u);
}

// The attach-effect reals are plain doubles in the record table: the same
// eight bytes as their patterns, every pattern (NaN payloads included).
TEST(RuleRecordLayouts, AttachEffectRealsKeepTheirPatterns) {
  using rules::attach_effect::AttachEffectType;
  using rules::saved_real::PlainReal64;
  // In order: negative zero, the smallest subnormal, both infinities, 1.5 and a negative
  // signalling NaN with a payload. These are the patterns that a conversion or an operation on
  // reals could change.
  for (std::uint64_t bits : {0x8000000000000000ull, 0x0000000000000001ull, 0x7FF0000000000000ull, 0xFFF0000000000000ull,
                             0x3FF8000000000000ull, 0xFFF4000000000005ull}) {
    AttachEffectType type;
    type.name = "Boost";
    // Built from bits, so the pattern does not pass through an operation on reals, which could
    // turn a signalling NaN into a quiet one.
    type.firepower_multiplier = PlainReal64::from_bits(bits);
    // The same pattern goes into an optional field, to cover the path behind an option tag as
    // well.
    type.discard_range_override = PlainReal64::from_bits(bits);
    const Bytes written = saved_test::bytes_of(type);
    auto back = sc::deserialize<AttachEffectType>(written);
    ASSERT_TRUE(back) << back.error().message();
    // Compared as bits because a NaN is not equal to itself, and because negative and positive
    // zero compare equal as reals.
    EXPECT_EQ(back->value.firepower_multiplier.bits(), bits);
    // The next line looks inside the optional, so an empty one has to end the test first.
    ASSERT_TRUE(back->value.discard_range_override.has_value());
    EXPECT_EQ(back->value.discard_range_override->bits(), bits);
    // Saving what was read must give the same bytes again for the whole record, not only for the
    // two fields set above.
    EXPECT_EQ(saved_test::bytes_of(back->value), written);
  }
  AttachEffectType type;
  // A quiet NaN with payload 1, in a field that the loop does not touch.
  type.tint_intensity = PlainReal64::from_bits(0x7FF8000000000001ull);
  auto kept = sc::deserialize<AttachEffectType>(saved_test::bytes_of(type));
  ASSERT_TRUE(kept) << kept.error().message();
  EXPECT_EQ(kept->value.tint_intensity.bits(), 0x7FF8000000000001ull);
}

}  // namespace
