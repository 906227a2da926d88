#pragma once

// The general rules record: the global rule values of a match, read from
// [General], [AI], [IQ], [AudioVisual], [CombatDamage], [JumpjetControls],
// [MultiplayerDialogSettings] and [Animations] by GeneralRules::from_ini, and
// completed by later steps of building the rule set. Each field read from a
// key is named after the key. Reals are held as their 64-bit patterns and
// singles as their 32-bit patterns; 16.16 fixed-point values, ranges (in
// leptons) and frame counts are integers.

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ice_rules.h"
#include "rules/ini_parser/file.h"
#include "rules/ini_parser/section.h"
#include "rules/ini_value.h"
#include "rules/ruleset.h"
#include "rules/ruleset/sections.h"
#include "rules/threat_coefficients.h"
#include "util/native_x87.h"

namespace rules::ruleset::general {

using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

// The pattern of a real written in the source.
constexpr NativeF64Bits real(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }
// The pattern of a single written in the source.
constexpr NativeF32Bits single(float value) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(value)); }

// 4.0 and 0.05 (the nearest doubles): the shroud and fog rates in minutes
// that a saved registry lacking them takes.
constexpr NativeF64Bits default_shroud_rate() { return NativeF64Bits::from_bits(0x4010000000000000ull); }
constexpr NativeF64Bits default_fog_rate() { return NativeF64Bits::from_bits(0x3FA999999999999Aull); }

// The types dropped by a paradrop (filled by a later step) and their counts.
struct ParadropList {
  std::vector<std::string> types;
  std::vector<std::int32_t> counts;

  // The counts of the key: the Onyx list syntax when the thread reads the
  // Onyx way, else a name of 512 split at commas into atoi values. The type
  // list stays empty; a missing key gives no counts.
  static ParadropList read_counts(const ini_parser::IniSection& section, std::string_view key);
  friend bool operator==(const ParadropList&, const ParadropList&) = default;
};

// The ion cannon target values of [General], each an integer list.
struct AiIonCannonValues {
  std::vector<std::int32_t> con_yard;      // "AIIonCannonConYardValue"
  std::vector<std::int32_t> war_factory;   // "AIIonCannonWarFactoryValue"
  std::vector<std::int32_t> power;         // "AIIonCannonPowerValue"
  std::vector<std::int32_t> tech_center;   // "AIIonCannonTechCenterValue"
  std::vector<std::int32_t> engineer;      // "AIIonCannonEngineerValue"
  std::vector<std::int32_t> thief;         // "AIIonCannonThiefValue"
  std::vector<std::int32_t> harvester;     // "AIIonCannonHarvesterValue"
  std::vector<std::int32_t> mcv;           // "AIIonCannonMCVValue"
  std::vector<std::int32_t> apc;           // "AIIonCannonAPCValue"
  std::vector<std::int32_t> base_defense;  // "AIIonCannonBaseDefenseValue"
  std::vector<std::int32_t> plug;          // "AIIonCannonPlugValue"
  std::vector<std::int32_t> helipad;       // "AIIonCannonHelipadValue"
  std::vector<std::int32_t> temple;        // "AIIonCannonTempleValue"

  // Each key read as a name of 512 split at commas into atoi values; a
  // missing key gives an empty list.
  static AiIonCannonValues read(const ini_parser::IniSection& general);
  friend bool operator==(const AiIonCannonValues&, const AiIonCannonValues&) = default;
};

// The lighting change terms of a rate in minutes and a step.
struct AmbientChangeTerms {
  std::int32_t frames = 0;
  bool active = false;
  std::int32_t step_hundredths = 0;
  friend bool operator==(const AmbientChangeTerms&, const AmbientChangeTerms&) = default;
};

// In the x87 emulation: frames = rate x 900 truncated; active = the rate
// compares unequal to 0 (false for a NaN); the step x 100 truncated.
AmbientChangeTerms ambient_change_terms(NativeF64Bits rate, NativeF64Bits step);

// "CliffBackImpassability" of the section as an integer (default 0); 0
// without a section.
std::int32_t read_cliff_back_impassability(const ini_parser::IniSection* section);

// Minutes as logic frames: minutes x 900 in the x87 emulation, truncated to
// 32 bits.
std::int32_t minutes_to_frames(NativeF64Bits minutes);

// The switch values of the extension keys.
inline constexpr std::uint8_t kSwitchNo = 0;
inline constexpr std::uint8_t kSwitchYes = 1;
inline constexpr std::uint8_t kSwitchUnset = 2;

