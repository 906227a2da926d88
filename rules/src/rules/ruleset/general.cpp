/*
 * Builds a GeneralRules value from a parsed rules INI and answers a few lookups on it.
 * GeneralRules::from_ini starts with the default values and runs the block readers in a fixed
 * order, and these hand section, key and field to one small reader per value kind. The number and
 * flag readers pass the field's current value as the fallback, whereas the name and list readers
 * empty the field when the key is missing. Without a [General] section only the first blocks are
 * read. Some reads go through onyx_switch, which picks between parsing ways.
 */
#include "rules/ruleset/general.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rules/onyx_switch.h"
#include "sim/rng/native_random.h"
#include "util/native_x87/masked.h"

namespace rules::ruleset::general {

namespace {

using ini_parser::IniFile;
using ini_parser::IniSection;
using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;

// These are the sizes passed to read_name. Single names and comma-separated name lists share the
// smaller one, while integer lists use the larger, so a long name list meets its limit sooner than
// a long number list.
constexpr std::size_t kNameBuffer = 128;
constexpr std::size_t kListBuffer = 512;

// This and bits_of reinterpret the 64 bits without any arithmetic, so a value that goes through
// both comes back unrounded.
double as_double(NativeF64Bits bits) { return std::bit_cast<double>(bits.bits()); }
NativeF64Bits bits_of(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }

// --- One reader per value kind; each replaces the field -------------------

void integer(const IniSection& s, std::string_view key, std::int32_t& field) { field = s.read_int(key, field); }
void flag(const IniSection& s, std::string_view key, bool& field) { field = s.read_bool(key, field); }
void real(const IniSection& s, std::string_view key, NativeF64Bits& field) { field = s.read_double_bits(key, field); }
void range(const IniSection& s, std::string_view key, std::int32_t& field) { field = s.read_range(key, field); }

// A missing value has its own state beside yes and no, so later code can tell "not written" from
// "written as no". The field's previous value plays no part.
std::uint8_t switch_value(const IniSection& s, std::string_view key) {
  const std::optional<bool> value = s.read_bool_value(key);
  if (!value) return kSwitchUnset;
  return *value ? kSwitchYes : kSwitchNo;
}

// Narrowed toward zero by the x87 emulation's store.
void single_chop(const IniSection& s, std::string_view key, NativeF32Bits& field) {
  // Chopping can differ from rounding in the last bit: 0.1 becomes 0x3DCCCCCC here, but 0x3DCCCCCD
  // in single_nearest. The two readers are therefore not interchangeable for a key.
  field = s.read_double_with(key, field, [](NativeF32Bits, double d) {
    return NativeF32Bits::from_bits(
        MaskedX87Chop53::store_f32_masked_chop(MaskedX87Chop53::load_f64(std::bit_cast<std::uint64_t>(d))));
  });
}

// Narrowed to nearest (IEEE, the same on every target).
void single_nearest(const IniSection& s, std::string_view key, NativeF32Bits& field) {
  // The cast rounds by the current floating-point mode, which is to nearest by default. The result
  // is kept as raw bits, so later copies cannot alter it.
  field = s.read_double_with(key, field, [](NativeF32Bits, double d) {
    return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(static_cast<float>(d)));
  });
}

// The number in the file goes through ice_rules::weight, so the integer field holds the converted
// weight and not the written number. The fallback handed over is the field itself, already in
// converted form.
void fixed(const IniSection& s, std::string_view key, std::int32_t& field) {
  field = s.read_double_with(key, field, [](std::int32_t, double d) { return ice_rules::weight(d); });
}

// A name of 128; a missing or empty value leaves the field absent.
void name(const IniSection& s, std::string_view key, std::optional<std::string>& field) {
  // The text is copied into the field, so the rules do not depend on the INI staying alive. A
  // default name does not survive a missing key, because the other branch resets the field.
  const std::optional<std::string_view> text = s.read_name(key, kNameBuffer);
  if (text) {
    field.emplace(*text);
  } else {
    field.reset();
  }
}

void name_list(const IniSection& s, std::string_view key, std::vector<std::string>& field) {
  // Clearing comes before the presence check, so a missing key leaves an empty list and not the
  // default one. It also keeps a second read from appending to the first.
  field.clear();
  const std::optional<std::string_view> text = s.read_name(key, kNameBuffer);
  if (!text) return;
  ini_value::Strtok pieces(*text, ",");
  while (const std::optional<std::string_view> piece = pieces.next()) field.emplace_back(*piece);
}

// Splits the text at commas and converts each piece, so "10,20,30" gives three entries. A missing
// key gives an empty vector, and no entry count is enforced, which leaves any length check to the
// user of the list.
std::vector<std::int32_t> int_list_of(const IniSection& s, std::string_view key) {
  std::vector<std::int32_t> values;
  const std::optional<std::string_view> text = s.read_name(key, kListBuffer);
  if (!text) return values;
  ini_value::Strtok pieces(*text, ",");
  while (const std::optional<std::string_view> piece = pieces.next()) values.push_back(ini_value::crt_atoi(*piece));
  return values;
}

void int_list(const IniSection& s, std::string_view key, std::vector<std::int32_t>& field) {
  // The assignment is unconditional, so a missing key wipes the default list. A caller that wants
  // to keep the default has to test for the key first, as read_ai_keys does for
  // DisabledDisguiseDetectionPercent.
  field = int_list_of(s, key);
}

// --- Extension reads ------------------------------------------------------

void helios_flag(const IniSection& s, std::string_view key, bool& field) {
  // The read is handed over as a callable, so it takes place inside helios_read and not before it.
  // The other helios_ readers and npatch_flag are built the same way; a read moved out of the
  // lambda would lose that wrapping.
  field = onyx_switch::helios_read([&] { return s.read_bool(key, field); });
}
void helios_integer(const IniSection& s, std::string_view key, std::int32_t& field) {
  field = onyx_switch::helios_read([&] { return s.read_helios_int(key, field); });
}
void helios_real(const IniSection& s, std::string_view key, NativeF64Bits& field) {
  // The helper works on a plain double, so the fallback is unpacked from its bits and the result
  // packed again. Neither step rounds.
  field = onyx_switch::helios_read([&] { return bits_of(s.read_helios_double(key, as_double(field))); });
}
void helios_pair(const IniSection& s, std::string_view key, std::array<std::int32_t, 2>& field) {
  field = onyx_switch::helios_read([&] { return s.read_helios_int_pair(key, field); });
}
void helios_color(const IniSection& s, std::string_view key, ini_value::Rgb& field) {
  field = onyx_switch::helios_read([&] { return s.read_helios_color(key, field); });
}
void helios_optional_integer(const IniSection& s, std::string_view key, std::optional<std::int32_t>& field) {
  field = onyx_switch::helios_read([&] {
    // The parser reports a value only if exactly one integer was scanned. Text that holds none is
    // passed back as "no value" and not as the 0 that the local variable starts with.
    return s.read_helios_nullable_with<std::int32_t>(key, field, [](std::string_view text) {
      std::int32_t value = 0;
      return ini_value::scan_onyx_fields(text, std::span<std::int32_t>(&value, 1)) == 1
                 ? std::optional<std::int32_t>(value)
                 : std::nullopt;
    });
  });
}
void npatch_flag(const IniSection& s, std::string_view key, bool& field) {
  field = onyx_switch::npatch_read([&] { return s.read_bool(key, field); });
}

// --- Conversions of their own ---------------------------------------------

std::int32_t clamp(std::int32_t value, std::int32_t low, std::int32_t high) { return std::clamp(value, low, high); }

// Minutes x 900 in plain floating point, truncated and saturated.
std::int32_t cloak_delay_frames(double minutes) {
  const double frames = minutes * 900.0;
  // NaN has to be caught first: it fails both range comparisons below, and converting it to an
  // integer would be undefined behaviour.
  if (std::isnan(frames)) return 0;
  // The limits are tested on the double before the cast, because casting a value outside the
  // 32-bit range is undefined. Ordinary values lose their fraction: 0.0125 minutes is 11.25 and
  // gives 11 frames. Negative minutes stay negative.
  if (frames >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (frames <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(frames);
}

// Minutes x 900 in plain floating point, rounded up, within 0..65535.
std::uint16_t harvester_dump_frames(double minutes) {
  // Rounding up keeps a tiny positive delay from vanishing: 0.001 minutes is 0.9 and becomes 1
  // frame, where cloak_delay_frames would give 0.
  const double frames = std::ceil(minutes * 900.0);
  // The negated test catches zero, negative numbers and NaN at once. Written as frames <= 0.0 it
  // would let NaN through to the cast.
  if (!(frames > 0.0)) return 0;
  // Saturates at the largest 16-bit value: 73 minutes would be 65700 frames and gives 65535.
  if (frames >= 65535.0) return 65535;
  return static_cast<std::uint16_t>(frames);
}

// Converts a probability into the integer threshold of native_random. The result is stored beside
// the probability, so whoever changes one must recompute the other.
std::uint32_t draw_threshold(NativeF64Bits probability) {
  return static_cast<std::uint32_t>(sim::rng::native_random::unit_draw_threshold(as_double(probability)));
}

// --- The blocks in reading order --------------------------------------------

void read_jumpjet_controls(const IniFile& ini, GeneralRules& r) {
  const IniSection& jj = ini.section_or_empty("JumpjetControls");
  integer(jj, "CruiseHeight", r.cruise_height);
  flag(jj, "SmoothFacing", r.smooth_facing);
  integer(jj, "LandNearby", r.land_nearby);
  // The limit is applied after the read, so it covers a default value as well as one from the
  // file: 12 becomes 8 and -1 becomes 0.
  r.land_nearby = clamp(r.land_nearby, 0, 8);
}

void read_general_switches(const IniSection& g, GeneralRules& r) {
  flag(g, "AINearestEnemy", r.ai_nearest_enemy);
  flag(g, "AIMassTeamPhase", r.ai_mass_team_phase);
  flag(g, "TilmAI", r.tilm_ai);
  // The four switch values are only stored in the result. The onyx_switch calls made by later
  // readers are not given this object, so storing a value here does not by itself pass it to them.
  r.npatch = switch_value(g, "NPatch");
  r.onyx = switch_value(g, "Onyx");
  r.zavido = switch_value(g, "Zavido");
  r.helios = switch_value(g, "Helios");
}

// Reads the part of [IQ], [AudioVisual], [CombatDamage] and [AI] that applies even without a
// [General] section. Other keys of the same sections are read by the later blocks, so moving a key
// between them changes what happens when [General] is missing.
void read_first_blocks(const IniFile& ini, GeneralRules& r) {
  const IniSection& iq = ini.section_or_empty("IQ");
  integer(iq, "Production", r.production);
  integer(iq, "Harvester", r.harvester);
  integer(iq, "SuperWeapons", r.super_weapons);

  const IniSection& av = ini.section_or_empty("AudioVisual");
  real(av, "MessageDelay", r.message_delay);
  real(av, "SavourDelay", r.savour_delay);
  integer(av, "PoseDir", r.pose_dir);
  integer(av, "DeployDir", r.deploy_dir);
  // The stored value is the written one times 32, so 2 becomes 64. The multiplication is unsigned
  // because signed overflow would be undefined. It also scales the default when the key is
  // missing, so this step must run exactly once on a given object.
  r.deploy_dir = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.deploy_dir) * 32u);
  real(av, "ConditionYellow", r.condition_yellow);
  real(av, "ConditionRed", r.condition_red);
  flag(av, "AllyReveal", r.ally_reveal);

  const IniSection& cd = ini.section_or_empty("CombatDamage");
  integer(cd, "PsychicRevealRadius", r.psychic_reveal_radius);

  const IniSection& ai = ini.section_or_empty("AI");
  const IniSection& mp = ini.section_or_empty("MultiplayerDialogSettings");
  flag(ai, "Paranoid", r.paranoid);
  flag(mp, "AlliesAllowed", r.allies_allowed);
  flag(mp, "AllyChangeAllowed", r.ally_change_allowed);
  real(ai, "AttackDelay", r.attack_delay);
  real(ai, "PathDelay", r.path_delay);
  integer(ai, "BlockagePathDelay", r.blockage_path_delay);
  integer(ai, "PowerSurplus", r.power_surplus);
  helios_flag(ai, "EnablePowerSurplus", r.enable_power_surplus);
  helios_integer(ai, "PowerSurplus.ScaleToDrainAmount", r.power_surplus_scale_to_drain_amount);

  helios_flag(av, "ColorAddUse8BitRGB", r.color_add_use_8bit_rgb);
  helios_real(av, "AircraftLevelLightMultiplier", r.aircraft_level_light_multiplier);
  helios_real(av, "JumpjetLevelLightMultiplier", r.jumpjet_level_light_multiplier);
  helios_color(av, "AirstrikeLineColor", r.airstrike_line_color);
  helios_integer(av, "AirstrikeLineZAdjust", r.airstrike_line_z_adjust);
  real(av, "IceGrowthRate", r.ice.growth_rate);
  integer(av, "IceSolidifyFrameTime", r.ice.solidify_frame_time);
}

void read_general_keys(const IniSection& g, GeneralRules& r) {
  real(g, "ConditionRedSparkingProbability", r.condition_red_sparking_probability);
  // The threshold is derived right after its probability is read, so it also matches when the
  // default stays in place. Computing it before the read would tie it to the old value.
  r.condition_red_sparking_threshold = draw_threshold(r.condition_red_sparking_probability);
  real(g, "ConditionYellowSparkingProbability", r.condition_yellow_sparking_probability);
  r.condition_yellow_sparking_threshold = draw_threshold(r.condition_yellow_sparking_probability);
  fixed(g, "IceCrackingWeight", r.ice.cracking_weight);
  fixed(g, "IceBreakingWeight", r.ice.breaking_weight);
  integer(g, "MaxWaypointPathLength", r.max_waypoint_path_length);
  integer(g, "FlashFrameTime", r.flash_frame_time);
  integer(g, "WeedCapacity", r.weed_capacity);
  integer(g, "RadarCombatFlashTime", r.radar_combat_flash_time);
  integer(g, "CraterLevel", r.crater_level);
  integer(g, "NormalTargetingDelay", r.normal_targeting_delay);
  integer(g, "GuardAreaTargetingDelay", r.guard_area_targeting_delay);
  real(g, "VeteranSight", r.veteran_sight);
  real(g, "VeteranCombat", r.veteran_combat);
  real(g, "VeteranSpeed", r.veteran_speed);
  real(g, "VeteranROF", r.veteran_rof);
  real(g, "GameSpeedBias", r.game_speed_bias);
  real(g, "VeteranArmor", r.veteran_armor);
  flag(g, "CurleyShuffle", r.curley_shuffle);
  real(g, "RepairRate", r.repair_rate);
  integer(g, "SelfHealInfantryFrames", r.self_heal_infantry_frames);
  integer(g, "SelfHealInfantryAmount", r.self_heal_infantry_amount);
  integer(g, "SelfHealUnitFrames", r.self_heal_unit_frames);
  integer(g, "SelfHealUnitAmount", r.self_heal_unit_amount);
  helios_optional_integer(g, "InfantryGainSelfHealCap", r.infantry_gain_self_heal_cap);
  helios_optional_integer(g, "UnitsGainSelfHealCap", r.units_gain_self_heal_cap);
  helios_flag(g, "GainSelfHealAllowMultiplayPassive", r.gain_self_heal_allow_multiplay_passive);
  helios_flag(g, "GainSelfHealFromPlayerControl", r.gain_self_heal_from_player_control);
  helios_flag(g, "GainSelfHealFromAllies", r.gain_self_heal_from_allies);
  real(g, "VeteranRatio", r.veteran_ratio);
  real(g, "VeteranCap", r.veteran_cap);
  integer(g, "LeptonsPerSightIncrease", r.leptons_per_sight_increase);
  integer(g, "GapRadius", r.gap_radius);
  flag(g, "RevealByHeight", r.reveal_by_height);
  fixed(g, "TunnelSpeed", r.tunnel_speed);
  integer(g, "FlightLevel", r.flight_level);
  integer(g, "AttackingAircraftSightRange", r.attacking_aircraft_sight_range);
  integer(g, "HoverHeight", r.hover_height);
  real(g, "HoverBob", r.hover_bob);
  real(g, "HoverBoost", r.hover_boost);
  real(g, "HoverAcceleration", r.hover_acceleration);
  real(g, "HoverBrake", r.hover_brake);
  real(g, "HoverDampen", r.hover_dampen);
  integer(g, "ParadropRadius", r.paradrop_radius);
  // Each of these assignments replaces the whole ParadropList with a fresh one. A missing key
  // therefore leaves empty counts, not the earlier ones.
  r.amer_para_drop = ParadropList::read_counts(g, "AmerParaDropNum");
  r.ally_para_drop = ParadropList::read_counts(g, "AllyParaDropNum");
  r.sov_para_drop = ParadropList::read_counts(g, "SovParaDropNum");
  r.zudo_para_drop = ParadropList::read_counts(g, "ZudoParaDropNum");
  flag(g, "SeparateAircraft", r.separate_aircraft);
  // This key and DamageDelay are narrowed to nearest, while the percentage and bonus keys further
  // down use single_chop. The choice belongs to the key, and exchanging the readers can change the
  // last bit of the value.
  single_nearest(g, "GrowthRate", r.growth_rate);
  integer(g, "InfantryBlinkDisguiseTime", r.infantry_blink_disguise_time);
  integer(g, "CloakingStages", r.cloaking_stages);
  // The file gives minutes but the field holds frames. The fallback is already in frames, which is
  // why it is passed as the field and not run through the conversion.
  r.cloak_delay = g.read_double_with("CloakDelay", r.cloak_delay,
                                     [](std::int32_t, double minutes) { return cloak_delay_frames(minutes); });
  flag(g, "LightningPrintText", r.lightning_print_text);
  single_nearest(g, "DamageDelay", r.damage_delay);
  integer(g, "SpyPowerBlackout", r.spy_power_blackout);
  single_chop(g, "SpyMoneyStealPercent", r.spy_money_steal_percent);
  range(g, "TiberiumShortScan", r.tiberium_short_scan);
  range(g, "TiberiumLongScan", r.tiberium_long_scan);
  real(g, "BuildupTime", r.buildup_time);
  range(g, "SlaveMinerShortScan", r.slave_miner_short_scan);
  range(g, "SlaveMinerSlaveScan", r.slave_miner_slave_scan);
  range(g, "SlaveMinerLongScan", r.slave_miner_long_scan);
  range(g, "SlaveMinerScanCorrection", r.slave_miner_scan_correction);
  integer(g, "SlaveMinerKickFrameDelay", r.slave_miner_kick_frame_delay);
  integer(g, "MaximumQueuedObjects", r.maximum_queued_objects);
  flag(g, "BuildingProductionQueue", r.building_production_queue);
  flag(g, "CollapseIsolatedFences", r.collapse_isolated_fences);
  flag(g, "CollapseDetachedBridges", r.collapse_detached_bridges);
  flag(g, "PauseUncapturedTechAnims", r.pause_uncaptured_tech_anims);
  flag(g, "StopSoldGattlingSound", r.stop_sold_gattling_sound);
  flag(g, "AlternateSingleBurstUnitSides", r.alternate_single_burst_unit_sides);
  flag(g, "UnselectableSpawnedAircraft", r.unselectable_spawned_aircraft);
  flag(g, "ResetScenarioScreenShake", r.reset_scenario_screen_shake);
  flag(g, "ClearHeldScrollKeysOnPause", r.clear_held_scroll_keys_on_pause);
  helios_flag(g, "ArtImageSwap", r.art_image_swap);
  helios_flag(g, "AlternateFLH.OnTurret", r.alternate_flh_on_turret);
  helios_flag(g, "AlternateFLH.ApplyVehicle", r.alternate_flh_apply_vehicle);
  integer(g, "HarvesterTooFarDistance", r.harvester_too_far_distance);
  integer(g, "ApproachTargetResetMultiplier", r.approach_target_reset_multiplier);
  integer(g, "ChronoHarvTooFarDistance", r.chrono_harv_too_far_distance);
  integer(g, "HarvesterLoadRate", r.harvester_load_rate);
  // As with the cloak delay, minutes become frames, but this conversion rounds up and is bounded
  // to 16 bits. The two lambdas must not be shared.
  r.harvester_dump_rate = g.read_double_with("HarvesterDumpRate", r.harvester_dump_rate,
                                             [](std::uint16_t, double m) { return harvester_dump_frames(m); });
  integer(g, "ChronoDelay", r.chrono_delay);
  integer(g, "ChronoReinfDelay", r.chrono_reinf_delay);
  integer(g, "ChronoDistanceFactor", r.chrono_distance_factor);
  flag(g, "ChronoTrigger", r.chrono_trigger);
  integer(g, "ChronoMinimumDelay", r.chrono_minimum_delay);
  integer(g, "ChronoRangeMinimum", r.chrono_range_minimum);
  single_chop(g, "PurifierBonus", r.purifier_bonus);
  single_chop(g, "EngineerCaptureLevel", r.engineer_capture_level);
  real(g, "CrewEscape", r.crew_escape);
  real(g, "RefundPercent", r.refund_percent);
  fixed(g, "ShipSinkingWeight", r.ship_sinking_weight);
  real(g, "TrackedUphill", r.tracked_uphill);
  real(g, "TrackedDownhill", r.tracked_downhill);
  real(g, "WheeledUphill", r.wheeled_uphill);
  real(g, "WheeledDownhill", r.wheeled_downhill);
  range(g, "CloseEnough", r.close_enough);
  range(g, "Stray", r.stray);
  range(g, "RelaxedStray", r.relaxed_stray);
  range(g, "GuardModeStray", r.guard_mode_stray);
  real(g, "RepairPercent", r.repair_percent);
  integer(g, "RepairStep", r.repair_step);
  real(g, "ReloadRate", r.reload_rate);
  // Outside this mode the two keys are ignored and the fields keep their earlier values, even if
  // the file contains them.
  if (onyx_switch::onyx_way()) {
    // The object has a name so that it lives to the end of the block and both reads fall within
    // its lifetime. An unnamed temporary would be destroyed before the first read.
    const onyx_switch::OnyxReads onyx;
    real(g, "TiberiumHeal", r.tiberium_heal);
    integer(g, "TiberiumTransmogrify", r.tiberium_transmogrify);
  }
  helios_flag(g, "DecloakDamagedTargets", r.decloak_damaged_targets);
  // The fallback here is 0 and not the field's earlier value. The cast keeps only the low eight
  // bits, so 256 is stored as 0 and -1 as 255.
  r.cliff_back_impassability = static_cast<std::uint8_t>(read_cliff_back_impassability(&g));
  integer(g, "LightningStormDuration", r.lightning_storm_duration);
  integer(g, "LightningDamage", r.lightning_damage);
  integer(g, "LightningDeferment", r.lightning_deferment);
  integer(g, "LightningHitDelay", r.lightning_hit_delay);
  integer(g, "LightningScatterDelay", r.lightning_scatter_delay);
  integer(g, "LightningCellSpread", r.lightning_cell_spread);
  integer(g, "LightningSeparation", r.lightning_separation);
  integer(g, "LightningStormMaxConcurrent", r.lightning_storm_max_concurrent);
  // At least 1 and at most 20 remain after this step: a written 0 gives 1, and 50 gives 20.
  r.lightning_storm_max_concurrent = clamp(r.lightning_storm_max_concurrent, 1, 20);
  integer(g, "DominatorFireAtPercentage", r.dominator_fire_at_percentage);
  integer(g, "DominatorCaptureRange", r.dominator_capture_range);
  integer(g, "DominatorDamage", r.dominator_damage);
  integer(g, "ForceShieldRadius", r.force_shield_radius);
  integer(g, "ForceShieldDuration", r.force_shield_duration);
  integer(g, "ForceShieldBlackoutDuration", r.force_shield_blackout_duration);
  integer(g, "ForceShieldPlayFadeSoundTime", r.force_shield_play_fade_sound_time);
  flag(g, "MutateExplosion", r.mutate_explosion);
}

// Despite its place among the AI rules, this block takes its keys mainly from [General]; only
// ComputerBaseDefenseResponse and AIForcePredictionFudge come from [AI]. The two section arguments
// have the same type, so swapping them would compile and read the wrong keys.
void read_ai_keys(const IniSection& g, const IniSection& ai, GeneralRules& r) {
  real(g, "DumbMyEffectivenessCoefficient", r.dumb_my_effectiveness_coefficient);
  real(g, "DumbTargetEffectivenessCoefficient", r.dumb_target_effectiveness_coefficient);
  real(g, "DumbTargetSpecialThreatCoefficient", r.dumb_target_special_threat_coefficient);
  real(g, "DumbTargetStrengthCoefficient", r.dumb_target_strength_coefficient);
  real(g, "DumbTargetDistanceCoefficient", r.dumb_target_distance_coefficient);
  real(g, "EnemyHouseThreatBonus", r.enemy_house_threat_bonus);
  integer(g, "ThreatPerOccupant", r.threat_per_occupant);
  npatch_flag(g, "EnableAIBuildLimitation", r.enable_ai_build_limitation);
  r.disable_parallel_ai_queues = onyx_switch::npatch_read([&] {
    // Two keys can set this field. DisableAIParallelProduction only supplies the fallback, so
    // DisableParallelAIQueues wins when both are present: yes in the former and no in the latter
    // gives no. With neither, the current value is the fallback.
    const bool fallback = g.read_bool_value("DisableAIParallelProduction").value_or(r.disable_parallel_ai_queues);
    return g.read_bool("DisableParallelAIQueues", fallback);
  });
  integer(ai, "ComputerBaseDefenseResponse", r.computer_base_defense_response);
  integer(g, "MaximumBuildingPlacementFailures", r.maximum_building_placement_failures);
  real(g, "PlacementDelay", r.placement_delay);
  integer(g, "CampaignMoneyDeltaEasy", r.campaign_money_delta_easy);
  integer(g, "CampaignMoneyDeltaHard", r.campaign_money_delta_hard);
  integer(g, "AIAlternateProductionCreditCutoff", r.ai_alternate_production_credit_cutoff);
  integer(g, "AIRestrictReplaceTime", r.ai_restrict_replace_time);
  // From here on, list keys go through int_list, so leaving one out empties the list. Code that
  // uses these lists must check the size before indexing.
  int_list(g, "TeamDelays", r.team_delays);
  int_list(g, "TotalAITeamCap", r.total_ai_team_cap);
  int_list(g, "MinimumAIDefensiveTeams", r.minimum_ai_defensive_teams);
  int_list(g, "MaximumAIDefensiveTeams", r.maximum_ai_defensive_teams);
  flag(g, "UseMinDefenseRule", r.use_min_defense_rule);
  int_list(g, "FillEarliestTeamProbability", r.fill_earliest_team_probability);
  integer(g, "DissolveUnfilledTeamDelay", r.dissolve_unfilled_team_delay);
  integer(g, "AISafeDistance", r.ai_safe_distance);
  real(g, "AITriggerSuccessWeightDelta", r.ai_trigger_success_weight_delta);
  real(g, "AITriggerFailureWeightDelta", r.ai_trigger_failure_weight_delta);
  real(g, "AITriggerTrackRecordCoefficient", r.ai_trigger_track_record_coefficient);
  int_list(g, "HarvestersPerRefinery", r.harvesters_per_refinery);
  single_chop(g, "AIMinorSuperReadyPercent", r.ai_minor_super_ready_percent);
  real(g, "BaseDefenseDelay", r.base_defense_delay);
  integer(g, "SuspendPriority", r.suspend_priority);
  real(g, "SuspendDelay", r.suspend_delay);
  int_list(g, "MultiplayerAICM", r.multiplayer_aicm);
  int_list(g, "AISuperDefenseProbability", r.ai_super_defense_probability);
  range(g, "AISuperDefenseDistance", r.ai_super_defense_distance);
  integer(g, "AISuperDefenseFrames", r.ai_super_defense_frames);
  // Replaces the whole group at once, so defaults for the individual lists do not survive this
  // line.
  r.ai_ion_cannon_values = AiIonCannonValues::read(g);
  helios_flag(g, "AIFireSale", r.ai_fire_sale);
  helios_integer(g, "AIFireSaleDelay", r.ai_fire_sale_delay);
  helios_flag(g, "AIAllToHunt", r.ai_all_to_hunt);
  helios_flag(g, "GatherWhenMCVDeploy", r.gather_when_mcv_deploy);
  const std::vector<std::int32_t> purifiers = int_list_of(g, "AIVirtualPurifiers");
  // Fewer than three entries discards the whole list: "5,1" gives 4, 2, 0 and not a mix. Extra
  // entries are dropped, so "6,3,1,9" gives 6, 3, 1. The size test must come first, since the
  // three entries are indexed directly.
  r.ai_virtual_purifiers = purifiers.size() >= 3 ? std::array<std::int32_t, 3>{purifiers[0], purifiers[1], purifiers[2]}
                                                 : std::array<std::int32_t, 3>{4, 2, 0};
  // The presence test keeps the default list when the key is missing. Calling int_list directly
  // would empty it.
  if (g.read_name("DisabledDisguiseDetectionPercent", kListBuffer)) {
    int_list(g, "DisabledDisguiseDetectionPercent", r.disabled_disguise_detection_percent);
  }
  int_list(g, "AIAutoDeployFrameDelay", r.ai_auto_deploy_frame_delay);
  if (onyx_switch::onyx_way()) {
    // The two modes use different list parsers for the same key, but agree that a list which
    // cannot be obtained becomes empty. The default is lost either way.
    r.ai_force_prediction_fudge = ai.read_onyx_int_list("AIForcePredictionFudge").value_or(std::vector<std::int32_t>{});
  } else {
    int_list(ai, "AIForcePredictionFudge", r.ai_force_prediction_fudge);
  }
  int_list(g, "AIPickWallDefensePercent", r.ai_pick_wall_defense_percent);
}

void read_audio_visual_keys(const IniSection& av, const IniSection& cd, GeneralRules& r) {
  real(av, "ScrollMultiplier", r.scroll_multiplier);
  // Each pair is read with the whole current array as its fallback, so the two numbers are handled
  // together by one reader.
  helios_pair(av, "Pips.SelfHeal.Infantry", r.pips_self_heal_infantry);
  helios_pair(av, "Pips.SelfHeal.Units", r.pips_self_heal_units);
  helios_pair(av, "Pips.SelfHeal.Buildings", r.pips_self_heal_buildings);
  helios_pair(av, "Pips.SelfHeal.Infantry.Offset", r.pips_self_heal_infantry_offset);
  helios_pair(av, "Pips.SelfHeal.Units.Offset", r.pips_self_heal_units_offset);
  helios_pair(av, "Pips.SelfHeal.Buildings.Offset", r.pips_self_heal_buildings_offset);
  flag(cd, "TreeTargeting", r.tree_targeting);
  // For the name keys in this block a missing entry removes the default sound, because name resets
  // the field. The numeric keys between them keep their value as fallback.
  name(av, "CloakSound", r.cloak_sound);
  name(av, "SlavesFreeSound", r.slaves_free_sound);
  name(av, "CrateMoneySound", r.crate_money_sound);
  name(av, "CrateRevealSound", r.crate_reveal_sound);
  name(av, "CrateFireSound", r.crate_fire_sound);
  name(av, "CrateArmourSound", r.crate_armour_sound);
  name(av, "CrateSpeedSound", r.crate_speed_sound);
  name(av, "CrateUnitSound", r.crate_unit_sound);
  name(av, "CratePromoteSound", r.crate_promote_sound);
  integer(av, "EliteFlashTimer", r.elite_flash_timer);
  real(av, "IdleActionFrequency", r.idle_action_frequency);
  name(av, "BuildingGarrisonedSound", r.building_garrisoned_sound);
  name(av, "SellSound", r.sell_sound);
  name(av, "BaseUnderAttackSound", r.base_under_attack_sound);
  name(av, "BuildingDieSound", r.building_die_sound);
  // These two hold several names each, so they go through name_list, under the same 128 limit as a
  // single name. sound_names later adds them after the single sounds.
  name_list(av, "LightningSounds", r.lightning_sounds);
  name_list(av, "CreditTicks", r.credit_ticks);
  name(av, "StormSound", r.storm_sound);
  name(av, "DigSound", r.dig_sound);
  name(av, "PsychicDominatorActivateSound", r.psychic_dominator_activate_sound);
  name(av, "GeneticMutatorActivateSound", r.genetic_mutator_activate_sound);
  integer(av, "SpyPlaneCameraFrames", r.spy_plane_camera_frames);
  name(av, "ChuteSound", r.chute_sound);
  name(av, "BunkerWallsDownSound", r.bunker_walls_down_sound);
  name(av, "BunkerWallsUpSound", r.bunker_walls_up_sound);
  name(av, "GUIMainButtonSound", r.gui_main_button_sound);
  name(av, "GUIMoveInSound", r.gui_move_in_sound);
  name(av, "GUIMoveOutSound", r.gui_move_out_sound);
  name(av, "ShellButtonSlideSound", r.shell_button_slide_sound);
  name(av, "GenericBeep", r.generic_beep);
  name(av, "GUICheckboxSound", r.gui_checkbox_sound);
  integer(av, "OreTwinkleChance", r.ore_twinkle_chance);
  real(av, "SpeakDelay", r.speak_delay);
  name(av, "GUIComboOpenSound", r.gui_combo_open_sound);
  name(av, "GUIComboCloseSound", r.gui_combo_close_sound);
  // Both coefficients are stored as converted integers by way of ice_rules::weight, so they must
  // not be compared with the fractions written in the file.
  fixed(av, "DirectRockingCoefficient", r.direct_rocking_coefficient);
  fixed(av, "FallBackCoefficient", r.fall_back_coefficient);
  name(av, "ChronoInSound", r.chrono_in_sound);
  name(av, "ChronoOutSound", r.chrono_out_sound);
  name(av, "ImpactWaterSound", r.impact_water_sound);
  name(av, "ImpactLandSound", r.impact_land_sound);
  flag(cd, "PlayerScatter", r.player_scatter);
  flag(cd, "PlayerReturnFire", r.player_return_fire);
  integer(cd, "IronCurtainDuration", r.iron_curtain_duration);
}

void read_last_blocks(const IniSection& iq, const IniSection& ai, GeneralRules& r) {
  // These keys finish the [IQ] and [AI] sections begun in read_first_blocks. They are reached only
  // when [General] exists; otherwise the fields keep their defaults.
  integer(iq, "Scatter", r.scatter);
  integer(iq, "MaxIQLevels", r.max_iq_levels);
  integer(iq, "GuardArea", r.guard_area);
  integer(iq, "RepairSell", r.repair_sell);
  integer(iq, "AutoCrush", r.auto_crush);
  integer(iq, "SellBack", r.sell_back);
  integer(ai, "CreditReserve", r.credit_reserve);
}

// The second entry of [Animations], else "ELECTRO".
void read_electrocuted_anim(const IniFile& ini, GeneralRules& r) {
  // This is a reference to the array slot, so the emplace calls below write directly into the
  // rules.
  std::optional<std::string>& anim = r.infantry_death_anims[kElectrocutedDeathKind];
  const IniSection& animations = ini.section_or_empty("Animations");
  auto ids = animations.registry_ids();
  auto second = ids.begin();
  // The iterator moves only if there is a first entry, because stepping past the end of an empty
  // list is not allowed. With no entry or one entry it ends up at the end and the fixed name is
  // used; with two or more it stands on the second.
  if (second != ids.end()) ++second;
  if (second != ids.end()) {
    anim.emplace(*second);
  } else {
    anim.emplace("ELECTRO");
  }
}

}  // namespace

