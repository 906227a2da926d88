#pragma once

// A building type's infiltration rules: what a spy or another infiltrator
// causes on entering it, and whether saboteurs can act on it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/saved_real.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::onyx_infiltration {

// "SpyEffect.SuperWeapon" as resolved: not given (kept), none (cleared) or
// a super weapon type's name.
using ResolvedSuperWeapon = std::optional<std::optional<std::string>>;

// What the building's own type says about sabotage.
struct SabotageFacts {
  bool can_be_occupied = false;  // "CanBeOccupied"
  std::int32_t tech_level = 0;
  bool can_c4 = true;  // "CanC4"
};

struct InfiltrationTypeRules {
  bool custom = false;
  bool reveal_production = false;
  bool reset_super_weapons = false;
  bool reset_radar = false;
  bool reveal_radar = false;
  bool keep_radar = false;
  bool unit_veterancy = false;
  bool infantry_veterancy = false;
  bool vehicle_veterancy = false;
  bool naval_veterancy = false;
  bool aircraft_veterancy = false;
  bool building_veterancy = false;
  bool undo_reverse_engineer = false;
  bool super_weapon_permanent = false;
  std::optional<std::string> super_weapon;
  std::uint32_t stolen_tech = 0;  // bit v for technology index v
  std::int32_t stolen_money_amount = 0;
  saved_real::Real32 stolen_money_percentage{};
  std::int32_t power_outage_duration = 0;
  std::int32_t sabotage_delay = 0;
  std::optional<bool> immune_to_saboteurs;  // unset: the type's stock immunity

  static constexpr std::string_view kSavedName = "InfiltrationTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("custom", custom);
    v.field("reveal_production", reveal_production);
    v.field("reset_super_weapons", reset_super_weapons);
    v.field("reset_radar", reset_radar);
    v.field("reveal_radar", reveal_radar);
    v.field("keep_radar", keep_radar);
    v.field("unit_veterancy", unit_veterancy);
    v.field("infantry_veterancy", infantry_veterancy);
    v.field("vehicle_veterancy", vehicle_veterancy);
    v.field("naval_veterancy", naval_veterancy);
    v.field("aircraft_veterancy", aircraft_veterancy);
    v.field("building_veterancy", building_veterancy);
    v.field("undo_reverse_engineer", undo_reverse_engineer);
    v.field("super_weapon_permanent", super_weapon_permanent);
    v.field("super_weapon", super_weapon);
    v.field("stolen_tech", stolen_tech);
    v.field("stolen_money_amount", stolen_money_amount);
    v.field("stolen_money_percentage", stolen_money_percentage);
    v.field("power_outage_duration", power_outage_duration);
    v.field("sabotage_delay", sabotage_delay);
    v.field("immune_to_saboteurs", immune_to_saboteurs);
  }
  friend bool operator==(const InfiltrationTypeRules&, const InfiltrationTypeRules&) = default;

  // Reads one pass's keys; absent, empty or unparsable values keep what was
  // there.
  void read_pass(const ini_parser::IniSection& section, const ResolvedSuperWeapon& super_weapon_name);

  // Not immune: `immune_to_saboteurs` when set; otherwise an occupiable type
  // of tech level -1 is immune, and any other type exactly when it cannot
  // take C4.
  bool sabotagable(const SabotageFacts& type) const;
};

}  // namespace rules::onyx_infiltration
