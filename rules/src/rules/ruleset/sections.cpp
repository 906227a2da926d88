/*
 * Fills typed rule records from the sections of a parsed INI file. The from_ini readers start from
 * a default-built record and pass its own values as fallbacks, so a missing section or key leaves
 * the defaults standing. The read_pass readers take one section per call; the prism and spotlight
 * ones fall back on the values already held, so their result depends on the order of passes. The
 * wall and gate queries work on names and overlay numbers stored earlier and read no INI data.
 */
#include "rules/ruleset/sections.h"

#include "rules/ice_rules.h"
#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "rules/ruleset.h"
#include "util/ascii.h"
#include "util/native_x87/masked.h"

namespace rules::ruleset::sections {

namespace {

using util::native_x87::MaskedX87Chop53;

// An absent key and an empty result look the same to callers: both arrive as an empty vector.
std::vector<std::int32_t> int_list(const ini_parser::IniSection& section, std::string_view key) {
  return section.read_int_list(key).value_or(std::vector<std::int32_t>{});
}

// An unset name matches nothing, not even an empty `name`, because the optional is tested before
// it is dereferenced. Case is ignored for ASCII letters.
bool same_name(const std::optional<std::string>& stored, std::string_view name) {
  return stored && util::ascii::equals_ignore_case(*stored, name);
}

// The 16.16 fixed-point value of a double read with `fallback`.
std::int32_t fixed_point(const ini_parser::IniSection& section, std::string_view key, double fallback) {
  // The fallback is a plain double that goes through the same conversion as a value from the file:
  // 1.0 becomes 65536. Passing an already converted field here would scale it twice.
  return ice_rules::weight(section.read_double(key, fallback));
}

}  // namespace

DifficultyRules DifficultyRules::read_pass(const ini_parser::IniSection& section) {
  // Starts from a fresh record instead of an earlier one, so a key set in a previous pass and
  // absent from this section returns to its default. PrismSupportRules::read_pass carries values
  // over instead.
  DifficultyRules d;
  d.firepower = section.read_double("FirePower", d.firepower);
  d.ground_speed = section.read_double("Groundspeed", d.ground_speed);
  d.air_speed = section.read_double("Airspeed", d.air_speed);
  d.armor = section.read_double("Armor", d.armor);
  d.rof = section.read_double("ROF", d.rof);
  d.cost = section.read_double("Cost", d.cost);
  d.repair_delay = section.read_double("RepairDelay", d.repair_delay);
  d.build_delay = section.read_double("BuildDelay", d.build_delay);
  d.build_time = section.read_double("BuildTime", d.build_time);
  d.destroy_walls = section.read_bool("DestroyWalls", d.destroy_walls);
  return d;
}

// Works on a copy of `current`, so the caller's record is untouched and the integer keys at the
// end keep their earlier values when absent. The INI holds a factor while the record holds a whole
// percent: a key of 1.5 is stored as 150.
PrismSupportRules PrismSupportRules::read_pass(const PrismSupportRules& current,
                                               const ini_parser::IniSection& general) {
  constexpr std::string_view kModifier = "PrismSupportModifier";
  PrismSupportRules next = current;
  // With Onyx the default is the percent turned back into a factor; the
  // retail engine reads the percent itself, so an absent key multiplies it.
  const auto stored = MaskedX87Chop53::load_i32(current.modifier);
  // Matters only when the key is absent. From a stored 150, Onyx falls back on 1.5, which scales
  // back to 150; the retail path falls back on 150.0, which becomes 15000. The masked x87 helpers
  // do the arithmetic because ordinary double operators may round differently.
  const auto fallback = onyx_switch::onyx_way() ? MaskedX87Chop53::div(stored, MaskedX87Chop53::load_i32(100)) : stored;
  const auto read =
      general.read_double_bits(kModifier, NativeF64Bits::from_bits(MaskedX87Chop53::store_f64_masked_chop(fallback)));
  next.modifier = MaskedX87Chop53::ftol_i32_low_masked(
      MaskedX87Chop53::mul(MaskedX87Chop53::load_f64(read.bits()), MaskedX87Chop53::load_i32(100)));
  // The fallback result must not reach npatch_modifier. It changes only in a pass that names the
  // key, so it keeps the last value really given while `modifier` may be rescaled by passes
  // without it.
  if (general.is_present(kModifier)) {
    onyx_switch::note_found(general.name(), kModifier);
    next.npatch_modifier = next.modifier;
  }
  next.max = general.read_int("PrismSupportMax", current.max);
  next.delay = general.read_int("PrismSupportDelay", current.delay);
  next.duration = general.read_int("PrismSupportDuration", current.duration);
  return next;
}

// A non-empty configured list replaces the four built-in overlay numbers instead of adding to
// them. With a list of {2, 26}, overlay 243 is no wall; with an empty list it is.
bool GeneralBuildingTypes::is_wall_overlay(std::uint32_t overlay) const {
  if (!overlay_walls.empty()) {
    // The entries are bytes widened for the comparison, so an overlay number above 255 cannot
    // match a configured list.
    for (std::uint8_t wall : overlay_walls) {
      if (wall == overlay) return true;
    }
    return false;
  }
  return overlay == 2 || overlay == 26 || overlay == 243 || overlay == 250;
}

// Falls back side by side, not for the list as a whole. With a configured list of {40}, side 0
// gives 40 and side 1 gives 26 from the built-in table.
std::uint32_t GeneralBuildingTypes::wall_overlay_for_side(std::size_t side) const {
  if (side < overlay_walls.size()) return overlay_walls[side];
  constexpr std::array<std::uint32_t, 4> kRetail = {2, 26, 243, 250};
  // The clamp keeps the index inside the table, so side 4 and above share the last entry, 250. The
  // explicit template argument is needed because `side` and the literal 3 have different types.
  return kRetail[std::min<std::size_t>(side, 3)];
}

// The wall tower counts for this wall only; the elm and side checks look at gates alone.
bool GeneralBuildingTypes::stands_on_ash_wall(std::string_view name) const {
  return same_name(wall_tower, name) || same_name(ash_gate_one, name) || same_name(ash_gate_two, name);
}

bool GeneralBuildingTypes::stands_on_elm_wall(std::string_view name) const {
  return same_name(elm_gate_one, name) || same_name(elm_gate_two, name);
}

// Each list has its own bounds check before indexing, since the two may differ in length. A side
// beyond both lists gives false.
bool GeneralBuildingTypes::stands_on_side_wall(std::size_t side, std::string_view name) const {
  return (side < side_gate_one.size() && same_name(side_gate_one[side], name)) ||
         (side < side_gate_two.size() && same_name(side_gate_two[side], name));
}

ProductionRules ProductionRules::from_ini(const ini_parser::IniFile& rules) {
  ProductionRules p;
  const ini_parser::IniSection* general = rules.section("General");
  // Without [General] the defaults are returned as they are, and the pointer is not used.
  if (general == nullptr) return p;
  // These four fields are kept in single precision, so a value read as a double is narrowed on the
  // way in. The two build speed fields below keep all 64 bits.
  p.min_low_power_production_speed =
      general->read_double_to_float("MinLowPowerProductionSpeed", p.min_low_power_production_speed);
  p.max_low_power_production_speed =
      general->read_double_to_float("MaxLowPowerProductionSpeed", p.max_low_power_production_speed);
  p.low_power_penalty_modifier = general->read_double_to_float("LowPowerPenaltyModifier", p.low_power_penalty_modifier);
  p.multiple_factory = general->read_double_to_float("MultipleFactory", p.multiple_factory);
  p.build_speed = general->read_double_bits("BuildSpeed", p.build_speed);
  p.wall_build_speed_coefficient =
      general->read_double_bits("WallBuildSpeedCoefficient", p.wall_build_speed_coefficient);
  return p;
}

ElevationModel ElevationModel::from_ini(const ini_parser::IniFile& rules) {
  // section_or_empty gives a reference, so no null check is needed here: with no such section each
  // read falls back on the default in `e`.
  const ini_parser::IniSection& s = rules.section_or_empty("ElevationModel");
  ElevationModel e;
  e.increment = s.read_int("ElevationIncrement", e.increment);
  e.increment_bonus = s.read_double_bits("ElevationIncrementBonus", e.increment_bonus);
  e.bonus_cap = s.read_double_bits("ElevationBonusCap", e.bonus_cap);
  return e;
}

GarrisonRules GarrisonRules::from_ini(const ini_parser::IniFile& rules) {
  const ini_parser::IniSection& s = rules.section_or_empty("CombatDamage");
  GarrisonRules g;
  // Multipliers are narrowed to single precision, while ranges are read as whole numbers. No
  // limits are applied, so zero or negative input is stored as read.
  g.occupy_damage_multiplier = s.read_double_to_float("OccupyDamageMultiplier", g.occupy_damage_multiplier);
  g.occupy_rof_multiplier = s.read_double_to_float("OccupyROFMultiplier", g.occupy_rof_multiplier);
  g.occupy_weapon_range = s.read_int("OccupyWeaponRange", g.occupy_weapon_range);
  g.bunker_damage_multiplier = s.read_double_to_float("BunkerDamageMultiplier", g.bunker_damage_multiplier);
  g.bunker_rof_multiplier = s.read_double_to_float("BunkerROFMultiplier", g.bunker_rof_multiplier);
  g.bunker_weapon_range_bonus = s.read_int("BunkerWeaponRangeBonus", g.bunker_weapon_range_bonus);
  g.open_topped_damage_multiplier =
      s.read_double_to_float("OpenToppedDamageMultiplier", g.open_topped_damage_multiplier);
  g.open_topped_range_bonus = s.read_int("OpenToppedRangeBonus", g.open_topped_range_bonus);
  return g;
}

BridgeRules BridgeRules::from_ini(const ini_parser::IniFile& rules) {
  BridgeRules b;
  // The sound stays unset when no name is read, which keeps "no sound given" apart from a real
  // name. A name is stored in capitals, so later comparisons must use capitals too or ignore case.
  if (const auto sound = rules.section_or_empty("AudioVisual").read_name("RepairBridgeSound", 128)) {
    b.repair_sound = util::ascii::uppercase(*sound);
  }
  // Comes from a different section than the sound, so either may be missing without affecting the
  // other.
  b.strength = rules.section_or_empty("CombatDamage").read_int("BridgeStrength", b.strength);
  return b;
}

RadiationRules RadiationRules::from_ini(const ini_parser::IniFile& rules) {
  RadiationRules r;
  const ini_parser::IniSection* s = rules.section("Radiation");
  if (s == nullptr) return r;
  r.color = s->read_color_rgb("RadColor", r.color);
  // The callable writes straight into `r`, and the value helios_read returns is ignored. These
  // seven fields keep their defaults if the callable is not run, so keys that must be read
  // regardless belong outside it.
  onyx_switch::helios_read([&] {
    r.use_global_application_delay = s->read_bool("UseGlobalRadApplicationDelay", r.use_global_application_delay);
    r.application_delay_building = s->read_int("RadApplicationDelay.Building", r.application_delay_building);
    r.building_damage_max_count = s->read_int("RadBuildingDamageMaxCount", r.building_damage_max_count);
    r.site_warhead_detonate = s->read_bool("RadSiteWarhead.Detonate", r.site_warhead_detonate);
    r.site_warhead_detonate_full = s->read_bool("RadSiteWarhead.Detonate.Full", r.site_warhead_detonate_full);
    r.has_owner = s->read_bool("RadHasOwner", r.has_owner);
    r.has_invoker = s->read_bool("RadHasInvoker", r.has_invoker);
    return 0;
  });
  r.duration_multiple = s->read_int("RadDurationMultiple", r.duration_multiple);
  // The three delays clamped with std::max are at least 1: input of 0 or -5 is stored as 1. The
  // duration multiple and the maximum level have no such floor.
  r.application_delay = std::max(s->read_int("RadApplicationDelay", r.application_delay), 1);
  r.level_max = s->read_int("RadLevelMax", r.level_max);
  r.level_delay = std::max(s->read_int("RadLevelDelay", r.level_delay), 1);
  r.light_delay = std::max(s->read_int("RadLightDelay", r.light_delay), 1);
  r.level_factor = s->read_double_bits("RadLevelFactor", r.level_factor);
  // The fallback is written as a double because r.light_factor is already fixed point. It equals
  // 6554 / 65536, so an absent key gives the same 6554 as the field's default.
  r.light_factor = fixed_point(*s, "RadLightFactor", 0.100006103515625);
  r.tint_factor = fixed_point(*s, "RadTintFactor", 1.0);
  return r;
}

ParadropList ParadropList::read_counts(const ini_parser::IniSection& section, std::string_view key) {
  ParadropList list;
  // The switch picks the list parser, so the same text may yield different counts in the two
  // modes. Both branches end in an empty list when the key is absent.
  if (onyx_switch::onyx_way()) {
    list.counts = onyx_switch::not_onyx_read([&] {
                    return section.read_onyx_int_list(key);
                  }).value_or(std::vector<std::int32_t>{});
  } else {
    list.counts = int_list(section, key);
  }
  return list;
}

AiIonCannonValues AiIonCannonValues::read(const ini_parser::IniSection& section) {
  AiIonCannonValues values;
  // Slot i belongs to kKeys[i]. An absent key leaves an empty list in its own slot, so later lists
  // do not shift.
  for (std::size_t i = 0; i < kKeys.size(); ++i) values.values[i] = int_list(section, kKeys[i]);
  return values;
}

}  // namespace rules::ruleset::sections

namespace rules::ruleset {

// Updates the record in place with its current values as fallbacks. Successive passes therefore
// layer: a later section changes only the keys it names.
void SpotlightRules::read_pass(const ini_parser::IniSection& general) {
  movement_radius = general.read_int("SpotlightMovementRadius", movement_radius);
  location_radius = general.read_int("SpotlightLocationRadius", location_radius);
  speed = general.read_double_bits("SpotlightSpeed", speed);
  acceleration = general.read_double_bits("SpotlightAcceleration", acceleration);
  angle = general.read_double_bits("SpotlightAngle", angle);
  radius = general.read_int("SpotlightRadius", radius);
}

}  // namespace rules::ruleset