ParadropList ParadropList::read_counts(const IniSection& section, std::string_view key) {
  ParadropList list;
  // The mode decides which parser reads the counts. In both ways a missing key gives an empty
  // list, and only the counts member is filled from the file here.
  if (onyx_switch::onyx_way()) {
    list.counts = section.read_onyx_int_list(key).value_or(std::vector<std::int32_t>{});
  } else {
    list.counts = int_list_of(section, key);
  }
  return list;
}

// Collects one integer list per target kind from the given section. The lists are independent: a
// missing key leaves just its own list empty, and nothing requires them to have equal lengths.
AiIonCannonValues AiIonCannonValues::read(const IniSection& general) {
  AiIonCannonValues v;
  v.con_yard = int_list_of(general, "AIIonCannonConYardValue");
  v.war_factory = int_list_of(general, "AIIonCannonWarFactoryValue");
  v.power = int_list_of(general, "AIIonCannonPowerValue");
  v.tech_center = int_list_of(general, "AIIonCannonTechCenterValue");
  v.engineer = int_list_of(general, "AIIonCannonEngineerValue");
  v.thief = int_list_of(general, "AIIonCannonThiefValue");
  v.harvester = int_list_of(general, "AIIonCannonHarvesterValue");
  v.mcv = int_list_of(general, "AIIonCannonMCVValue");
  v.apc = int_list_of(general, "AIIonCannonAPCValue");
  v.base_defense = int_list_of(general, "AIIonCannonBaseDefenseValue");
  v.plug = int_list_of(general, "AIIonCannonPlugValue");
  v.helipad = int_list_of(general, "AIIonCannonHelipadValue");
  v.temple = int_list_of(general, "AIIonCannonTempleValue");
  return v;
}