inline constexpr std::size_t kDeathKinds = 11;
inline constexpr std::size_t kElectrocutedDeathKind = 5;

struct GeneralRules {
  // --- Values that later steps of building the rule set put in -------------
  threat_coefficients::ThreatCoefficients threat_coefficients;
  bool shroud_grow = false;
  NativeF64Bits shroud_rate = default_shroud_rate();  // minutes
  NativeF64Bits fog_rate = default_fog_rate();        // minutes
  double missile_rot_var = 0.25;
  NativeF64Bits charge_to_drain_ratio = real(3.0);
  NativeF64Bits unit_repair_rate = real(0.016);
  NativeF64Bits infantry_repair_rate = real(0.016);
  NativeF64Bits patrol_scan_minutes = real(0.016);
  std::array<std::int32_t, 3> class_extra_lights{};
  std::int32_t gravity = 3;
  std::int32_t tree_strength = 25;
  std::int32_t wind_direction = -1;
  std::int32_t missile_safety_altitude = 500;
  std::int32_t parachute_max_fall_rate = -3;
  std::int32_t no_parachute_max_fall_rate = -100;
  std::int32_t infantry_repair_step = 1;
  std::int32_t talk_bubble_time = 300;
  std::int32_t drain_money_frame_delay = 100;
  std::int32_t drain_money_amount = 0;
  std::int32_t drop_zone_radius = 1024;
  std::int32_t ion_cannon_damage = 700;
  std::int32_t maximum_cheer_rate = 1;
  std::array<std::int32_t, 3> survivor_divisors = {200, 100, 300};
  sections::DetailRules detail{.min_frame_rate_normal = 15, .min_frame_rate_movie = 20, .buffer_zone_width = 5};
  bool attack_cursor_on_disguise = false;
  bool allow_shrouded_subterannean_moves = false;
  bool comp_easy_bonus = true;
  std::array<std::uint8_t, 3> line_trail_override{};
  std::array<std::uint8_t, 3> chrono_beam_color{};
  std::vector<std::int32_t> ai_hate_delays;
  std::vector<std::string> secret_lab_choices;
  SpotlightRules spotlight;
  std::array<sections::DifficultyRules, 3> difficulty_rows{};
  AmbientChangeTerms ambient_change_terms{.frames = 180, .active = true, .step_hundredths = 10};
  // By death kind; only kind 5 (electrocution) is set while reading.
  std::array<std::optional<std::string>, kDeathKinds> infantry_death_anims{};

  // --- [JumpjetControls] ------------------------------------------------------
  std::int32_t cruise_height = 400;
  bool smooth_facing = false;
  std::int32_t land_nearby = 0;  // 0..8

  // --- [General] switches -------------------------------------------------
  bool ai_nearest_enemy = false;
  bool ai_mass_team_phase = false;
  bool tilm_ai = true;
  std::uint8_t npatch = kSwitchUnset;
  std::uint8_t onyx = kSwitchUnset;
  std::uint8_t zavido = kSwitchUnset;
  std::uint8_t helios = kSwitchUnset;

  // --- [IQ] -------------------------------------------------------------------
  std::int32_t production = 5;
  std::int32_t harvester = 3;
  std::int32_t super_weapons = 4;
  std::int32_t scatter = 3;
  std::int32_t max_iq_levels = 5;
  std::int32_t guard_area = 4;
  std::int32_t repair_sell = 3;
  std::int32_t auto_crush = 2;
  std::int32_t sell_back = 2;

  // --- [AudioVisual] and [CombatDamage], before the [General] check --------
  NativeF64Bits message_delay = real(0.6);
  NativeF64Bits savour_delay = real(0.03);
  std::int32_t pose_dir = 0;
  std::int32_t deploy_dir = 0;  // the value read x 32
  NativeF64Bits condition_yellow = real(0.5);
  NativeF64Bits condition_red = real(0.0);
  bool ally_reveal = true;
  std::int32_t psychic_reveal_radius = 3;
  bool color_add_use_8bit_rgb = false;
  NativeF64Bits aircraft_level_light_multiplier = real(1.0);
  NativeF64Bits jumpjet_level_light_multiplier = real(0.0);
  ini_value::Rgb airstrike_line_color{255, 0, 0};
  std::int32_t airstrike_line_z_adjust = 0;
  ice_rules::IceRules ice;

