/*
 * Holds the reading and the queries of a warhead's combat settings. There are three separate ways
 * in: the nuke defaults and their pass, the general pass, and the binding of sound overrides once
 * a sound registry is at hand. The passes update stored values in place and may be repeated,
 * whereas the sound binding starts afresh on each call. The queries change nothing and work from
 * the arrays that the general pass fills, indexed by rank or by damage kind, so the order of the
 * key tables there is part of their contract.
 */
#include "rules/onyx_warhead_combat.h"

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "rules/sound_ini.h"
#include "util/ascii.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace rules::onyx_warhead_combat {

namespace {

// A rank key overrides the common key of the same pass; without the common
// key each rank keeps its value.
void read_ranked(const ini_parser::IniSection& section, std::string_view common_key,
                 const std::array<std::string_view, 3>& rank_keys, std::array<std::int32_t, 3>& entries) {
  // Read with an empty default rather than a stored value, so that an absent common key can be
  // told from a given one.
  const std::optional<std::int32_t> common = section.read_onyx_nullable_int(common_key, std::nullopt);
  for (std::size_t rank = 0; rank < entries.size(); ++rank) {
    // With stored values 0, 0, 0, a common value of 50 and a veteran value of 80 give 50, 80, 50.
    // A later pass holding just the elite key at 10 gives 50, 80, 10.
    entries[rank] = section.read_onyx_int(rank_keys[rank], common.value_or(entries[rank]));
  }
}

}  // namespace

// Seeds the defaults and must run before `read_nuke_pass`; run afterwards, it would overwrite what
// the INI gave.
void WarheadCombatRules::initialize_nuke(const std::optional<std::string>& nukeball) {
  pre_impact_anim = nukeball;
  nuke_flash_duration = 30;
}

void WarheadCombatRules::read_nuke_pass(const ini_parser::IniSection& section, const ResolvedAnim& pre_impact) {
  onyx_switch::OnyxReads onyx;
  nuke_flash_duration = section.read_onyx_nullable_int("NukeFlash.Duration", nuke_flash_duration);
  if (pre_impact) pre_impact_anim = *pre_impact;
  pre_impact_anim_moves = section.read_onyx_bool("PreImpactAnim.Moves", pre_impact_anim_moves);
}

void WarheadCombatRules::read_pass(const ini_parser::IniSection& section, const ResolvedAnim& warp_away,
                                   const ResolvedAnim& inf_death, const ResolvedTechnoList& suppress) {
  onyx_switch::OnyxReads onyx;
  mind_control_permanent = section.read_onyx_bool("MindControl.Permanent", mind_control_permanent);
  iron_curtain_duration = section.read_onyx_int("IronCurtain.Duration", iron_curtain_duration);
  iron_curtain_cap = section.read_onyx_int("IronCurtain.Cap", iron_curtain_cap);
  // Unwraps one layer, so a key resolved to none clears the animation.
  if (inf_death) inf_death_anim = *inf_death;
  sonar_duration = section.read_onyx_int("Sonar.Duration", sonar_duration);
  disable_weapons_duration = section.read_onyx_int("DisableWeapons.Duration", disable_weapons_duration);
  iron_curtain_flash = section.read_onyx_nullable_bool("IronCurtain.Flash", iron_curtain_flash);
  temporal_health_factor = section.read_onyx_double_bits("Temporal.HealthFactor", temporal_health_factor);
  // Stores the whole nested value, not its inner part, so "given as none" stays distinct from
  // "never given" for whoever reads the field.
  if (warp_away) temporal_warp_away = warp_away;
  deployed_damage = section.read_onyx_double_bits("Damage.Deployed", deployed_damage);
  malicious = section.read_onyx_bool("Malicious", malicious);
  prevent_scatter = section.read_onyx_bool("PreventScatter", prevent_scatter);
  bridge_absolute_destroyer = section.read_onyx_nullable_bool("BridgeAbsoluteDestroyer", bridge_absolute_destroyer);
  cell_spread_max_affect = section.read_onyx_int("CellSpread.MaxAffect", cell_spread_max_affect);
  damage_air_threshold = section.read_onyx_int("DamageAirThreshold", damage_air_threshold);
  unit_lost_suppress = section.read_onyx_bool("UnitLost.Suppress", unit_lost_suppress);
  death_weapon_suppress_vehicles =
      section.read_onyx_bool("DeathWeapon.SuppressVehicles", death_weapon_suppress_vehicles);
  death_weapon_suppress_infantry =
      section.read_onyx_bool("DeathWeapon.SuppressInfantry", death_weapon_suppress_infantry);
  // Replaces the list instead of adding to it; a given but empty list removes the earlier entries.
  if (suppress) death_weapon_suppress = *suppress;
  relative_damage_enabled = section.read_onyx_bool("RelativeDamage", relative_damage_enabled);
  // The order has to follow the numeric values of `DamageKind`, because `relative_damage` indexes
  // the same array with the kind cast to a number.
  constexpr std::array<std::string_view, 5> kRelativeKeys = {"RelativeDamage.Buildings", "RelativeDamage.Aircraft",
                                                             "RelativeDamage.Infantry", "RelativeDamage.Vehicles",
                                                             "RelativeDamage.Terrain"};
  for (std::size_t kind = 0; kind < kRelativeKeys.size(); ++kind) {
    relative_damage_by_kind[kind] = section.read_onyx_int(kRelativeKeys[kind], relative_damage_by_kind[kind]);
  }
  flash_duration = section.read_onyx_int("Flash.Duration", flash_duration);
  allow_zero_damage = section.read_onyx_bool("AllowZeroDamage", allow_zero_damage);
  read_ranked(section, "Culling.BelowHealth",
              {"Culling.RookieBelowHealth", "Culling.VeteranBelowHealth", "Culling.EliteBelowHealth"},
              culling_below_health);
  read_ranked(section, "Culling.Chance", {"Culling.RookieChance", "Culling.VeteranChance", "Culling.EliteChance"},
              culling_chance);
}

