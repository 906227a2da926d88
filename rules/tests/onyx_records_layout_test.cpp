// The layout description lines of the processed-rules and Onyx extension
// records: each record's name, its fields in declaration order and each
// field's shape, as a saved game's layout id digests them.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "rules/native_processing/processed_layers.h"
#include "rules/native_processing/processed_layers_saved.h"
#include "util/save_codec/layout_id.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;

// Describes the whole layout starting from ProcessedRulesLayers and splits the text into one entry
// per record. Records are found by following field types from that root, so one that no field
// leads to would have no line. A set fits because the test asks only whether a line is present,
// not where it stands in the description.
std::set<std::string> description_lines() {
  auto described = sc::layout::describe<rules::native_processing::processed_layers::ProcessedRulesLayers>();
  // A failure is noted without stopping, because a function that returns a value cannot use the
  // fatal form of the check.
  EXPECT_TRUE(described) << described.error().message();
  std::set<std::string> lines;
  // If the description failed, an empty text takes its place, so the error result is never
  // dereferenced. The set then comes back empty and every expected line is reported missing
  // besides the error itself.
  std::istringstream text(described ? *described : std::string());
  // getline drops the line break, so entries compare equal to the literals below, which have none.
  // A last line without a break is still picked up.
  for (std::string line; std::getline(text, line);) lines.insert(line);
  return lines;
}