  // --- [AI] and [MultiplayerDialogSettings], before the [General] check ----
  bool paranoid = true;
  bool allies_allowed = false;
  bool ally_change_allowed = true;
  NativeF64Bits attack_delay = real(5.0);
  NativeF64Bits path_delay = real(0.016);  // minutes
  std::int32_t blockage_path_delay = 60;
  std::int32_t power_surplus = 50;
  bool enable_power_surplus = false;
  std::int32_t power_surplus_scale_to_drain_amount = 0;

  // --- [General] ----------------------------------------------------------
  NativeF64Bits condition_red_sparking_probability = real(0.02);
  NativeF64Bits condition_yellow_sparking_probability = real(0.01);
  // The draw thresholds of the two probabilities.
  std::uint32_t condition_red_sparking_threshold = 42949673;
  std::uint32_t condition_yellow_sparking_threshold = 21474837;
  std::int32_t max_waypoint_path_length = 15;
  std::int32_t flash_frame_time = 7;
  std::int32_t weed_capacity = 0;
  std::int32_t radar_combat_flash_time = 21;
  std::int32_t crater_level = 4;
  std::int32_t normal_targeting_delay = 27;
  std::int32_t guard_area_targeting_delay = 36;
  NativeF64Bits veteran_sight = real(0.0);
  NativeF64Bits veteran_combat = real(1.0);
  NativeF64Bits veteran_speed = real(0.0);
  NativeF64Bits veteran_rof = real(1.0);
  NativeF64Bits game_speed_bias = real(0.0);
  NativeF64Bits veteran_armor = real(1.0);
  bool curley_shuffle = false;
  NativeF64Bits repair_rate = real(0.016);
  std::int32_t self_heal_infantry_frames = 1000;
  std::int32_t self_heal_infantry_amount = 1;
  std::int32_t self_heal_unit_frames = 1000;
  std::int32_t self_heal_unit_amount = 1;
  std::optional<std::int32_t> infantry_gain_self_heal_cap;
  std::optional<std::int32_t> units_gain_self_heal_cap;
  bool gain_self_heal_allow_multiplay_passive = true;
  bool gain_self_heal_from_player_control = false;
  bool gain_self_heal_from_allies = false;
  NativeF64Bits veteran_ratio = real(3.0);
  NativeF64Bits veteran_cap = real(2.0);
  std::int32_t leptons_per_sight_increase = 0;
  std::int32_t gap_radius = 10;
  bool reveal_by_height = true;
  std::int32_t tunnel_speed = 1 << 16;  // 16.16
  std::int32_t flight_level = 500;
  std::int32_t attacking_aircraft_sight_range = 5;
  std::int32_t hover_height = 120;
  NativeF64Bits hover_bob = real(30.0);
  NativeF64Bits hover_boost = real(1.3);
  NativeF64Bits hover_acceleration = real(0.03);
  NativeF64Bits hover_brake = real(0.03);
  NativeF64Bits hover_dampen = real(0.8);
  std::int32_t paradrop_radius = 1024;
  ParadropList amer_para_drop;  // counts from "AmerParaDropNum"
  ParadropList ally_para_drop;  // counts from "AllyParaDropNum"
  ParadropList sov_para_drop;   // counts from "SovParaDropNum"
  ParadropList zudo_para_drop;  // counts from "ZudoParaDropNum"
  bool separate_aircraft = false;
  NativeF32Bits growth_rate = single(2.0f);
  std::int32_t infantry_blink_disguise_time = 0;
  std::int32_t cloaking_stages = 9;
  std::int32_t cloak_delay = 0;  // frames
  bool lightning_print_text = true;
  NativeF32Bits damage_delay = single(1.0f);
  std::int32_t spy_power_blackout = 0;
  NativeF32Bits spy_money_steal_percent = single(0.5f);
  std::int32_t tiberium_short_scan = 1536;  // leptons
  std::int32_t tiberium_long_scan = 8192;
  NativeF64Bits buildup_time = real(0.05);
  std::int32_t slave_miner_short_scan = 1280;
  std::int32_t slave_miner_slave_scan = 4096;
  std::int32_t slave_miner_long_scan = 20480;
  std::int32_t slave_miner_scan_correction = 768;
  std::int32_t slave_miner_kick_frame_delay = 2147483647;
  std::int32_t maximum_queued_objects = 5;
  bool building_production_queue = false;
  bool collapse_isolated_fences = true;
  bool collapse_detached_bridges = true;
  bool pause_uncaptured_tech_anims = true;
  bool stop_sold_gattling_sound = true;
  bool alternate_single_burst_unit_sides = true;
  bool unselectable_spawned_aircraft = true;
  bool reset_scenario_screen_shake = true;
  bool clear_held_scroll_keys_on_pause = true;
  bool art_image_swap = false;
  bool alternate_flh_on_turret = true;
  bool alternate_flh_apply_vehicle = false;
  std::int32_t harvester_too_far_distance = 5;
  std::int32_t approach_target_reset_multiplier = 1;
  std::int32_t chrono_harv_too_far_distance = 50;
  std::int32_t harvester_load_rate = 2;
  std::uint16_t harvester_dump_rate = 15;  // frames
  std::int32_t chrono_delay = 60;
  std::int32_t chrono_reinf_delay = 180;
  std::int32_t chrono_distance_factor = 48;
  bool chrono_trigger = true;
  std::int32_t chrono_minimum_delay = 16;
  std::int32_t chrono_range_minimum = 0;
  NativeF32Bits purifier_bonus = single(0.25f);
  NativeF32Bits engineer_capture_level = single(1.0f);
  NativeF64Bits crew_escape = real(0.5);
  NativeF64Bits refund_percent = real(0.5);
  std::int32_t ship_sinking_weight = 3 << 16;  // 16.16
  NativeF64Bits tracked_uphill = real(1.0);
  NativeF64Bits tracked_downhill = real(1.0);
  NativeF64Bits wheeled_uphill = real(0.0);
  NativeF64Bits wheeled_downhill = real(1.0);
  std::int32_t close_enough = 640;  // leptons
  std::int32_t stray = 512;
  std::int32_t relaxed_stray = 512;
  std::int32_t guard_mode_stray = 0;
  NativeF64Bits repair_percent = real(0.25);
  std::int32_t repair_step = 5;
  NativeF64Bits reload_rate = real(0.05);
  NativeF64Bits tiberium_heal = real(1.0 / 60.0);
  std::int32_t tiberium_transmogrify = 0;
  bool decloak_damaged_targets = true;
  std::uint8_t cliff_back_impassability = 0;
  std::int32_t lightning_storm_duration = 900;
  std::int32_t lightning_damage = 200;
  std::int32_t lightning_deferment = 250;
  std::int32_t lightning_hit_delay = 90;
  std::int32_t lightning_scatter_delay = 10;
  std::int32_t lightning_cell_spread = 10;
  std::int32_t lightning_separation = 3;
  std::int32_t lightning_storm_max_concurrent = 1;  // 1..20
  std::int32_t dominator_fire_at_percentage = 50;
  std::int32_t dominator_capture_range = 2;
  std::int32_t dominator_damage = 50;
  std::int32_t force_shield_radius = 10;
  std::int32_t force_shield_duration = 400;
  std::int32_t force_shield_blackout_duration = 800;
  std::int32_t force_shield_play_fade_sound_time = 50;
  bool mutate_explosion = false;

