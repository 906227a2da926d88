/*
 * Builds one ObjectBehaviourKeys from an INI section, key by key. The record starts out with the
 * initialisers in the header, and most reads pass the field's current value as the fallback, so
 * those initialisers serve as the defaults. Where the default depends on the category or on
 * another key, the fallback is computed here instead. Keys read for some categories only are left
 * at their initialiser for the others. Some reads are handed to helios_read as callables, while
 * the rest call the section directly.
 */
#include "rules/object_type/behaviour.h"

#include <algorithm>
#include <array>
#include <utility>

#include "rules/helios_values.h"
#include "rules/ini_parser.h"
#include "rules/object_type/group_keys.h"
#include "util/ascii.h"
#include "util/log.h"

namespace rules::object_type {

namespace {

using group_keys::read_name;
using onyx_switch::helios_read;
using util::ascii::equals_ignore_case;

constexpr std::string_view kTarget = "rules::object_type";

// Spellings are matched without regard to ASCII case. A new SelfHealGainType value needs a row
// here and a mention in the warning below, which lists the accepted words by hand.
constexpr std::array<std::pair<std::string_view, SelfHealGainType>, 3> kSelfHealGainTypes = {{
    {"noheal", SelfHealGainType::NoHeal},
    {"infantry", SelfHealGainType::Infantry},
    {"units", SelfHealGainType::Units},
}};

// Text outside the table is logged with the section name and gives none, not NoHeal, so a misspelt
// value stays distinct from an explicit noheal.
std::optional<SelfHealGainType> read_self_heal_gain_type(const ini_parser::IniSection& section) {
  return helios_read([&] {
    return section.read_helios_nullable_with<SelfHealGainType>(
        "SelfHealGainType", std::nullopt, [&](std::string_view text) -> std::optional<SelfHealGainType> {
          for (const auto& [spelling, kind] : kSelfHealGainTypes) {
            if (equals_ignore_case(text, spelling)) return kind;
          }
          util::log::warn(kTarget, "[{}] SelfHealGainType={}: expected noheal, infantry or units", section.name(),
                          text);
          return std::nullopt;
        });
  });
}

std::optional<std::string> read_shield_type(const ini_parser::IniSection& section) {
  auto name = helios_read([&] { return read_name(section, "ShieldType", 128); });
  if (name && (equals_ignore_case(*name, "none") || equals_ignore_case(*name, "<none>"))) return std::nullopt;
  return name;
}

// Callers pass the field's own value as the fallback, which keeps the header initialiser the
// single place where such a default is written.
bool helios_bool(const ini_parser::IniSection& section, std::string_view key, bool fallback) {
  return helios_read([&] { return section.read_bool(key, fallback); });
}

// Keeps three states apart: true, false and not given. Use helios_bool where a plain default is
// enough.
std::optional<bool> read_helios_nullable_bool(const ini_parser::IniSection& section, std::string_view key) {
  return helios_read(
      [&] { return section.read_helios_nullable_with<bool>(key, std::nullopt, helios_values::parse_optional_bool); });
}

// The switch selects which list parser reads the key. When the parser returns no list, the result
// is an empty vector, so an absent list and an empty one look the same afterwards.
std::vector<std::int32_t> read_debris_maximums(const ini_parser::IniSection& section) {
  const auto list =
      onyx_switch::onyx_way() ? section.read_onyx_int_list("DebrisMaximums") : section.read_int_list("DebrisMaximums");
  return list.value_or(std::vector<std::int32_t>{});
}

}  // namespace

// The category acts in two ways: it sets some fallbacks, and it decides whether some keys are read
// at all. With none of the keys given, a building gets Parasiteable false, CanC4 true and
// TogglePower true, while infantry gets true, false and false.
ObjectBehaviourKeys ObjectBehaviourKeys::read(std::string_view, const ini_parser::IniSection& section,
                                              ObjectCategory category) {
  const bool infantry = category == ObjectCategory::Infantry;
  const bool vehicle = category == ObjectCategory::Vehicle;
  const bool building = category == ObjectCategory::Building;
  const auto& s = section;
  ObjectBehaviourKeys b;
  b.self_heal_gain_type = read_self_heal_gain_type(s);

  b.shield_type = read_shield_type(s);
  b.digital_display_types = helios_read([&] { return group_keys::read_trimmed_list(s, "DigitalDisplayTypes", 256); });
  b.health_bar_permanent = helios_bool(s, "HealthBar.Permanent", b.health_bar_permanent);
  b.health_bar_hide = helios_bool(s, "HealthBar.Hide", b.health_bar_hide);
  b.health_bar_hide_pips = helios_bool(s, "HealthBar.HidePips", b.health_bar_hide_pips);
  b.health_bar_permanent_pip_scale = helios_bool(s, "HealthBar.Permanent.PipScale", b.health_bar_permanent_pip_scale);
  b.digital_display_disable = helios_bool(s, "DigitalDisplay.Disable", b.digital_display_disable);
  b.passenger_deletion = helios_passenger_deletion::PassengerDeletionSettings::from_section(s);
  b.auto_death = helios_auto_death::AutoDeathTypeSettings::from_section(s);
  b.digital_display_health_fake_at_disguise = read_helios_nullable_bool(s, "DigitalDisplay.Health.FakeAtDisguise");

  b.laser_target_color = helios_read([&] { return s.read_onyx_nullable_int("LaserTargetColor", std::nullopt); });
  // The callback supplies the colour parser; the fallback is none, so an unset colour is not
  // confused with black.
  b.airstrike_line_color = helios_read([&] {
    return s.read_helios_nullable_with<ini_value::Rgb>(
        "AirstrikeLineColor", std::nullopt, [](std::string_view text) { return ini_value::parse_helios_color(text); });
  });
  b.aux_sound1 = read_name(s, "AuxSound1", 128);
  b.aux_sound2 = read_name(s, "AuxSound2", 128);

  b.voice_die = group_keys::read_list(s, "VoiceDie", 128);
  b.die_sound = group_keys::read_list(s, "DieSound", 128);
  b.crashing_sound = read_name(s, "CrashingSound", 128);
  b.voice_crashing = read_name(s, "VoiceCrashing", 128);
  b.impact_water_sound = read_name(s, "ImpactWaterSound", 128);
  b.impact_land_sound = read_name(s, "ImpactLandSound", 128);
  b.deploy_sound = read_name(s, "DeploySound", 128);
  b.undeploy_sound = read_name(s, "UndeploySound", 128);
  b.packup_sound = read_name(s, "PackupSound", 128);
  b.enter_transport_sound = read_name(s, "EnterTransportSound", 128);
  b.leave_transport_sound = read_name(s, "LeaveTransportSound", 128);
  b.chrono_in_sound = read_name(s, "ChronoInSound", 128);
  b.chrono_out_sound = read_name(s, "ChronoOutSound", 128);

  b.naval_targeting = s.read_int("NavalTargeting", b.naval_targeting);
  b.land_targeting = s.read_int("LandTargeting", b.land_targeting);
  b.underwater = s.read_bool("Underwater", b.underwater);
  // The fallback comes from the category because the header initialiser, true, is not the default
  // for buildings.
  b.parasiteable = s.read_bool("Parasiteable", !building);
  b.suppression_threshold = s.read_int("SuppressionThreshold", b.suppression_threshold);
  b.reselect_if_limboed = s.read_bool("ReselectIfLimboed", b.reselect_if_limboed);
  b.rejoin_team_if_limboed = s.read_bool("RejoinTeamIfLimboed", b.rejoin_team_if_limboed);
  b.unnatural = s.read_bool("Unnatural", b.unnatural);
  b.natural = s.read_bool("Natural", b.natural);
  b.pushy = s.read_bool("Pushy", b.pushy);
  b.berserk_friendly = s.read_bool("BerserkFriendly", b.berserk_friendly);
  b.mobile_fire = s.read_bool("MobileFire", b.mobile_fire);
  b.hunter_seeker = s.read_bool("HunterSeeker", b.hunter_seeker);
  // For other categories the key is ignored even if the section has it.
  if (vehicle) b.non_vehicle = s.read_bool("NonVehicle", b.non_vehicle);
  if (building) {
    b.emp_pulse_cannon = s.read_bool("EMPulseCannon", b.emp_pulse_cannon);
    // The literal true is deliberate: the field starts false for the sake of other categories, so
    // passing the field itself, as the neighbouring lines do, would change the default for
    // buildings.
    b.has_stupid_guard_mode = s.read_bool("HasStupidGuardMode", true);
    b.tick_tank = s.read_bool("TickTank", b.tick_tank);
    b.artillary = s.read_bool("Artillary", b.artillary);
  }
  if (infantry) b.jump_jet_turn = s.read_bool("JumpJetTurn", b.jump_jet_turn);
  b.has_turret_tooltips = s.read_bool("HasTurretTooltips", b.has_turret_tooltips);
  b.drainable = s.read_bool("Drainable", b.drainable);
  b.produce_cash_startup = s.read_int("ProduceCashStartup", b.produce_cash_startup);
  b.produce_cash_amount = s.read_int("ProduceCashAmount", b.produce_cash_amount);
  b.produce_cash_delay = s.read_int("ProduceCashDelay", b.produce_cash_delay);
  b.overpowerable = s.read_bool("Overpowerable", b.overpowerable);
  b.attack_friendlies = s.read_bool("AttackFriendlies", b.attack_friendlies);
  b.attack_cursor_on_friendlies = s.read_bool("AttackCursorOnFriendlies", b.attack_cursor_on_friendlies);
  b.sabotage_cursor = s.read_bool("SabotageCursor", b.sabotage_cursor);
  // Infantry keep false in this field even when their section has a C4 key.
  if (!infantry) b.c4 = s.read_bool("C4", b.c4);
  // This value also feeds allows_airstrike. A building with neither CanC4 nor AllowAirstrike
  // allows airstrikes whatever flag is passed; a vehicle with neither key allows them only when
  // the flag is clear.
  b.can_c4 = s.read_bool("CanC4", building);
  // Has no fallback, since allows_airstrike must tell an unset key from an explicit false.
  b.allow_airstrike = helios_read([&] { return s.read_bool_value("AllowAirstrike"); });
  b.eligible_for_delay_kill = s.read_bool("EligibleForDelayKill", b.eligible_for_delay_kill);
  b.invisible = s.read_bool("Invisible", b.invisible);
  b.legal_target = s.read_bool("LegalTarget", b.legal_target);
  b.invisible_in_game = s.read_bool("InvisibleInGame", b.invisible_in_game);
  b.place_anywhere = s.read_bool("PlaceAnywhere", b.place_anywhere);
  // The length limit here is 60, not the 128 used for the sound names.
  b.to_tile = read_name(s, "ToTile", 60);
  b.unit_repair = s.read_bool("UnitRepair", b.unit_repair);
  b.unit_reload = s.read_bool("UnitReload", b.unit_reload);
  b.bunker = s.read_bool("Bunker", b.bunker);
  b.helipad = s.read_bool("Helipad", b.helipad);
  b.number_of_docks = s.read_int("NumberOfDocks", b.number_of_docks);
  b.toggle_power = s.read_bool("TogglePower", building);
  b.infantry_gain_self_heal = s.read_int("InfantryGainSelfHeal", b.infantry_gain_self_heal);
  b.units_gain_self_heal = s.read_int("UnitsGainSelfHeal", b.units_gain_self_heal);
  b.powered = s.read_bool("Powered", b.powered);
  b.powered_special = s.read_bool("PoweredSpecial", b.powered_special);
  b.can_disguise = s.read_bool("CanDisguise", b.can_disguise);
  b.perma_disguise = s.read_bool("PermaDisguise", b.perma_disguise);
  b.detect_disguise = s.read_bool("DetectDisguise", b.detect_disguise);
  b.disguise_when_still = s.read_bool("DisguiseWhenStill", b.disguise_when_still);
  b.wall = s.read_bool("Wall", b.wall);
  b.unsellable = s.read_bool("Unsellable", b.unsellable);
  b.click_repairable = s.read_bool("ClickRepairable", b.click_repairable);
  b.selectable = s.read_bool("Selectable", b.selectable);
  b.is_selectable_combatant = s.read_bool("IsSelectableCombatant", b.is_selectable_combatant);
  b.reveal_to_all = s.read_bool("RevealToAll", b.reveal_to_all);
  // SpeedType is read just to derive the next default and is not stored in this record. It has to
  // come before WaterBound, whose explicit value still wins: SpeedType=Float alone gives true, but
  // adding WaterBound=no gives false.
  const auto speed_type = s.read_name("SpeedType", 128);
  b.water_bound = s.read_bool("WaterBound", speed_type && equals_ignore_case(*speed_type, "Float"));
  b.naval = s.read_bool("Naval", b.naval);
  b.number_impassable_rows = s.read_int("NumberImpassableRows", b.number_impassable_rows);

  b.has_spotlight = s.read_bool("HasSpotlight", b.has_spotlight);
  b.natural_particle_location = s.read_coord_tokens("NaturalParticleLocation", b.natural_particle_location);
  b.debris_maximums = read_debris_maximums(s);
  b.close_range = s.read_bool("CloseRange", b.close_range);
  b.stupid_hunt = s.read_bool("StupidHunt", b.stupid_hunt);
  b.default_to_guard_area = s.read_bool("DefaultToGuardArea", b.default_to_guard_area);
  b.cyborg = s.read_bool("Cyborg", b.cyborg);
  if (infantry) {
    b.is_web_immune = s.read_bool("IsWebImmune", b.is_web_immune);
    b.use_own_name = s.read_bool("UseOwnName", b.use_own_name);
  }
  b.no_shadow = s.read_bool("NoShadow", b.no_shadow);
  b.cloakable = s.read_bool("Cloakable", b.cloakable);
  b.cloaking_speed = s.read_int("CloakingSpeed", b.cloaking_speed);
  b.cloak_stop = s.read_bool("CloakStop", b.cloak_stop);
  // Keeps the low byte, so values outside 0 to 255 wrap instead of being clamped: 256 becomes 0,
  // 300 becomes 44 and -1 becomes 255. The fallback 20 repeats the header initialiser, so change
  // both together.
  b.cloak_radius_in_cells =
      static_cast<std::uint8_t>(static_cast<std::uint32_t>(s.read_int("CloakRadiusInCells", 20)) & 0xFFu);
  b.cloak_generator = s.read_bool("CloakGenerator", b.cloak_generator);
  return b;
}

// The field keeps the raw INI number, so code that needs a usable dock count should call this: 0
// and -3 give 1, 300 gives 256.
std::int32_t ObjectBehaviourKeys::dock_contact_capacity() const { return std::clamp(number_of_docks, 1, 256); }

}  // namespace rules::object_type