void WarheadCombatRules::bind_sound_overrides(const ini_parser::IniSection* section,
                                              const sound_ini::SoundRegistry& sounds) {
  // Cleared before the null check, so a call without a section leaves no override from an earlier
  // binding.
  die_sound_override.reset();
  voice_die_override.reset();
  if (section == nullptr) return;
  onyx_switch::OnyxReads onyx;
  die_sound_override = sounds.read_onyx_reference(*section, "DieSound.Override");
  voice_die_override = sounds.read_onyx_reference(*section, "VoiceDie.Override");
}

Culling WarheadCombatRules::culling(std::size_t rank) const {
  // Ranks 0 to 2 are valid; anything higher is a caller's error and is caught before the arrays
  // are indexed.
  if (rank >= culling_below_health.size()) util::invariant_failed("culling rank is rookie, veteran or elite");
  return {culling_below_health[rank], culling_chance[rank]};
}

std::optional<std::int32_t> WarheadCombatRules::relative_damage(std::optional<DamageKind> kind,
                                                                std::int32_t current_health,
                                                                std::optional<std::int32_t> full_strength) const {
  // An empty result means the feature is off, which callers must tell apart from 0: that is the
  // answer when it is on but yields no damage.
  if (!relative_damage_enabled) return std::nullopt;
  if (!kind) return 0;
  const std::int32_t percent = relative_damage_by_kind[static_cast<std::size_t>(*kind)];
  // A negative percentage is taken of the current health, and dividing by -100 makes the result
  // positive: -25 at 200 health gives -5000 / -100 = 50. The product wraps at 32 bits instead of
  // being undefined on overflow.
  if (percent < 0) return util::wrapping::mul(percent, current_health) / -100;
  // A positive percentage is taken of the full strength: 50 of 400 gives 200. Division drops the
  // fraction, so 33 of 10 gives 3. Without a known full strength the result is 0.
  if (percent > 0 && full_strength) return util::wrapping::mul(percent, *full_strength) / 100;
  return 0;
}

// The two flags cover whole categories and are tried first; vehicles and infantry they do not
// cover, and all other categories, depend on the list. Ids match in any letter case, but the
// category must be the same.
bool WarheadCombatRules::suppresses_death_weapon(object_type::ObjectCategory category, std::string_view name) const {
  if (category == object_type::ObjectCategory::Vehicle && death_weapon_suppress_vehicles) return true;
  if (category == object_type::ObjectCategory::Infantry && death_weapon_suppress_infantry) return true;
  for (const TechnoTypeReference& type : death_weapon_suppress) {
    if (type.category == category && util::ascii::equals_ignore_case(type.id, name)) return true;
  }
  return false;
}

}  // namespace rules::onyx_warhead_combat
