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

// Both lookup styles below go through this one text: has_line splits it into lines, and the
// fragment test searches it as a single string. When the layout cannot be described the text is
// empty, so no line and no fragment is found and each check on it fails as well. An empty result
// therefore cannot pass for a match.
std::string description() {
  // The lambda runs once, on the first call in the process, and its result is kept for later
  // calls, so the layout is worked out a single time however many lines are checked. The
  // expectation inside it runs only then too: a describe error is reported in whichever test asks
  // first, and later tests in the same process just see the empty text.
  static const std::string text = [] {
    // Only the root type is named, and no value of it is built. The expected lines for inner
    // records rely on the description following field types down from here: ProcessedRulesLayers
    // holds NativeTypeConstructionTrace, which holds NativeRulesRegistryState, then
    // OnyxGlobalControls, then VeterancyGlobalRules, whose line the first test looks for. A record
    // that can no longer be reached from this root has no reason to appear, even if its own
    // definition is unchanged.
    auto described = sc::layout::describe<rules::native_processing::processed_layers::ProcessedRulesLayers>();
    // This has to be an EXPECT: a failing ASSERT returns without a value, which does not compile
    // in a lambda that returns a string. Execution therefore goes on after a failure, and the next
    // line must cope with a missing result. The message is evaluated only on failure, so error()
    // is not called on a successful result.
    EXPECT_TRUE(described) << described.error().message();
    // The result is dereferenced only when it holds a text. The empty string in the other case
    // lets the static finish its initialisation, so the failed description is not tried again on
    // the next call.
    return described ? *described : std::string();
  }();
  // The return type is a plain string, so each caller gets its own copy and the kept text cannot
  // be altered by one test for the next. The price is one copy per call, which means one for each
  // line or fragment checked.
  return text;
}

// Compares whole lines, not substrings, so the record name must start the line and the closing
// bracket must end it. That matters for names that end alike: "AnimTypeReferences struct{" is also
// the tail of "VoxelAnimTypeReferences struct{", and a substring search could not tell which
// record it had landed in. A field added, dropped, renamed, moved or retyped makes the line
// unequal and the answer false.
bool has_line(std::string_view line) {
  // The stream is built afresh from the text on each call, so every search starts at the first
  // line. The order of the expected lines in the tests therefore need not follow the order in
  // which the description lists its records.
  std::istringstream lines(description());
  // getline strips the newline and still delivers a last line that has none, so the final record
  // needs no special handling. With an empty description the first read already fails and the body
  // never runs.
  for (std::string each; std::getline(lines, each);) {
    // The comparison covers length and every byte, with nothing trimmed or normalised. A doubled
    // space, a space after a comma or a different letter case in an expected line is enough to
    // miss.
    if (each == line) return true;
  }
  // Reached when no line was equal, and equally when there were no lines at all. The caller cannot
  // tell these apart from the result, but an empty description has already reported its own
  // failure when it was first built.
  return false;
}

// Some of these records, such as TargetMask, HouseMask, TargetRequirements,
// NativeTypeConstructionTrace and ProcessedRulesLayers, are also listed in
// ProcessedRulesRecordsWhole. A deliberate change to one of them has to be made in both lists, or
// one of the two tests keeps failing. Others, such as SavedSection, CrewTypeRules and
// UnitShpReadState, have their whole line only here.
TEST(SavedRulesLayout, WholeRecordLines) {
  // A record with named fields reads "struct{name:type,...}" and a wrapper round one value reads
  // "struct(type)", so TargetMask is a bare u8. The sign and width are part of the text: in
  // UnitShpReadState walk_frames is i8 while facings is i32, and turning either into its unsigned
  // twin breaks the match. Neighbouring literals are joined with nothing between them, and only
  // the comma outside the quotes ends an entry. Leaving one out would fuse two records into a line
  // that matches nothing. Field names are compared as written, including the trailing underscore
  // of move_.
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
    // A failed EXPECT does not end the loop, so one run names every expected line that is absent.
    // The message shows the expected text only, so the record's current layout has to be looked up
    // in the description itself.
    EXPECT_TRUE(has_line(line)) << line;
  }
}