std::int32_t minutes_to_frames(NativeF64Bits minutes) {
  // The product is computed by the x87 emulation and then cut to an integer, so 0.5 gives 450.
  // Unlike cloak_delay_frames, this function has no saturation step of its own, and replacing it
  // with plain double arithmetic could change a result near a whole number.
  return MaskedX87Chop53::ftol_i32_low_masked(
      MaskedX87Chop53::mul(MaskedX87Chop53::load_f64(minutes.bits()), MaskedX87Chop53::load_i32(900)));
}

// Derives all three terms from the raw rate and step. A rate of 0.2 gives 180 frames, and a step
// of 0.2 gives 20 hundredths.
AmbientChangeTerms ambient_change_terms(NativeF64Bits rate, NativeF64Bits step) {
  const auto loaded_rate = MaskedX87Chop53::load_f64(rate.bits());
  // Whether the change is active depends on the rate itself, not on the frame count. A rate of
  // 0.001 is active although its 0.9 frames are cut to 0, so a caller must not take zero frames to
  // mean inactive. Zero is inactive, and so is NaN, which is neither less nor greater; a negative
  // rate is active.
  const MaskedX87Ordering order = MaskedX87Chop53::compare(loaded_rate, MaskedX87Chop53::load_i32(0));
  return AmbientChangeTerms{
      .frames = MaskedX87Chop53::ftol_i32_low_masked(MaskedX87Chop53::mul(loaded_rate, MaskedX87Chop53::load_i32(900))),
      .active = order == MaskedX87Ordering::Less || order == MaskedX87Ordering::Greater,
      .step_hundredths = MaskedX87Chop53::ftol_i32_low_masked(
          MaskedX87Chop53::mul(MaskedX87Chop53::load_f64(step.bits()), MaskedX87Chop53::load_i32(100))),
  };
}