  // --- Computer player keys of [General] and [AI] ----------------------------
  NativeF64Bits dumb_my_effectiveness_coefficient = real(200.0);
  NativeF64Bits dumb_target_effectiveness_coefficient = real(200.0);
  NativeF64Bits dumb_target_special_threat_coefficient = real(200.0);
  NativeF64Bits dumb_target_strength_coefficient = real(200.0);
  NativeF64Bits dumb_target_distance_coefficient = real(-1.0);
  NativeF64Bits enemy_house_threat_bonus = real(0.0);
  std::int32_t threat_per_occupant = 5;
  bool enable_ai_build_limitation = false;
  bool disable_parallel_ai_queues = false;
  std::int32_t computer_base_defense_response = 3;
  std::int32_t maximum_building_placement_failures = 5;
  NativeF64Bits placement_delay = real(0.05);  // minutes
  std::int32_t campaign_money_delta_easy = 5000;
  std::int32_t campaign_money_delta_hard = -5000;
  std::int32_t ai_alternate_production_credit_cutoff = 1000;
  std::int32_t ai_restrict_replace_time = 500;
  std::vector<std::int32_t> team_delays;
  std::vector<std::int32_t> total_ai_team_cap;
  std::vector<std::int32_t> minimum_ai_defensive_teams;
  std::vector<std::int32_t> maximum_ai_defensive_teams;
  bool use_min_defense_rule = true;
  std::vector<std::int32_t> fill_earliest_team_probability;
  std::int32_t dissolve_unfilled_team_delay = 5000;
  std::int32_t ai_safe_distance = 8;
  NativeF64Bits ai_trigger_success_weight_delta = real(1.0);
  NativeF64Bits ai_trigger_failure_weight_delta = real(-1.0);
  NativeF64Bits ai_trigger_track_record_coefficient = real(1.0);
  std::vector<std::int32_t> harvesters_per_refinery;
  NativeF32Bits ai_minor_super_ready_percent = single(0.8f);
  NativeF64Bits base_defense_delay = real(0.25);
  std::int32_t suspend_priority = 20;
  NativeF64Bits suspend_delay = real(2.0);
  std::vector<std::int32_t> multiplayer_aicm;
  std::vector<std::int32_t> ai_super_defense_probability;
  std::int32_t ai_super_defense_distance = 10;  // leptons
  std::int32_t ai_super_defense_frames = 25;
  AiIonCannonValues ai_ion_cannon_values;
  bool ai_fire_sale = true;
  std::int32_t ai_fire_sale_delay = 0;
  bool ai_all_to_hunt = true;
  bool gather_when_mcv_deploy = true;
  std::array<std::int32_t, 3> ai_virtual_purifiers = {4, 2, 0};
  std::vector<std::int32_t> disabled_disguise_detection_percent;
  std::vector<std::int32_t> ai_auto_deploy_frame_delay;
  std::vector<std::int32_t> ai_force_prediction_fudge;
  std::vector<std::int32_t> ai_pick_wall_defense_percent;
  std::int32_t credit_reserve = 1000;