// Each fragment pins part of a record, so fields outside it may change without failing this test.
// The commas and brackets at the ends are anchors that keep a match from starting or stopping
// inside a name: ",visibility:HouseMask," cannot be satisfied by timer_visibility, because an
// underscore stands before the word there. A closing brace, as in ",timer_visibility:HouseMask}",
// also requires the field to be the last of its record.
TEST(SavedRulesLayout, FieldsInsideLongerRecords) {
  // Fragments that begin with a record name, such as the OnyxSuperWeaponLaunch one, are tied to
  // that record and to its first fields. Those that begin with a comma name no record, so any line
  // holding the same run of fields satisfies them. An option keeps the type it wraps visible:
  // ai_target must be option<TargetMask>, and neither a plain TargetMask nor an option<u8> would
  // match. No fragment contains a newline, so a match cannot spread over two records.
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
    // A match at the very start of the text gives position 0, which would count as false if the
    // result were used as a condition, so it is compared with npos. The copy returned by
    // description() lives only for this expression, which is enough because find yields a number
    // and not a view into the text.
    EXPECT_NE(description().find(part), std::string::npos) << part;
  }
}

// Every record of the processed rules, whole: its label, its fields in saved
// order and each field's layout; and the enumerations and one-value wrappers
// they are made of.
TEST(SavedRulesLayout, ProcessedRulesRecordsWhole) {
  // Another record inside a field appears by name only, so a change within WeaponSlots alters the
  // WeaponSlots line and leaves the ProcessedType line as it is. Fixed-size groups are spelled out
  // element by element: base and elite in WeaponSlots have 18 entries each and warhead_verses has
  // 11, so resizing one changes the text, while a seq such as extra_base reads the same at any
  // length. NativeF64Bits is a wrapper round a u64 and differs from the plain f64 of
  // rules_missile_rot_var. The nested option<option<str>> separates three cases: not set, set to
  // nothing, and set to a string.
  for (std::string_view line : {
           "AnimTypeReferences "
           "struct{next:option<str>,spawns:option<str>,tiberium_spawn_type:option<str>,bounce_anim:option<str>,expire_"
           "anim:option<str>,trailer_anim:option<str>,warhead:option<str>,spawns_particle:option<str>,weapon:option<"
           "str>,start_sound:option<str>,stop_sound:option<str>,bounce_sound:option<str>,expire_sound:option<str>}",
           "ArmorId struct(u32)",
           "ChronoshiftRules struct{allow:bool,is_vehicle:bool,crushable:bool}",
           "CountryIdx struct(u16)",
           "CountryVeterancyState struct{infantry:seq<str>,units:seq<str>,aircraft:seq<str>,onyx:OnyxCountryState}",
           "DeliveryOwner enum{Invoker,Neutral,Special,Civilian}",
           "DropPodLocomotorRules "
           "struct{anims:seq<str>,weapon:option<str>,height:i32,speed:i32,angle:NativeF64Bits,puff:option<str>,"
           "atmosphere_entry:option<str>}",
           "GeneralTypeLists "
           "struct{metallic_debris:seq<str>,bridge_explosions:seq<str>,weather_con_clouds:seq<str>,weather_con_bolts:"
           "seq<str>,paradrop_infantry:(seq<str>,seq<str>,seq<str>,seq<str>),anim_to_infantry:seq<str>,default_mirage_"
           "disguises:seq<str>,infantry_disguises:(option<str>,option<str>,option<str>),secret_lab_choices:(seq<str>,"
           "seq<str>,seq<str>)}",
           "HouseMask struct(u8)",
           "NativeF64Bits struct(u64)",
           "NativeRulesRegistryState "
           "struct{rules_threat_coefficient_defaults:ThreatCoefficients,compatibility:RulesCompatibility,reads_onyx_"
           "way:bool,npatch_side_extensions:bool,onyx_prerequisites:option<GenericPrerequisites>,onyx_armors:option<"
           "ArmorCatalog>,helios_radiation_types:option<RadiationTypeCatalog>,helios_shield_types:option<"
           "ShieldTypeCatalog>,helios_insignia_types:option<InsigniaTypeCatalog>,helios_digital_display_types:option<"
           "DigitalDisplayTypeCatalog>,helios_attach_effect_types:option<AttachEffectTypeCatalog>,onyx_global_controls:"
           "OnyxGlobalControls,model_plan:VoxelModelPlan,onyx_mouse_cursors:MouseCursors,families:map<RulesTypeFamily,"
           "seq<ProcessedType>>,techno_type_order:seq<(RulesTypeFamily,u64)>,tiberiums:seq<ProcessedType>,colors:seq<("
           "str,str)>,rules_color_add:ColorAddTable,rules_color_add_selectors:ColorAddSelectors,rules_detail:"
           "DetailRules,rules_ambient_change_rate:NativeF64Bits,rules_ambient_change_step:NativeF64Bits,rules_shroud_"
           "grow:bool,rules_shroud_rate:NativeF64Bits,rules_fog_rate:NativeF64Bits,rules_class_extra_lights:(i32,i32,"
           "i32),rules_global_sounds:GlobalSoundReferences,rules_difficulty_rows:(DifficultyRules,DifficultyRules,"
           "DifficultyRules),rules_land:TerrainRules,rules_gravity:i32,rules_tree_strength:i32,rules_wind_direction:"
           "i32,rules_missile_rot_var:f64,rules_safety_altitude:i32,rules_parachute_max_fall_rate:i32,rules_no_"
           "parachute_max_fall_rate:i32,rules_survivor_divisors:(i32,i32,i32),rules_infantry_repair_step:i32,rules_"
           "charge_to_drain_ratio:NativeF64Bits,rules_unit_repair_rate:NativeF64Bits,rules_infantry_repair_rate:"
           "NativeF64Bits,rules_maximum_cheer_rate:i32,rules_talk_bubble_time:i32,rules_attack_cursor_on_disguise:bool,"
           "rules_allow_shrouded_subterannean_moves:bool,rules_spotlight:SpotlightRules,rules_ammo_crate_damage:i32,"
           "rules_tiberium_explosion_damage:i32,rules_ion_cannon_damage:i32,rules_ion_blast_anim:str,rules_ion_beam_"
           "anim:str,rules_ion_cannon_warhead:str,rules_mind_control_attack_line_frames:i32,rules_drain_money_frame_"
           "delay:i32,rules_drain_money_amount:i32,rules_line_trail_override:(u8,u8,u8),rules_chrono_beam_color:(u8,u8,"
           "u8),rules_prism_support:PrismSupportRules,rules_patrol_scan_minutes:NativeF64Bits,rules_ai_hate_delays:seq<"
           "i32>,rules_comp_easy_bonus:bool,rules_prism_type:option<str>,rules_drop_zone_anim:option<str>,rules_drop_"
           "zone_radius:i32,rules_behind:option<str>,rules_prerequisite_proc_alternate:option<str>,rules_prerequisite_"
           "lists:(seq<Prerequisite>,seq<Prerequisite>,seq<Prerequisite>,seq<Prerequisite>,seq<Prerequisite>,seq<"
           "Prerequisite>),rules_building_types:GeneralBuildingTypes,select_anim:SelectAnimRulesState,rules_death_"
           "weapon:option<str>,rules_type_references:RulesTypeReferences,rules_crate:CrateRules,rules_powerups:"
           "PowerupTable,rules_missile_spawn:MissileSpawnRules,rules_general_type_lists:GeneralTypeLists}",
           "NativeTypeConstructionTrace "
           "struct{allocated_super_weapon_type_count:u64,registry_state:NativeRulesRegistryState}",
           "OnyxChronosphereRules "
           "struct{kill_organic:bool,kill_teleporters:bool,kill_cargo:bool,affect_undeployable:bool,affect_unwarpable:"
           "bool,affect_iron_curtain:bool,blow_unplaceable:bool,reconsider_buildings:bool,blast_src:option<option<str>>"
           ",blast_dest:option<option<str>>}",
           "OnyxCountryState "
           "struct{phase:i32,parent_initialized:bool,buildings:seq<str>,loading:OnyxCountryLoading,presentation:"
           "OnyxCountryPresentation,paradrop:OnyxCountryParadrop,power_plants:seq<str>,degrades:option<bool>,can_be_"
           "driven:option<bool>,gives_bounty:bool,start_in_multiplayer_with_const:bool,start_in_multiplayer_types:"
           "option<seq<TechnoTypeReference>>}",
           "OnyxDominatorRules "
           "struct{capture:bool,fire_at_percentage:option<i32>,first_anim_height:i32,second_anim_height:i32,first_anim:"
           "option<option<str>>,second_anim:option<option<str>>,control_anim:option<option<str>>,ripple:bool,capture_"
           "mind_controlled:bool,capture_perma_mind_controlled:bool,capture_immune_to_psionics:bool,permanent_capture:"
           "bool}",
           "OnyxDropPodGlobalRules "
           "struct{trailer:option<option<str>>,types:seq<TechnoTypeReference>,minimum:i32,maximum:i32,locomotor:"
           "DropPodLocomotorRules}",
           "OnyxDropPodRules "
           "struct{minimum:option<i32>,maximum:option<i32>,veterancy:NativeF64Bits,types:seq<TechnoTypeReference>}",
           "OnyxEMPulseRules "
           "struct{linked:bool,target_self:bool,pulse_delay:i32,pulse_ball:option<option<str>>,cannons:seq<str>,max_"
           "count:i32}",
           "OnyxExplicitFactory struct{phase:i32,explicit_only:bool}",
           "OnyxFactoryOwners "
           "struct{phase:i32,built_at:seq<i32>,allowed:seq<CountryIdx>,forbidden:seq<CountryIdx>,permanent:bool,has_"
           "all_plans:bool}",
           "OnyxGeneralRules "
           "struct{infantry_electrocuted:option<str>,can_make_stuff_up:bool,enemy_insignia:bool,enemy_wrench:bool,team_"
           "retaliate:bool,hunter_seeker:(i32,i32,i32,i32,i32),message_silos_needed:str,disk_laser_anim_enabled:bool,"
           "units_unsellable:bool,start_in_multiplayer_unit_cost:option<i32>,ai_friendly_distance:option<i32>}",
           "OnyxGlobalControls "
           "struct{phase:i32,hunter_seeker_buildings:seq<str>,allow_bypass_build_limit:(bool,bool,bool),emp_ai_recover_"
           "mission:option<MissionType>,type_select_use_deploy:bool,chrono_infantry_crush:bool,random_crate_money:i32,"
           "repair_stop_on_insufficient_funds:bool,bounty:BountyGlobalRules,cloak_power:CloakPowerGlobalRules,warhead:"
           "WarheadGlobalRules,veterancy:VeterancyGlobalRules,techno_combat:TechnoCombatGlobalRules,building:"
           "BuildingGlobalRules,tiberium:TiberiumGlobalRules,drop_pod:OnyxDropPodGlobalRules,firestorm:"
           "FirestormGlobalRules,general:OnyxGeneralRules,forest_fire:ForestFireRules}",
           "OnyxLightningRules "
           "struct{duration:option<i32>,hit_delay:option<i32>,scatter_delay:option<i32>,scatter_count:i32,separation:"
           "option<i32>,cloud_height:i32,radar_outage:option<i32>,debris_min:i32,debris_max:i32,print_text:option<bool>"
           ",ignore_lightning_rod:bool,bolt_explosion:option<option<str>>,clouds:option<seq<str>>,bolts:option<seq<str>"
           ">,debris:option<seq<str>>,sounds:option<seq<str>>,radar_outage_affects:HouseMask}",
           "OnyxMutateRules struct{explosion:option<bool>,ignore_cyborg:bool,ignore_not_human:bool,kill_natural:bool}",
           "OnyxNukeRules "
           "struct{payload:option<str>,psi_warning:option<str>,take_off:option<option<str>>,silo_launch:bool}",
           "OnyxParaDropOwner enum{Default,Side(i32),Country(str)}",
           "OnyxParaDropPlane struct{aircraft:option<str>,types:seq<TechnoTypeReference>,counts:seq<i32>}",
           "OnyxParaDropRules struct{lists:seq<(OnyxParaDropOwner,seq<OnyxParaDropPlane>)>}",
           "OnyxSideState struct{phase:i32,fields:OnyxSideExtension}",
           "OnyxSpyPlaneRules struct{plane:option<str>,count:i32,mission:MissionType}",
           "OnyxSuperWeaponAvailability "
           "struct{allow_player:bool,allow_ai:bool,required_houses:u32,forbidden_houses:u32,shots:i32,always_granted:"
           "bool}",
           "OnyxSuperWeaponCharge "
           "struct{initial_ready:bool,virtual_charge:bool,charge_to_drain_ratio:option<NativeF64Bits>,money_drain_"
           "amount:i32,money_drain_delay:i32,unstoppable:bool}",
           "OnyxSuperWeaponEva struct{ready:option<str>,activated:option<str>,detected:option<str>}",
           "OnyxSuperWeaponLaunch "
           "struct{radar_event:bool,group:i32,range:(u32,i32),protect_duration:option<i32>,protect_power_outage:option<"
           "i32>,protect_fade_sound_time:option<i32>,sonar_delay:i32,battery_power:i32,battery_keep_online:seq<str>,"
           "battery_overpower:seq<str>,post_dependent:str,chronosphere:OnyxChronosphereRules,warhead:option<option<str>"
           ">,damage:option<i32>,nuke:OnyxNukeRules,lighting:OnyxSuperWeaponLighting,mutate:OnyxMutateRules,deferment:"
           "option<i32>,dominator:OnyxDominatorRules,spy_plane:OnyxSpyPlaneRules,lightning:OnyxLightningRules,emp_"
           "pulse:OnyxEMPulseRules,drop_pod:OnyxDropPodRules,paradrop:OnyxParaDropRules}",
           "OnyxSuperWeaponLighting "
           "struct{enabled:bool,ambient:option<i32>,red:option<i32>,green:option<i32>,blue:option<i32>}",
           "OnyxSuperWeaponMessages "
           "struct{cannot_fire:str,insufficient_funds:str,firer_color:bool,color_scheme:i32,detected:str,ready:str,"
           "launch:str,activate:str,abort:str}",
           "OnyxSuperWeaponPresentation "
           "struct{animation:option<option<str>>,height:i32,visibility:HouseMask,sound:option<option<str>>,activation_"
           "sound:option<option<str>>,messages:OnyxSuperWeaponMessages,eva:OnyxSuperWeaponEva,texts:"
           "OnyxSuperWeaponTexts,timer_visibility:HouseMask}",
           "OnyxSuperWeaponTargetingState "
           "struct{initialized:bool,mode:u8,constraints:option<u16>,preference:option<u8>,use_ai_targeting:bool,auto_"
           "fire:bool,manual_fire:bool,fire_into_shroud:bool,affects_house:HouseMask,affects_target:TargetMask,manual:"
           "TargetRequirements,ai_target:option<TargetMask>,ai_house:option<HouseMask>,range_minimum:NativeF64Bits,"
           "range_maximum:NativeF64Bits,chrono_affect_buildings:bool}",
           "OnyxSuperWeaponTexts struct{preparing:str,hold:str,ready:str,charging:str,active:str}",
           "ProcessedRulesLayers "
           "struct{ini:SavedIni,content_hash:u64,native_type_construction_trace:NativeTypeConstructionTrace,onyx_"
           "inputs:OnyxInputs,zavido_inputs:ZavidoInputs,npatch_inputs:NPatchInputs,helios_inputs:HeliosInputs}",
           "ProcessedType "
           "struct{threat_coefficients:ThreatCoefficients,native_stored_id:str,body:SavedSection,object_image:"
           "ObjectImageState,object_crush_sound:option<str>,aircraft_trailer:AircraftTrailer,overlay_damage_levels:i32,"
           "overlay_explodes:bool,overlay_cell_anim:option<str>,voxel_shadow_index:i32,tech_level:i32,country_color_"
           "scheme:i32,tiberium_color_scheme:i32,tiberium_debris:seq<str>,tiberium_image:TiberiumImageState,tiberium_"
           "ext:TiberiumExtRules,country_side_index:i32,country_parent:str,country_veterancy:CountryVeterancyState,"
           "factory_owners:option<OnyxFactoryOwners>,explicit_factory:option<OnyxExplicitFactory>,side_country_members:"
           "seq<i32>,onyx_side:option<OnyxSideState>,anim_art_read:bool,projectile_art:ProjectileArtState,terrain_type_"
           "read_state:option<TerrainTypeReadState>,building_foundation:Foundation,building_target_coord_offset:(i32,"
           "i32,i32),building_half_damage_smoke_location1:(i32,i32,i32),building_half_damage_smoke_location2:(i32,i32,"
           "i32),building_has_spotlight:bool,building_extra_power:BuildingExtraPower,building_light:BuildingLightRules,"
           "building_upgrade:BuildingUpgradeRules,secret_lab:SecretLabRules,unit_shp:UnitShpReadState,unit_speed_type:"
           "SpeedType,gunner_turrets:GunnerTurrets,is_gattling:bool,gattling_stages:GattlingStages,infantry_pips:"
           "InfantryPips,infantry_civilian:bool,infantry_damage_sparks:bool,infantry_infiltration:InfantryInfiltration,"
           "infantry_art:InfantryArt,infantry_sequence_bank:option<InfantrySequenceBank>,recoil:RecoilConfig,airstrike:"
           "AirstrikeSettings,radial_fire_segments:i32,lepton_mind_control_offset:i32,prerequisite:seq<Prerequisite>,"
           "prerequisite_override:seq<Prerequisite>,weapon_slots:WeaponSlots,du2_base_defense:(i32,i32,i32),techno_"
           "references:TechnoTypeReferences,weapon:WeaponReadState,warhead_anim:WarheadAnimReadState,warhead_particle:"
           "option<str>,warhead_verses:(NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,"
           "NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits),onyx_verses:option<"
           "OnyxWarheadVerses>,onyx_warhead:option<OnyxWarheadRules>,emp_type:option<EmpTypeRules>,promotion_abilities:"
           "option<PromotionAbilities>,self_attach_effect:option<AttachEffectRules>,super_weapon_techno:"
           "TechnoSuperWeaponRules,cloak_allowed:bool,cloak_power:CloakPowerTypeRules,turret_rot_override:option<i32>,"
           "spotlight:SpotlightTypeRules,driver:DriverTypeRules,selection_group:str,bounty:BountyTypeRules,crew:"
           "CrewTypeRules,infiltration:InfiltrationTypeRules,building_type_ext:BuildingTypeExtRules,onyx_warhead_"
           "loaded:bool,veterancy:VeterancyTypeRules,academy:AcademyTypeRules,production:ProductionTypeRules,aircraft_"
           "crashable:option<bool>,techno_combat:OnyxTechnoTypeRules,onyx_cursors:TechnoCursors,onyx_super_weapon_"
           "cursors:SuperWeaponCursors,curtain_modifiers:(NativeF64Bits,NativeF64Bits),armor_id:ArmorId,holds_what:"
           "option<u64>,particle_read:ParticleReadState,particle_next:option<u64>,particle_system_behavior:"
           "ParticleSystemBehavesLike,super_weapon_weapon:option<str>,super_weapon_aux_building:option<str>,super_"
           "weapon_building_requirements:option<SuperWeaponBuildingRequirements>,super_weapon_availability:"
           "OnyxSuperWeaponAvailability,super_weapon_influence:SuperWeaponInfluence,super_weapon_presentation:"
           "OnyxSuperWeaponPresentation,super_weapon_targeting:OnyxSuperWeaponTargetingState,super_weapon_charge:"
           "OnyxSuperWeaponCharge,super_weapon_launch:OnyxSuperWeaponLaunch,additional_super_weapons:seq<str>,onyx_"
           "insignia:OnyxInsignia,generic_super_weapon_warhead:option<str>,unit_delivery:option<UnitDeliveryRules>,"
           "hunter_seeker:option<HunterSeekerSettings>,particle_warhead:option<str>,voxel_anim_references:"
           "VoxelAnimTypeReferences,voxel_anim_damage:i32,voxel_anim_angular_velocities:(NativeF64Bits,NativeF64Bits),"
           "voxel_anim_read:bool,voxel_anim_share_flags:(bool,bool,bool),anim_references:AnimTypeReferences,shrapnel_"
           "weapon:option<str>,airburst_weapon:option<str>}",
           "RulesTypeFamily "
           "enum{Country,Side,Overlay,SuperWeapon,Warhead,Smudge,Terrain,Building,Vehicle,Aircraft,Infantry,Animation,"
           "VoxelAnimation,Particle,ParticleSystem,Weapon,Projectile}",
           "SelectAnimRulesState "
           "struct{lightning_warhead:str,weather_con_bolt_explosion:str,weapon_nullify_anim:str,splash_list:seq<str>}",
           "SuperWeaponBuildingRequirements struct{auxiliary:seq<str>,negative:seq<str>}",
           "SuperWeaponInfluence "
           "struct{designators:seq<TechnoTypeReference>,any_designator:bool,inhibitors:seq<TechnoTypeReference>,any_"
           "inhibitor:bool}",
           "TargetMask struct(u8)",
           "TargetRequirements struct{target:TargetMask,house:HouseMask}",
           "TechnoSuperWeaponRules "
           "struct{hunter_seeker_ignore:bool,designator_range:option<i32>,inhibitor_range:option<i32>,chronoshift:"
           "ChronoshiftRules}",
           "TechnoTypeReference struct{category:ObjectCategory,id:str}",
           "TechnoTypeReferences "
           "struct{palette_binding:option<str>,death_weapon:option<str>,debris_types:seq<str>,debris_anims:seq<str>,"
           "dock:seq<str>,deploys_into:option<str>,undeploys_into:option<str>,powers_unit:option<str>,explosion:seq<"
           "str>,destroy_anim:seq<str>,natural_particle_system:option<str>,refinery_smoke_particle_system:option<str>,"
           "damage_particle_systems:seq<str>,destroy_particle_systems:seq<str>,unloading_class:option<str>,water_image:"
           "option<str>,deploying_anim:option<str>,enslaves:option<str>,spawns:option<str>,occupy_weapon:option<str>,"
           "elite_occupy_weapon:option<str>,dead_bodies:seq<str>,free_unit:option<str>,to_overlay:option<str>,convert_"
           "script:option<TechnoTypeReference>,convert_water:option<TechnoTypeReference>,convert_land:option<"
           "TechnoTypeReference>}",
           "ThreatCoefficients struct((NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits))",
           "UnitDeliveryRules "
           "struct{types:seq<TechnoTypeReference>,owner:DeliveryOwner,base_normal:bool,activation_sound:option<str>}",
           "VoxelAnimTypeReferences "
           "struct{spawns:option<str>,bounce_anim:option<str>,expire_anim:option<str>,trailer_anim:option<str>,warhead:"
           "option<str>,attached_system:option<str>}",
           "WarheadAnimReadState "
           "struct{conventional:bool,em_effect:bool,sparky:bool,anim_list:seq<str>,debris_types:seq<str>,web:option<"
           "WarheadWeb>}",
           "WeaponReadState "
           "struct{speed:i32,range_leptons:i32,projectile:option<u64>,damage:i32,warhead:option<u64>,anim:seq<str>,"
           "assault_anim:option<str>,occupant_anim:option<str>,open_topped_anim:option<str>,attached_particle_system:"
           "option<str>,onyx_bolt_particle_system:option<option<str>>,onyx_ivan_bomb_warhead:option<option<str>>,onyx_"
           "abductor_anim:option<str>,onyx_cursors:WeaponCursors}",
           "WeaponSlots "
           "struct{turret_count:i32,weapon_count:i32,clear_all_weapons:bool,base:(option<str>,option<str>,option<str>,"
           "option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,option<str>"
           ",option<str>,option<str>,option<str>,option<str>,option<str>,option<str>),elite:(option<str>,option<str>,"
           "option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,option<str>"
           ",option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,option<str>),extra_base:seq<"
           "option<str>>,extra_elite:seq<option<str>>,offsets:WeaponOffsets}",
       }) {
    // Renaming a type fails more than its own line, since the lines that mention it go stale too:
    // a new name for HouseMask would also break TargetRequirements, OnyxLightningRules and
    // OnyxSuperWeaponPresentation. Changing one field of a record fails just the line of that
    // record. The expected literals are cut in the middle of words, as in "expire_" followed by
    // "anim", so a text search for a full field name can miss the place to edit. The space between
    // the record name and "struct" or "enum" sits at the end of the first literal and must stay
    // there.
    EXPECT_TRUE(has_line(line)) << line;
  }
}

}  // namespace