std::int32_t read_cliff_back_impassability(const IniSection* section) {
  // A null section gives the same 0 as a missing key, so callers can pass the result of a failed
  // section lookup directly.
  if (section == nullptr) return 0;
  return section->read_int("CliffBackImpassability", 0);
}

GeneralRules GeneralRules::from_ini(const IniFile& ini) {
  GeneralRules r;
  read_jumpjet_controls(ini, r);
  // The position is looked up because the code must know whether the section exists.
  // section_or_empty would make a missing [General] look like one that is present but empty, and
  // the two are treated differently below.
  const std::optional<std::size_t> general_at = ini.section_position("General");
  const IniSection& g = general_at ? ini.section_at(*general_at) : IniSection::empty();
  // With no [General] this reads from the empty section, so the switches come out unset and the
  // flags are offered their defaults.
  read_general_switches(g, r);
  read_first_blocks(ini, r);
  // Returning here leaves the remaining fields at their defaults. Running the later readers on
  // empty sections would not be the same, because they would erase default names and lists and set
  // the electrocution animation to "ELECTRO".
  if (!general_at) return r;

  const IniSection& ai = ini.section_or_empty("AI");
  read_general_keys(g, r);
  read_ai_keys(g, ai, r);
  read_audio_visual_keys(ini.section_or_empty("AudioVisual"), ini.section_or_empty("CombatDamage"), r);
  read_electrocuted_anim(ini, r);
  read_last_blocks(ini.section_or_empty("IQ"), ai, r);
  return r;
}