  // --- [AudioVisual] and [CombatDamage], after the [General] check ---------
  NativeF64Bits scroll_multiplier = real(0.07);
  std::array<std::int32_t, 2> pips_self_heal_infantry = {13, 20};
  std::array<std::int32_t, 2> pips_self_heal_units = {13, 20};
  std::array<std::int32_t, 2> pips_self_heal_buildings = {13, 20};
  std::array<std::int32_t, 2> pips_self_heal_infantry_offset = {25, -35};
  std::array<std::int32_t, 2> pips_self_heal_units_offset = {33, -32};
  std::array<std::int32_t, 2> pips_self_heal_buildings_offset = {15, 10};
  bool tree_targeting = false;
  std::int32_t elite_flash_timer = 0;
  NativeF64Bits idle_action_frequency = real(0.083);
  std::vector<std::string> lightning_sounds;
  std::vector<std::string> credit_ticks;
  std::int32_t spy_plane_camera_frames = 16;
  std::int32_t ore_twinkle_chance = 50;
  NativeF64Bits speak_delay = real(0.0);
  std::int32_t direct_rocking_coefficient = 98304;  // 1.5 in 16.16
  std::int32_t fall_back_coefficient = 6554;        // 0.1 in 16.16
  bool player_scatter = false;
  bool player_return_fire = false;
  std::int32_t iron_curtain_duration = 0;

  // --- Sound names read from [AudioVisual] ------------------------------------
  std::optional<std::string> cloak_sound;
  std::optional<std::string> slaves_free_sound;
  std::optional<std::string> crate_money_sound;
  std::optional<std::string> crate_reveal_sound;
  std::optional<std::string> crate_fire_sound;
  std::optional<std::string> crate_armour_sound;
  std::optional<std::string> crate_speed_sound;
  std::optional<std::string> crate_unit_sound;
  std::optional<std::string> crate_promote_sound;
  std::optional<std::string> building_garrisoned_sound;
  std::optional<std::string> sell_sound;
  std::optional<std::string> base_under_attack_sound;
  std::optional<std::string> building_die_sound;
  std::optional<std::string> storm_sound;
  std::optional<std::string> dig_sound;
  std::optional<std::string> psychic_dominator_activate_sound;
  std::optional<std::string> genetic_mutator_activate_sound;
  std::optional<std::string> chute_sound;
  std::optional<std::string> bunker_walls_down_sound;
  std::optional<std::string> bunker_walls_up_sound;
  std::optional<std::string> gui_main_button_sound;
  std::optional<std::string> gui_move_in_sound;
  std::optional<std::string> gui_move_out_sound;
  std::optional<std::string> shell_button_slide_sound;
  std::optional<std::string> generic_beep;
  std::optional<std::string> gui_checkbox_sound;
  std::optional<std::string> gui_combo_open_sound;
  std::optional<std::string> gui_combo_close_sound;
  std::optional<std::string> chrono_in_sound = std::string("ChronoMinerTeleport");
  std::optional<std::string> chrono_out_sound = std::string("ChronoMinerTeleport");
  std::optional<std::string> impact_water_sound;
  std::optional<std::string> impact_land_sound;

