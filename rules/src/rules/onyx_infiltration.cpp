/*
 * Folds one INI pass into a building type's infiltration rules and decides whether saboteurs can
 * act on it. Each read takes the field's present value as its fallback, so passes layer and a
 * later one changes only what it gives. The sabotage test then weighs the stored override against
 * facts of the type itself.
 */
#include "rules/onyx_infiltration.h"

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

namespace rules::onyx_infiltration {

void InfiltrationTypeRules::read_pass(const ini_parser::IniSection& section,
                                      const ResolvedSuperWeapon& super_weapon_name) {
  onyx_switch::OnyxReads onyx;
  const std::array<std::pair<std::string_view, bool*>, 12> flags = {{
      {"SpyEffect.Custom", &custom},
      {"SpyEffect.RevealProduction", &reveal_production},
      {"SpyEffect.ResetSuperweapons", &reset_super_weapons},
      {"SpyEffect.ResetRadar", &reset_radar},
      {"SpyEffect.RevealRadar", &reveal_radar},
      {"SpyEffect.KeepRadar", &keep_radar},
      {"SpyEffect.UnitVeterancy", &unit_veterancy},
      {"SpyEffect.InfantryVeterancy", &infantry_veterancy},
      {"SpyEffect.VehicleVeterancy", &vehicle_veterancy},
      {"SpyEffect.NavalVeterancy", &naval_veterancy},
      {"SpyEffect.AircraftVeterancy", &aircraft_veterancy},
      {"SpyEffect.BuildingVeterancy", &building_veterancy},
  }};
  for (const auto& [key, flag] : flags) *flag = section.read_onyx_bool(key, *flag);
  power_outage_duration = section.read_onyx_int("SpyEffect.PowerOutageDuration", power_outage_duration);
  sabotage_delay = section.read_onyx_int("SpyEffect.SabotageDelay", sabotage_delay);
  stolen_money_amount = section.read_onyx_int("SpyEffect.StolenMoneyAmount", stolen_money_amount);
  stolen_money_percentage = section.read_onyx_float_bits("SpyEffect.StolenMoneyPercentage", stolen_money_percentage);
  undo_reverse_engineer = section.read_onyx_bool("SpyEffect.UndoReverseEngineer", undo_reverse_engineer);
  // The outer optional says whether to assign at all; an engaged outer with an empty inner clears
  // the stored name.
  if (super_weapon_name) super_weapon = *super_weapon_name;
  super_weapon_permanent = section.read_onyx_bool("SpyEffect.SuperWeaponPermanent", super_weapon_permanent);
  // A list that is given replaces the whole mask instead of adding to it.
  if (const auto indexes = section.read_onyx_int_list("SpyEffect.StolenTechIndex"); indexes && !indexes->empty()) {
    std::uint32_t set = 0;
    for (const std::int32_t index : *indexes) {
      // Shifting a 32-bit value by 32 or more is undefined, hence the range check. Indexes 1, 3
      // and 40 give 2 | 8 = 10, and 40 alone gives 0.
      if (index >= 0 && index <= 31) set |= 1u << index;
    }
    stolen_tech = set;
  }
  immune_to_saboteurs = section.read_onyx_nullable_bool("ImmuneToSaboteurs", immune_to_saboteurs);
}

bool InfiltrationTypeRules::sabotagable(const SabotageFacts& type) const {
  bool immune = false;
  // Tests presence, not value: a stored false makes the type sabotagable even when `can_c4` is
  // false.
  if (immune_to_saboteurs) {
    immune = *immune_to_saboteurs;
  } else if (type.can_be_occupied && type.tech_level == -1) {
    immune = true;
  } else {
    immune = !type.can_c4;
  }
  return !immune;
}

}  // namespace rules::onyx_infiltration