// Changing a record's name, or a field's name, order or shape, changes its line, and with it the
// digest that identifies the layout. A failure here therefore means that saves in the previous
// layout need tables like those the codec tests pass, naming the lacking fields, removed fields or
// added variants; updating the text alone does not make them readable. The names in those tables
// are the record, field and variant names spelt in these lines.
TEST(OnyxRecordsLayout, EveryRecordLine) {
  // Built once, before the loop, since describing the full rules tree for each expected line would
  // repeat the same work.
  const std::set<std::string> lines = description_lines();
  // A line is the record's name, then struct with name:shape pairs or enum with its variants in
  // index order, so OperatorRequirement has None at 0, Any at 1 and Types at 2. A nested record
  // appears by name only and has its own line, so a change inside Versus leaves ArmorDefinition's
  // line as it is. Adjacent literals join into one string and a comma ends an entry; a comma lost
  // between two records would merge them into one line that is never found.
  for (std::string_view line : {
           "AcademyTypeRules struct{academy:bool,types:seq<TechnoTypeReference>,ignore:seq<TechnoTypeReference>,"
           "bonus:(NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits)}",
           "AmmoTypeRules struct{reload_rate:option<NativeF64Bits>,reload_amount:i32,"
           "empty_reload_amount:option<i32>,no_ammo_amount:i32,no_ammo_weapon:i32}",
           "AnimTypeReferences struct{next:option<str>,spawns:option<str>,tiberium_spawn_type:option<str>,"
           "bounce_anim:option<str>,expire_anim:option<str>,trailer_anim:option<str>,warhead:option<str>,"
           "spawns_particle:option<str>,weapon:option<str>,start_sound:option<str>,stop_sound:option<str>,"
           "bounce_sound:option<str>,expire_sound:option<str>}",
           "ArmorCatalog struct{armors:seq<ArmorDefinition>}",
           "ArmorDefinition struct{name:str,default_index:option<ArmorId>,default_verses:Versus}",
           "AttachEffectRules struct{duration:i32,cumulative:bool,animation:option<str>,anim_reset_on_reapply:bool,"
           "temporal_hides_anim:bool,penetrates_iron_curtain:bool,force_decloak:bool,discard_on_entry:bool,"
           "firepower:NativeF64Bits,armor:NativeF64Bits,rof:NativeF64Bits,speed:NativeF64Bits,cloakable:bool,"
           "delay:i32,initial_delay:i32}",
           "BountyGlobalRules struct{enablers:seq<str>,display:bool,display_delay:NativeF64Bits}",
           "BountyTypeRules struct{values:(i32,i32,i32),enabled:bool,display:option<bool>}",
           "BuildingGlobalRules struct{engineer_damage:NativeF64Bits,engineer_always_capture_tech:bool,"
           "return_structures:bool,degrade_enabled:bool,degrade_percentage:option<NativeF64Bits>,"
           "degrade_amount_normal:i32,degrade_amount_consumer:i32,toggle_power_allowed:bool,toggle_power_delay:i32,"
           "toggle_power_iq:i32,allied_solid_transparency:bool,tunnel_types:seq<TunnelType>}",
           "BuildingTypeExtRules struct{rubble_destroyed:RubbleSwitch,rubble_intact:RubbleSwitch,"
           "engineer_repairable:option<bool>,mass_selectable:option<bool>,fake:bool,uc_pass_through:NativeF64Bits,"
           "uc_fatal_rate:NativeF64Bits,uc_damage_multiplier:NativeF64Bits,bunker_raidable:bool,"
           "allowed_occupiers:seq<str>,is_passable:bool,buildup_time:option<NativeF64Bits>,"
           "sell_time:option<NativeF64Bits>,returnable:option<bool>,ai_build_counts:seq<i32>,"
           "ai_extra_counts:seq<i32>,dock_unload_cell:(i32,i32),dock_unload_facing:i32,degrade_amount:option<i32>,"
           "degrade_percentage:option<NativeF64Bits>,message_capture:str,message_lost:str,"
           "ai_base_normal:option<bool>,prism_forwarding:PrismForwardingRules,solid_height:i32,solid_level:i32,"
           "lightning_rod:bool,lightning_rod_modifier:NativeF64Bits,firestorm_wall:bool,is_trench:option<str>,"
           "tunnel:option<u64>,sounds:(option<option<str>>,option<option<str>>,option<option<str>>),"
           "residual:ResidualBuildingTypeRules}",
           "ChronoshiftRules struct{allow:bool,is_vehicle:bool,crushable:bool}",
           "CloakPowerGlobalRules struct{cloak_height:option<i32>,deactivate_dim:(NativeF64Bits,NativeF64Bits,"
           "NativeF64Bits),speak_delay:(NativeF64Bits,NativeF64Bits)}",
           "CombatTypeRules struct{civilian_enemy:bool,berserk_rof_multiplier:option<NativeF64Bits>,"
           "immune_to_berserk:option<bool>,omni_crusher_aggressive:bool,crush_damage:(i32,i32,i32),"
           "crush_damage_warhead:option<option<str>>,can_passive_acquire_guard:bool,can_passive_acquire_cloak:bool}",
           "CountryVeterancyState struct{infantry:seq<str>,units:seq<str>,aircraft:seq<str>,onyx:OnyxCountryState}",
           "CustomMissileRules struct{custom:bool,block:MissileSpawnParams,takeoff_anim:option<str>,"
           "trailer_anim:option<str>,trailer_separation:i32,weapons:(option<str>,option<str>)}",
           "DamagePresentationRules struct{smoke_chance_red:option<i32>,smoke_chance_dead:option<i32>,"
           "smoke_anim:option<str>,damage_sparks:option<bool>}",
           "DeliveryOwner enum{Invoker,Neutral,Special,Civilian}",
           "DriverTypeRules struct{operator:OperatorRequirement,can_drive:bool,can_be_driven:bool,kill_pilots:i32,"
           "break_mind_control:bool,theft_allowed:bool,one_time:bool,protected:bool,"
           "protected_min_health:option<NativeF64Bits>}",
           "DropPodLocomotorRules struct{anims:seq<str>,weapon:option<str>,height:i32,speed:i32,angle:NativeF64Bits,"
           "puff:option<str>,atmosphere_entry:option<str>}",
           "EmpTypeRules struct{modifier:NativeF64Bits,threshold:i32,immune:option<bool>,"
           "sparkles:option<option<str>>,veteran_immune:bool,elite_immune:bool}",
           "FallRateTypeRules struct{steps:(i32,i32),caps:(option<i32>,option<i32>)}",
           "FirestormGlobalRules struct{active_anim:option<str>,idle_anim:option<str>,ground_anim:option<str>,"
           "air_anim:option<str>,warhead:option<option<str>>,damage_coefficient:NativeF64Bits}",
           "GeneralTypeLists struct{metallic_debris:seq<str>,bridge_explosions:seq<str>,weather_con_clouds:seq<str>,"
           "weather_con_bolts:seq<str>,paradrop_infantry:(seq<str>,seq<str>,seq<str>,seq<str>),"
           "anim_to_infantry:seq<str>,default_mirage_disguises:seq<str>,infantry_disguises:(option<str>,option<str>,"
           "option<str>),secret_lab_choices:(seq<str>,seq<str>,seq<str>)}",
           "GenericPrerequisite struct{name:str,members:seq<Prerequisite>,alternates:seq<PrerequisiteAlternate>}",
           "GenericPrerequisites struct{groups:seq<GenericPrerequisite>}",
           "HouseSelector enum{Default,Invoker,Killer,Victim,Civilian,Special,Neutral,Random}",
           "InfiltrationTypeRules struct{custom:bool,reveal_production:bool,reset_super_weapons:bool,"
           "reset_radar:bool,reveal_radar:bool,keep_radar:bool,unit_veterancy:bool,infantry_veterancy:bool,"
           "vehicle_veterancy:bool,naval_veterancy:bool,aircraft_veterancy:bool,building_veterancy:bool,"
           "undo_reverse_engineer:bool,super_weapon_permanent:bool,super_weapon:option<str>,stolen_tech:u32,"
           "stolen_money_amount:i32,stolen_money_percentage:NativeF32Bits,power_outage_duration:i32,"
           "sabotage_delay:i32,immune_to_saboteurs:option<bool>}",
           "IonCannonRules struct{enabled:bool,rock:bool,ripple_radius:option<i32>,blast:option<option<str>>,"
           "beam:option<option<str>>,warhead:option<option<str>>,damage:option<i32>}",
           "KillDriverRules struct{enabled:bool,kill_below_percent:NativeF64Bits,chance:NativeF64Bits,"
           "owner:HouseSelector,remove_veterancy:bool}",
           "NativeRulesRegistryState struct{rules_threat_coefficient_defaults:ThreatCoefficients,"
           "compatibility:RulesCompatibility,reads_onyx_way:bool,npatch_side_extensions:bool,"
           "onyx_prerequisites:option<GenericPrerequisites>,onyx_armors:option<ArmorCatalog>,"
           "helios_radiation_types:option<RadiationTypeCatalog>,helios_shield_types:option<ShieldTypeCatalog>,"
           "helios_insignia_types:option<InsigniaTypeCatalog>,"
           "helios_digital_display_types:option<DigitalDisplayTypeCatalog>,"
           "helios_attach_effect_types:option<AttachEffectTypeCatalog>,onyx_global_controls:OnyxGlobalControls,"
           "model_plan:VoxelModelPlan,onyx_mouse_cursors:MouseCursors,families:map<RulesTypeFamily,"
           "seq<ProcessedType>>,techno_type_order:seq<(RulesTypeFamily,u64)>,tiberiums:seq<ProcessedType>,"
           "colors:seq<(str,str)>,rules_color_add:ColorAddTable,rules_color_add_selectors:ColorAddSelectors,"
           "rules_detail:DetailRules,rules_ambient_change_rate:NativeF64Bits,"
           "rules_ambient_change_step:NativeF64Bits,rules_shroud_grow:bool,rules_shroud_rate:NativeF64Bits,"
           "rules_fog_rate:NativeF64Bits,rules_class_extra_lights:(i32,i32,i32),"
           "rules_global_sounds:GlobalSoundReferences,rules_difficulty_rows:(DifficultyRules,DifficultyRules,"
           "DifficultyRules),rules_land:TerrainRules,rules_gravity:i32,rules_tree_strength:i32,"
           "rules_wind_direction:i32,rules_missile_rot_var:f64,rules_safety_altitude:i32,"
           "rules_parachute_max_fall_rate:i32,rules_no_parachute_max_fall_rate:i32,rules_survivor_divisors:(i32,i32,"
           "i32),rules_infantry_repair_step:i32,rules_charge_to_drain_ratio:NativeF64Bits,"
           "rules_unit_repair_rate:NativeF64Bits,rules_infantry_repair_rate:NativeF64Bits,"
           "rules_maximum_cheer_rate:i32,rules_talk_bubble_time:i32,rules_attack_cursor_on_disguise:bool,"
           "rules_allow_shrouded_subterannean_moves:bool,rules_spotlight:SpotlightRules,rules_ammo_crate_damage:i32,"
           "rules_tiberium_explosion_damage:i32,rules_ion_cannon_damage:i32,rules_ion_blast_anim:str,"
           "rules_ion_beam_anim:str,rules_ion_cannon_warhead:str,rules_mind_control_attack_line_frames:i32,"
           "rules_drain_money_frame_delay:i32,rules_drain_money_amount:i32,rules_line_trail_override:(u8,u8,u8),"
           "rules_chrono_beam_color:(u8,u8,u8),rules_prism_support:PrismSupportRules,"
           "rules_patrol_scan_minutes:NativeF64Bits,rules_ai_hate_delays:seq<i32>,rules_comp_easy_bonus:bool,"
           "rules_prism_type:option<str>,rules_drop_zone_anim:option<str>,rules_drop_zone_radius:i32,"
           "rules_behind:option<str>,rules_prerequisite_proc_alternate:option<str>,"
           "rules_prerequisite_lists:(seq<Prerequisite>,seq<Prerequisite>,seq<Prerequisite>,seq<Prerequisite>,"
           "seq<Prerequisite>,seq<Prerequisite>),rules_building_types:GeneralBuildingTypes,"
           "select_anim:SelectAnimRulesState,rules_death_weapon:option<str>,"
           "rules_type_references:RulesTypeReferences,rules_crate:CrateRules,rules_powerups:PowerupTable,"
           "rules_missile_spawn:MissileSpawnRules,rules_general_type_lists:GeneralTypeLists}",
           "OnyxChronosphereRules struct{kill_organic:bool,kill_teleporters:bool,kill_cargo:bool,"
           "affect_undeployable:bool,affect_unwarpable:bool,affect_iron_curtain:bool,blow_unplaceable:bool,"
           "reconsider_buildings:bool,blast_src:option<option<str>>,blast_dest:option<option<str>>}",
           "OnyxCountryParadrop struct{parachute_anim:option<str>,aircraft:option<str>,types:seq<str>,"
           "counts:seq<i32>}",
           "OnyxCountryState struct{phase:i32,parent_initialized:bool,buildings:seq<str>,loading:OnyxCountryLoading,"
           "presentation:OnyxCountryPresentation,paradrop:OnyxCountryParadrop,power_plants:seq<str>,"
           "degrades:option<bool>,can_be_driven:option<bool>,gives_bounty:bool,start_in_multiplayer_with_const:bool,"
           "start_in_multiplayer_types:option<seq<TechnoTypeReference>>}",
           "OnyxDominatorRules struct{capture:bool,fire_at_percentage:option<i32>,first_anim_height:i32,"
           "second_anim_height:i32,first_anim:option<option<str>>,second_anim:option<option<str>>,"
           "control_anim:option<option<str>>,ripple:bool,capture_mind_controlled:bool,"
           "capture_perma_mind_controlled:bool,capture_immune_to_psionics:bool,permanent_capture:bool}",
           "OnyxDropPodGlobalRules struct{trailer:option<option<str>>,types:seq<TechnoTypeReference>,minimum:i32,"
           "maximum:i32,locomotor:DropPodLocomotorRules}",
           "OnyxDropPodRules struct{minimum:option<i32>,maximum:option<i32>,veterancy:NativeF64Bits,"
           "types:seq<TechnoTypeReference>}",
           "OnyxEMPulseRules struct{linked:bool,target_self:bool,pulse_delay:i32,pulse_ball:option<option<str>>,"
           "cannons:seq<str>,max_count:i32}",
           "OnyxExplicitFactory struct{phase:i32,explicit_only:bool}",
           "OnyxFactoryOwners struct{phase:i32,built_at:seq<i32>,allowed:seq<CountryIdx>,forbidden:seq<CountryIdx>,"
           "permanent:bool,has_all_plans:bool}",
           "OnyxGeneralRules struct{infantry_electrocuted:option<str>,can_make_stuff_up:bool,enemy_insignia:bool,"
           "enemy_wrench:bool,team_retaliate:bool,hunter_seeker:(i32,i32,i32,i32,i32),message_silos_needed:str,"
           "disk_laser_anim_enabled:bool,units_unsellable:bool,start_in_multiplayer_unit_cost:option<i32>,"
           "ai_friendly_distance:option<i32>}",
           "OnyxGlobalControls struct{phase:i32,hunter_seeker_buildings:seq<str>,allow_bypass_build_limit:(bool,"
           "bool,bool),emp_ai_recover_mission:option<MissionType>,type_select_use_deploy:bool,"
           "chrono_infantry_crush:bool,random_crate_money:i32,repair_stop_on_insufficient_funds:bool,"
           "bounty:BountyGlobalRules,cloak_power:CloakPowerGlobalRules,warhead:WarheadGlobalRules,"
           "veterancy:VeterancyGlobalRules,techno_combat:TechnoCombatGlobalRules,building:BuildingGlobalRules,"
           "tiberium:TiberiumGlobalRules,drop_pod:OnyxDropPodGlobalRules,firestorm:FirestormGlobalRules,"
           "general:OnyxGeneralRules,forest_fire:ForestFireRules}",
           "OnyxInputs struct{keys:seq<(str,str)>,ships_onyx:bool,keys_off:bool}",
           "OnyxLightningRules struct{duration:option<i32>,hit_delay:option<i32>,scatter_delay:option<i32>,"
           "scatter_count:i32,separation:option<i32>,cloud_height:i32,radar_outage:option<i32>,debris_min:i32,"
           "debris_max:i32,print_text:option<bool>,ignore_lightning_rod:bool,bolt_explosion:option<option<str>>,"
           "clouds:option<seq<str>>,bolts:option<seq<str>>,debris:option<seq<str>>,sounds:option<seq<str>>,"
           "radar_outage_affects:HouseMask}",
           "OnyxMutateRules struct{explosion:option<bool>,ignore_cyborg:bool,ignore_not_human:bool,"
           "kill_natural:bool}",
           "OnyxNukeRules struct{payload:option<str>,psi_warning:option<str>,take_off:option<option<str>>,"
           "silo_launch:bool}",
           "OnyxParaDropOwner enum{Default,Side(i32),Country(str)}",
           "OnyxParaDropPlane struct{aircraft:option<str>,types:seq<TechnoTypeReference>,counts:seq<i32>}",
           "OnyxParaDropRules struct{lists:seq<(OnyxParaDropOwner,seq<OnyxParaDropPlane>)>}",
           "OnyxPrerequisiteRules struct{extra_lists:seq<seq<Prerequisite>>,negatives:seq<Prerequisite>,"
           "theaters:u32,stolen_techs:u32}",
           "OnyxSideExtension struct{default_disguise:option<option<str>>,crew:option<option<str>>,"
           "engineer:option<option<str>>,technician:option<option<str>>,survivor_divisor:option<i32>,"
           "base_defenses:option<seq<str>>,base_defense_counts:option<seq<i32>>,paradrop_types:option<seq<str>>,"
           "paradrop_num:option<seq<i32>>,paradrop_aircraft:option<option<str>>,parachute_anim:option<option<str>>,"
           "tooltip_color:(u8,u8,u8),message_text_color_index:i32,sidebar_mix_file_index:i32,"
           "sidebar_zudo_file_names:bool,eva_voice_index:i32,hunter_seeker:option<option<str>>,"
           "campaign_score_background:option<str>,campaign_score_transition:option<str>,"
           "campaign_score_animation:option<str>,campaign_score_palette:option<str>,"
           "multiplayer_score_background:option<str>,multiplayer_score_bars:option<str>,"
           "multiplayer_score_palette:option<str>,campaign_score_under_par_theme:option<str>,"
           "campaign_score_over_par_theme:option<str>,multiplayer_score_win_theme:option<str>,"
           "multiplayer_score_lose_theme:option<str>,graphical_text_image:option<str>,"
           "graphical_text_palette:option<str>,dialog_background_image:option<str>,"
           "dialog_background_palette:option<str>}",
           "OnyxSideState struct{phase:i32,fields:OnyxSideExtension}",
           "OnyxSpyPlaneRules struct{plane:option<str>,count:i32,mission:MissionType}",
           "OnyxSuperWeaponAvailability struct{allow_player:bool,allow_ai:bool,required_houses:u32,"
           "forbidden_houses:u32,shots:i32,always_granted:bool}",
           "OnyxSuperWeaponCharge struct{initial_ready:bool,virtual_charge:bool,"
           "charge_to_drain_ratio:option<NativeF64Bits>,money_drain_amount:i32,money_drain_delay:i32,"
           "unstoppable:bool}",
           "OnyxSuperWeaponEva struct{ready:option<str>,activated:option<str>,detected:option<str>}",
           "OnyxSuperWeaponLaunch struct{radar_event:bool,group:i32,range:(u32,i32),protect_duration:option<i32>,"
           "protect_power_outage:option<i32>,protect_fade_sound_time:option<i32>,sonar_delay:i32,battery_power:i32,"
           "battery_keep_online:seq<str>,battery_overpower:seq<str>,post_dependent:str,"
           "chronosphere:OnyxChronosphereRules,warhead:option<option<str>>,damage:option<i32>,nuke:OnyxNukeRules,"
           "lighting:OnyxSuperWeaponLighting,mutate:OnyxMutateRules,deferment:option<i32>,"
           "dominator:OnyxDominatorRules,spy_plane:OnyxSpyPlaneRules,lightning:OnyxLightningRules,"
           "emp_pulse:OnyxEMPulseRules,drop_pod:OnyxDropPodRules,paradrop:OnyxParaDropRules}",
           "OnyxSuperWeaponLighting struct{enabled:bool,ambient:option<i32>,red:option<i32>,green:option<i32>,"
           "blue:option<i32>}",
           "OnyxSuperWeaponMessages struct{cannot_fire:str,insufficient_funds:str,firer_color:bool,color_scheme:i32,"
           "detected:str,ready:str,launch:str,activate:str,abort:str}",
           "OnyxSuperWeaponPresentation struct{animation:option<option<str>>,height:i32,visibility:HouseMask,"
           "sound:option<option<str>>,activation_sound:option<option<str>>,messages:OnyxSuperWeaponMessages,"
           "eva:OnyxSuperWeaponEva,texts:OnyxSuperWeaponTexts,timer_visibility:HouseMask}",
           "OnyxSuperWeaponTargetingState struct{initialized:bool,mode:u8,constraints:option<u16>,"
           "preference:option<u8>,use_ai_targeting:bool,auto_fire:bool,manual_fire:bool,fire_into_shroud:bool,"
           "affects_house:HouseMask,affects_target:TargetMask,manual:TargetRequirements,"
           "ai_target:option<TargetMask>,ai_house:option<HouseMask>,range_minimum:NativeF64Bits,"
           "range_maximum:NativeF64Bits,chrono_affect_buildings:bool}",
           "OnyxSuperWeaponTexts struct{preparing:str,hold:str,ready:str,charging:str,active:str}",
           "OnyxTechnoTypeRules struct{initialized:bool,gattling_cyclic:bool,missile:option<CustomMissileRules>,"
           "ammo:AmmoTypeRules,combat:CombatTypeRules,damage:DamagePresentationRules,movement:MovementTypeRules,"
           "self_healing:SelfHealingTypeRules,fall_rate:FallRateTypeRules,roles:TypeRoleRules,"
           "tiberium:TiberiumTechnoRules,presentation:PresentationTypeRules,residual:ResidualTypeRules,"
           "secret_lab_houses:SecretLabHouseRules,prerequisites:OnyxPrerequisiteRules}",
           "OnyxWarheadRules struct{duration:i32,cap:i32,sparkles:option<str>,affects_enemies:bool,"
           "affects_owner:option<bool>,attach_effect:AttachEffectRules,kill_driver:KillDriverRules,"
           "effects_require_damage:bool,effects_require_verses:bool,combat:WarheadCombatRules}",
           "OnyxWarheadVerses struct{entries:seq<Versus>}",
           "OperatorRequirement enum{None,Any,Types(seq<TechnoTypeReference>)}",
           "PrerequisiteAlternate struct{category:ObjectCategory,id:str}",
           "PresentationTypeRules struct{parachute_anim:option<str>,airstrike_voices:(option<option<str>>,"
           "option<option<str>>),enemy_ui_name:option<str>,radial_indicator_radius:option<i32>}",
           "PrismForwardingMode enum{No,Yes,Forward,Attack}",
           "PrismForwardingRules struct{initialized:bool,mode:PrismForwardingMode,targets:seq<str>,"
           "max_feeds:option<i32>,max_chain_length:i32,max_network_size:option<i32>,support_modifier:option<i32>,"
           "damage_add:i32,intensity:i32,charge_delay:i32,to_allies:bool,break_support:bool,"
           "support_weapon_index:i32,elite_support_weapon_index:i32}",
           "ProcessedType struct{threat_coefficients:ThreatCoefficients,native_stored_id:str,body:SavedSection,"
           "object_image:ObjectImageState,object_crush_sound:option<str>,aircraft_trailer:AircraftTrailer,"
           "overlay_damage_levels:i32,overlay_explodes:bool,overlay_cell_anim:option<str>,voxel_shadow_index:i32,"
           "tech_level:i32,country_color_scheme:i32,tiberium_color_scheme:i32,tiberium_debris:seq<str>,"
           "tiberium_image:TiberiumImageState,tiberium_ext:TiberiumExtRules,country_side_index:i32,"
           "country_parent:str,country_veterancy:CountryVeterancyState,factory_owners:option<OnyxFactoryOwners>,"
           "explicit_factory:option<OnyxExplicitFactory>,side_country_members:seq<i32>,"
           "onyx_side:option<OnyxSideState>,anim_art_read:bool,projectile_art:ProjectileArtState,"
           "terrain_type_read_state:option<TerrainTypeReadState>,building_foundation:Foundation,"
           "building_target_coord_offset:(i32,i32,i32),building_half_damage_smoke_location1:(i32,i32,i32),"
           "building_half_damage_smoke_location2:(i32,i32,i32),building_has_spotlight:bool,"
           "building_extra_power:BuildingExtraPower,building_light:BuildingLightRules,"
           "building_upgrade:BuildingUpgradeRules,secret_lab:SecretLabRules,unit_shp:UnitShpReadState,"
           "unit_speed_type:SpeedType,gunner_turrets:GunnerTurrets,is_gattling:bool,gattling_stages:GattlingStages,"
           "infantry_pips:InfantryPips,infantry_civilian:bool,infantry_damage_sparks:bool,"
           "infantry_infiltration:InfantryInfiltration,infantry_art:InfantryArt,"
           "infantry_sequence_bank:option<InfantrySequenceBank>,recoil:RecoilConfig,airstrike:AirstrikeSettings,"
           "radial_fire_segments:i32,lepton_mind_control_offset:i32,prerequisite:seq<Prerequisite>,"
           "prerequisite_override:seq<Prerequisite>,weapon_slots:WeaponSlots,du2_base_defense:(i32,i32,i32),"
           "techno_references:TechnoTypeReferences,weapon:WeaponReadState,warhead_anim:WarheadAnimReadState,"
           "warhead_particle:option<str>,warhead_verses:(NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,"
           "NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits),"
           "onyx_verses:option<OnyxWarheadVerses>,onyx_warhead:option<OnyxWarheadRules>,"
           "emp_type:option<EmpTypeRules>,promotion_abilities:option<PromotionAbilities>,"
           "self_attach_effect:option<AttachEffectRules>,super_weapon_techno:TechnoSuperWeaponRules,"
           "cloak_allowed:bool,cloak_power:CloakPowerTypeRules,turret_rot_override:option<i32>,"
           "spotlight:SpotlightTypeRules,driver:DriverTypeRules,selection_group:str,bounty:BountyTypeRules,"
           "crew:CrewTypeRules,infiltration:InfiltrationTypeRules,building_type_ext:BuildingTypeExtRules,"
           "onyx_warhead_loaded:bool,veterancy:VeterancyTypeRules,academy:AcademyTypeRules,"
           "production:ProductionTypeRules,aircraft_crashable:option<bool>,techno_combat:OnyxTechnoTypeRules,"
           "onyx_cursors:TechnoCursors,onyx_super_weapon_cursors:SuperWeaponCursors,"
           "curtain_modifiers:(NativeF64Bits,NativeF64Bits),armor_id:ArmorId,holds_what:option<u64>,"
           "particle_read:ParticleReadState,particle_next:option<u64>,"
           "particle_system_behavior:ParticleSystemBehavesLike,super_weapon_weapon:option<str>,"
           "super_weapon_aux_building:option<str>,"
           "super_weapon_building_requirements:option<SuperWeaponBuildingRequirements>,"
           "super_weapon_availability:OnyxSuperWeaponAvailability,super_weapon_influence:SuperWeaponInfluence,"
           "super_weapon_presentation:OnyxSuperWeaponPresentation,"
           "super_weapon_targeting:OnyxSuperWeaponTargetingState,super_weapon_charge:OnyxSuperWeaponCharge,"
           "super_weapon_launch:OnyxSuperWeaponLaunch,additional_super_weapons:seq<str>,onyx_insignia:OnyxInsignia,"
           "generic_super_weapon_warhead:option<str>,unit_delivery:option<UnitDeliveryRules>,"
           "hunter_seeker:option<HunterSeekerSettings>,particle_warhead:option<str>,"
           "voxel_anim_references:VoxelAnimTypeReferences,voxel_anim_damage:i32,"
           "voxel_anim_angular_velocities:(NativeF64Bits,NativeF64Bits),voxel_anim_read:bool,"
           "voxel_anim_share_flags:(bool,bool,bool),anim_references:AnimTypeReferences,shrapnel_weapon:option<str>,"
           "airburst_weapon:option<str>}",
           "ProductionTypeRules struct{cloneable:bool,cloned_at:seq<str>,cloned_as:option<TechnoTypeReference>,"
           "factory_plant_multiplier:NativeF64Bits,build_time_speed:option<NativeF64Bits>,"
           "build_time_cost:option<i32>,build_time_low_power_penalty:option<NativeF64Bits>,"
           "build_time_min_low_power:option<NativeF64Bits>,build_time_max_low_power:option<NativeF64Bits>,"
           "build_time_multiple_factory:option<NativeF64Bits>,cloning_facility:bool}",
           "PromotionAbilities struct{veteran:(bool,bool,bool,bool,bool,bool,bool),elite:(bool,bool,bool,bool,bool,"
           "bool,bool)}",
           "ResidualBuildingTypeRules struct{secret_lab_possible_boons:option<seq<TechnoTypeReference>>,"
           "secret_lab_generate_on_capture:bool,reverse_engineers_victims:bool,produce_cash_display:bool,"
           "unit_sell:option<bool>,ai_inner_base:option<bool>}",
           "ResidualTypeRules struct{initial_payload_types:seq<TechnoTypeReference>,initial_payload_nums:seq<i32>,"
           "can_be_reversed:bool,reversed_as:option<TechnoTypeReference>,unsellable:option<bool>,"
           "carryall_allowed:option<bool>,carryall_size_limit:option<i32>,unit_lost_eva:option<str>,"
           "unit_lost_eva_bound:bool,hunter_seeker:(option<i32>,option<i32>,option<i32>,option<i32>,option<i32>),"
           "assaulter_level:i32,no_self_guard_area:bool,dig_sounds:(option<option<str>>,option<option<str>>),"
           "dig_anims:(option<option<str>>,option<option<str>>),fake_of:option<TechnoTypeReference>,"
           "convert_deploy:option<TechnoTypeReference>}",
           "RubbleSwitch struct{building_type:option<str>,anim:option<str>,owner:HouseSelector,strength:i32,"
           "remove:bool}",
           "SecretLabHouseRules struct{required:option<seq<str>>,forbidden:option<seq<str>>}",
           "SelectAnimRulesState struct{lightning_warhead:str,weather_con_bolt_explosion:str,"
           "weapon_nullify_anim:str,splash_list:seq<str>}",
           "SelfHealingTypeRules struct{rate:option<NativeF64Bits>,amount:(i32,i32,i32),max:(NativeF64Bits,"
           "NativeF64Bits,NativeF64Bits),combat_delay:i32}",
           "SuperWeaponBuildingRequirements struct{auxiliary:seq<str>,negative:seq<str>}",
           "SuperWeaponInfluence struct{designators:seq<TechnoTypeReference>,any_designator:bool,"
           "inhibitors:seq<TechnoTypeReference>,any_inhibitor:bool}",
           "TechnoCombatGlobalRules struct{berserk_rof_multiplier:NativeF64Bits,auto_repel_ai:bool,"
           "auto_repel_player:bool}",
           "TechnoSuperWeaponRules struct{hunter_seeker_ignore:bool,designator_range:option<i32>,"
           "inhibitor_range:option<i32>,chronoshift:ChronoshiftRules}",
           "TechnoTypeReference struct{category:ObjectCategory,id:str}",
           "TechnoTypeReferences struct{palette_binding:option<str>,death_weapon:option<str>,debris_types:seq<str>,"
           "debris_anims:seq<str>,dock:seq<str>,deploys_into:option<str>,undeploys_into:option<str>,"
           "powers_unit:option<str>,explosion:seq<str>,destroy_anim:seq<str>,natural_particle_system:option<str>,"
           "refinery_smoke_particle_system:option<str>,damage_particle_systems:seq<str>,"
           "destroy_particle_systems:seq<str>,unloading_class:option<str>,water_image:option<str>,"
           "deploying_anim:option<str>,enslaves:option<str>,spawns:option<str>,occupy_weapon:option<str>,"
           "elite_occupy_weapon:option<str>,dead_bodies:seq<str>,free_unit:option<str>,to_overlay:option<str>,"
           "convert_script:option<TechnoTypeReference>,convert_water:option<TechnoTypeReference>,"
           "convert_land:option<TechnoTypeReference>}",
           "TiberiumExtRules struct{damage:option<i32>,warhead:option<option<str>>,heal_step:option<i32>,"
           "heal_istep:option<i32>,heal_ustep:option<i32>,heal_delay:option<NativeF64Bits>,"
           "explosion_warhead:option<option<str>>,explosion_damage:option<i32>,debris_chance:i32}",
           "TiberiumGlobalRules struct{damage_enabled:bool,heal_enabled:bool,explosive_warhead:option<str>,"
           "explosive_anim:option<str>,overlay_explode_threshold:i32}",
           "TiberiumTechnoRules struct{tiberium_proof:option<bool>,tiberium_remains:option<bool>,"
           "tiberium_spill:bool,tiberium_transmogrify:option<i32>,refinery_use_storage:bool,"
           "harvester_long_scan:option<i32>,harvester_short_scan:option<i32>,harvester_scan_correction:option<i32>,"
           "harvester_too_far_distance:option<i32>,harvester_kick_delay:option<i32>}",
           "TunnelType struct{name:str,passengers:i32,max_size:NativeF64Bits}",
           "TypeRoleRules struct{is_desolator:bool,is_desolator_rad_dependant:bool,is_cow:bool,is_bomb:bool,"
           "drain_local:bool,drain_amount:i32}",
           "UnitDeliveryRules struct{types:seq<TechnoTypeReference>,owner:DeliveryOwner,base_normal:bool,"
           "activation_sound:option<str>}",
           "Versus struct{multiplier:NativeF64Bits,force_fire:bool,retaliate:bool,passive_acquire:bool}",
           "VeterancyTypeRules struct{passengers_gain_experience:bool,experience_from_passengers:bool,"
           "passenger_modifier:NativeF64Bits,mind_control_self_modifier:NativeF64Bits,"
           "mind_control_victim_modifier:NativeF64Bits,spawn_owner_modifier:NativeF64Bits,"
           "spawn_modifier:NativeF64Bits,experience_from_airstrike:bool,airstrike_modifier:NativeF64Bits,"
           "include_passengers:bool,flash:(option<i32>,option<i32>),promote_types:(option<TechnoTypeReference>,"
           "option<TechnoTypeReference>),promote_experience:(NativeF64Bits,NativeF64Bits)}",
           "VoxelAnimTypeReferences struct{spawns:option<str>,bounce_anim:option<str>,expire_anim:option<str>,"
           "trailer_anim:option<str>,warhead:option<str>,attached_system:option<str>}",
           "WarheadAnimReadState struct{conventional:bool,em_effect:bool,sparky:bool,anim_list:seq<str>,"
           "debris_types:seq<str>,web:option<WarheadWeb>}",
           "WarheadCombatRules struct{mind_control_permanent:bool,iron_curtain_duration:i32,iron_curtain_cap:i32,"
           "inf_death_anim:option<str>,sonar_duration:i32,disable_weapons_duration:i32,ion_cannon:IonCannonRules,"
           "iron_curtain_flash:option<bool>,temporal_health_factor:NativeF64Bits,"
           "temporal_warp_away:option<option<str>>,deployed_damage:NativeF64Bits,malicious:bool,"
           "prevent_scatter:bool,bridge_absolute_destroyer:option<bool>,cell_spread_max_affect:i32,"
           "damage_air_threshold:i32,unit_lost_suppress:bool,death_weapon_suppress_vehicles:bool,"
           "death_weapon_suppress_infantry:bool,death_weapon_suppress:seq<TechnoTypeReference>,relative_damage:bool,"
           "relative_damage_by_kind:(i32,i32,i32,i32,i32),flash_duration:i32,allow_zero_damage:bool,"
           "die_sound_override:option<option<str>>,voice_die_override:option<option<str>>,culling_below_health:(i32,"
           "i32,i32),culling_chance:(i32,i32,i32),nuke_flash_duration:option<i32>,pre_impact_anim:option<str>,"
           "pre_impact_anim_moves:bool}",
           "WarheadGlobalRules struct{damage_air_consider_bridges:bool,iron_curtain_flash:bool}",
           "WeaponReadState struct{speed:i32,range_leptons:i32,projectile:option<u64>,damage:i32,"
           "warhead:option<u64>,anim:seq<str>,assault_anim:option<str>,occupant_anim:option<str>,"
           "open_topped_anim:option<str>,attached_particle_system:option<str>,"
           "onyx_bolt_particle_system:option<option<str>>,onyx_ivan_bomb_warhead:option<option<str>>,"
           "onyx_abductor_anim:option<str>,onyx_cursors:WeaponCursors}",
           "WeaponSlots struct{turret_count:i32,weapon_count:i32,clear_all_weapons:bool,base:(option<str>,"
           "option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,"
           "option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,"
           "option<str>),elite:(option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,"
           "option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,option<str>,"
           "option<str>,option<str>,option<str>),extra_base:seq<option<str>>,extra_elite:seq<option<str>>,"
           "offsets:WeaponOffsets}",
       }) {
    // The whole line has to match, so a field added at the end of a record fails just as a renamed
    // one does. The reverse is not checked: a described record without an entry in the list passes
    // silently, and a new record needs its line added by hand. The conversion to std::string is
    // needed because this set's default ordering cannot look up a string_view. The check is
    // non-fatal and prints the expected line, so one run shows every record that changed.
    EXPECT_TRUE(lines.contains(std::string(line))) << line;
  }
}

// The rules records nest deeply; traced on the layout thread they give the
// digest of the same description.
TEST(OnyxRecordsLayout, TracedLayoutIdOfTheRulesRecords) {
  using rules::native_processing::processed_layers::ProcessedRulesLayers;
  // The description is made again here because the digest needs the original text; the set from
  // description_lines has lost the order of the lines and their breaks.
  auto described = sc::layout::describe<ProcessedRulesLayers>();
  // Fatal, unlike the check in description_lines, because the next line dereferences the result.
  ASSERT_TRUE(described) << described.error().message();
  // The two sides arrive at the id separately: kept_layout_id works from the type alone, while
  // layout_id digests the text just described. Comparing them, instead of storing a fixed number,
  // lets this test survive an intended change to a record; the expected lines above are what catch
  // the change itself.
  EXPECT_EQ(sc::layout::kept_layout_id<ProcessedRulesLayers>(), sc::layout::layout_id(*described));
}

}  // namespace