  // --- Sound names that the sound reference binding fills -------------------
  std::optional<std::string> gui_open_sound;
  std::optional<std::string> gui_close_sound;
  std::optional<std::string> disk_laser_charge_up;
  std::optional<std::string> create_unit_sound;
  std::optional<std::string> create_infantry_sound;
  std::optional<std::string> create_aircraft_sound;
  std::optional<std::string> game_closed_sound;
  std::optional<std::string> incoming_message_sound;
  std::optional<std::string> message_char_typed_sound;
  std::optional<std::string> system_error_sound;
  std::optional<std::string> options_changed_sound;
  std::optional<std::string> game_forming_sound;
  std::optional<std::string> player_left_sound;
  std::optional<std::string> player_joined_sound;
  std::optional<std::string> airstrike_abort_sound;
  std::optional<std::string> airstrike_attack_voice;
  std::optional<std::string> leave_bio_reactor_sound;
  std::optional<std::string> enter_bio_reactor_sound;
  std::optional<std::string> enter_grinder_sound;
  std::optional<std::string> sinking_sound;
  std::optional<std::string> score_anim_sound;
  std::optional<std::string> construction;
  std::optional<std::string> building_abandoned_sound;
  std::optional<std::string> building_drop;
  std::optional<std::string> building_damage_sound;
  std::optional<std::string> building_repaired_sound;
  std::optional<std::string> spy_plane_camera;
  std::optional<std::string> decloak_sound;
  std::optional<std::string> stop_sound;
  std::optional<std::string> guard_sound;
  std::optional<std::string> radar_on;
  std::optional<std::string> radar_off;
  std::optional<std::string> movie_on;
  std::optional<std::string> movie_off;
  std::optional<std::string> spy_sat_activation_sound;
  std::optional<std::string> spy_sat_deactivation_sound;
  std::optional<std::string> voice_ifv_repair;
  std::optional<std::string> start_planning_mode_sound;
  std::optional<std::string> end_planning_mode_sound;
  std::optional<std::string> add_planning_mode_command_sound;
  std::optional<std::string> place_beacon_sound;
  std::optional<std::string> time_warp_out_sound;  // "LetsDoTheTimeWarpOutAgain"
  std::optional<std::string> time_warp_in_sound;   // "LetsDoTheTimeWarpInAgain"
  std::optional<std::string> cheer_sound;
  std::optional<std::string> scatter_sound;
  std::optional<std::string> scold_sound;
  std::optional<std::string> generic_click;
  std::optional<std::string> upgrade_veteran_sound;
  std::optional<std::string> upgrade_elite_sound;
  // The global sound names that the rules passes keep.
  std::optional<std::string> gui_build_sound;
  std::optional<std::string> gui_tab_sound;
  std::optional<std::string> bomb_ticking_sound;
  std::optional<std::string> bomb_attach_sound;
  std::optional<std::string> psychic_reveal_activate_sound;
  std::optional<std::string> building_slam;
  // "GateDown" and "GateUp", bound only when Onyx plays.
  std::array<std::optional<std::string>, 2> gate_sounds{};

  // Every key of the sections; a missing key keeps its default, a missing
  // section reads as empty, and without [General] the reading stops after
  // the keys of the first blocks. Never fails.
  static GeneralRules from_ini(const ini_parser::IniFile& ini);

  std::int32_t path_delay_ticks() const { return minutes_to_frames(path_delay); }
  std::int32_t placement_delay_frames() const { return minutes_to_frames(placement_delay); }
  std::int32_t patrol_scan_frames() const { return minutes_to_frames(patrol_scan_minutes); }
  std::int32_t shroud_growth_interval_frames() const { return minutes_to_frames(shroud_rate); }
  std::int32_t fog_regrowth_interval_frames() const { return minutes_to_frames(fog_rate); }
  threat_coefficients::ThreatCoefficients threat_coefficient_defaults() const { return threat_coefficients; }

  // Kinds 0 to 10; absent for a higher kind.
  const std::optional<std::string>& infantry_death_anim(std::uint32_t kind) const;
  // 0 "GateDown", 1 "GateUp".
  const std::optional<std::string>& gate_sound(std::uint32_t index) const;

  // Every present sound name in one fixed order: the single sound fields,
  // the gate sounds, "LightningSounds", "CreditTicks" and the ice crack
  // sounds.
  std::vector<std::string_view> sound_names() const;

  friend bool operator==(const GeneralRules&, const GeneralRules&) = default;
};

}  // namespace rules::ruleset::general