const std::optional<std::string>& GeneralRules::infantry_death_anim(std::uint32_t kind) const {
  // The method returns a reference, so the empty answer needs an object that outlives the call. A
  // kind at or past kDeathKinds gets this shared empty value and the array is not touched.
  static const std::optional<std::string> kAbsent;
  return kind < kDeathKinds ? infantry_death_anims[kind] : kAbsent;
}

const std::optional<std::string>& GeneralRules::gate_sound(std::uint32_t index) const {
  static const std::optional<std::string> kAbsent;
  // The index is checked against the array size, so an index past the last gate sound gives the
  // shared empty value and no out-of-range access.
  return index < gate_sounds.size() ? gate_sounds[index] : kAbsent;
}

// Returns the names of the sounds that are set, first the single fields in table order, then the
// three lists. The views point into this object's strings and end with them, so the result must
// not be kept across a change to the rules. Repeated names are not removed.
std::vector<std::string_view> GeneralRules::sound_names() const {
  // The table stores the addresses of this object's fields, so it is rebuilt on each call and
  // cannot be static. A new single sound field shows up in the result only if it is also listed
  // here.
  const std::optional<std::string>* const singles[] = {
      &cloak_sound,
      &slaves_free_sound,
      &crate_money_sound,
      &crate_reveal_sound,
      &crate_fire_sound,
      &crate_armour_sound,
      &crate_speed_sound,
      &crate_unit_sound,
      &crate_promote_sound,
      &building_garrisoned_sound,
      &sell_sound,
      &base_under_attack_sound,
      &building_die_sound,
      &storm_sound,
      &dig_sound,
      &psychic_dominator_activate_sound,
      &genetic_mutator_activate_sound,
      &chute_sound,
      &bunker_walls_down_sound,
      &bunker_walls_up_sound,
      &gui_main_button_sound,
      &gui_move_in_sound,
      &gui_move_out_sound,
      &shell_button_slide_sound,
      &generic_beep,
      &gui_checkbox_sound,
      &gui_combo_open_sound,
      &gui_combo_close_sound,
      &chrono_in_sound,
      &chrono_out_sound,
      &impact_water_sound,
      &impact_land_sound,
      &gui_open_sound,
      &gui_close_sound,
      &disk_laser_charge_up,
      &create_unit_sound,
      &create_infantry_sound,
      &create_aircraft_sound,
      &game_closed_sound,
      &incoming_message_sound,
      &message_char_typed_sound,
      &system_error_sound,
      &options_changed_sound,
      &game_forming_sound,
      &player_left_sound,
      &player_joined_sound,
      &airstrike_abort_sound,
      &airstrike_attack_voice,
      &leave_bio_reactor_sound,
      &enter_bio_reactor_sound,
      &enter_grinder_sound,
      &sinking_sound,
      &score_anim_sound,
      &construction,
      &building_abandoned_sound,
      &building_drop,
      &building_damage_sound,
      &building_repaired_sound,
      &spy_plane_camera,
      &decloak_sound,
      &stop_sound,
      &guard_sound,
      &radar_on,
      &radar_off,
      &movie_on,
      &movie_off,
      &spy_sat_activation_sound,
      &spy_sat_deactivation_sound,
      &voice_ifv_repair,
      &start_planning_mode_sound,
      &end_planning_mode_sound,
      &add_planning_mode_command_sound,
      &place_beacon_sound,
      &time_warp_out_sound,
      &time_warp_in_sound,
      &cheer_sound,
      &scatter_sound,
      &scold_sound,
      &generic_click,
      &upgrade_veteran_sound,
      &upgrade_elite_sound,
      &gui_build_sound,
      &gui_tab_sound,
      &bomb_ticking_sound,
      &bomb_attach_sound,
      &psychic_reveal_activate_sound,
      &building_slam,
      &gate_sounds[0],
      &gate_sounds[1],
  };
  std::vector<std::string_view> names;
  // The reservation counts single fields that may turn out to be absent, so it is an upper bound
  // and the vector does not have to grow while it is filled.
  names.reserve(std::size(singles) + lightning_sounds.size() + credit_ticks.size() + ice.ice_crack_sounds.size());
  for (const std::optional<std::string>* field : singles) {
    // The first dereference reaches the optional, the second its string. Absent sounds are
    // skipped, so positions in the result do not correspond to positions in the table.
    if (*field) names.emplace_back(**field);
  }
  for (const std::string& n : lightning_sounds) names.emplace_back(n);
  for (const std::string& n : credit_ticks) names.emplace_back(n);
  for (const std::string& n : ice.ice_crack_sounds) names.emplace_back(n);
  return names;
}

}  // namespace rules::ruleset::general
