#pragma once

// A techno type's veterancy and academy settings. Plain settings are public
// fields; the queries answer what a field does not say by itself.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/saved_real.h"
#include "rules/superweapon_type.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::onyx_veterancy {

using saved_real::Real64;
using superweapon_type::TechnoTypeReference;

// A techno-type key as resolved: not given (the stored value stays), none
// (it is cleared) or a type.
using ResolvedTechno = std::optional<std::optional<TechnoTypeReference>>;

inline constexpr std::size_t kVeteran = 0;
inline constexpr std::size_t kElite = 1;

struct VeterancyTypeRules {
  bool passengers_gain_experience = false;
  bool experience_from_passengers = true;
  Real64 passenger_modifier = Real64::from_bits(0x3FF0000000000000ull);  // 1.0
  Real64 mind_control_self_modifier{};
  Real64 mind_control_victim_modifier = Real64::from_bits(0x3FF0000000000000ull);
  Real64 spawn_owner_modifier{};
  Real64 spawn_modifier = Real64::from_bits(0x3FF0000000000000ull);
  bool experience_from_airstrike = false;
  Real64 airstrike_modifier = Real64::from_bits(0x3FF0000000000000ull);
  bool include_passengers = false;
  std::array<std::optional<std::int32_t>, 2> flash_;  // veteran, elite
  std::array<std::optional<TechnoTypeReference>, 2> promote_types;
  std::array<Real64, 2> promote_experience_{};

  static constexpr std::string_view kSavedName = "VeterancyTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("passengers_gain_experience", passengers_gain_experience);
    v.field("experience_from_passengers", experience_from_passengers);
    v.field("passenger_modifier", passenger_modifier);
    v.field("mind_control_self_modifier", mind_control_self_modifier);
    v.field("mind_control_victim_modifier", mind_control_victim_modifier);
    v.field("spawn_owner_modifier", spawn_owner_modifier);
    v.field("spawn_modifier", spawn_modifier);
    v.field("experience_from_airstrike", experience_from_airstrike);
    v.field("airstrike_modifier", airstrike_modifier);
    v.field("include_passengers", include_passengers);
    v.field("flash", flash_);
    v.field("promote_types", promote_types);
    v.field("promote_experience", promote_experience_);
  }
  friend bool operator==(const VeterancyTypeRules&, const VeterancyTypeRules&) = default;

  // Reads one pass's keys, each with the current value as default; the
  // promote types come resolved from "Promote.VeteranType" and
  // "Promote.EliteType".
  static void read_pass(VeterancyTypeRules& rules, const ini_parser::IniSection& section,
                        const ResolvedTechno& veteran_type, const ResolvedTechno& elite_type);

  // By level: kVeteran or kElite.
  std::optional<std::int32_t> flash(std::size_t level) const { return flash_.at(level); }
  const std::optional<TechnoTypeReference>& promote_type(std::size_t level) const { return promote_types.at(level); }
  Real64 promote_experience(std::size_t level) const { return promote_experience_.at(level); }
};

// The bonus indexes of an academy.
inline constexpr std::size_t kInfantryBonus = 0;
inline constexpr std::size_t kAircraftBonus = 1;
inline constexpr std::size_t kVehicleBonus = 2;
inline constexpr std::size_t kBuildingBonus = 3;

struct AcademyTypeRules {
  bool academy = false;  // some bonus above 0
  std::vector<TechnoTypeReference> types;
  std::vector<TechnoTypeReference> ignore;
  std::array<Real64, 4> bonus{};  // infantry, aircraft, vehicle, building

  static constexpr std::string_view kSavedName = "AcademyTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("academy", academy);
    v.field("types", types);
    v.field("ignore", ignore);
    v.field("bonus", bonus);
  }
  friend bool operator==(const AcademyTypeRules&, const AcademyTypeRules&) = default;

  // A given list replaces its field whole; then the four bonuses; then
  // `academy` follows the bonuses, so a pass that zeroes them all ends it.
  static void read_pass(AcademyTypeRules& rules, const ini_parser::IniSection& section,
                        const std::optional<std::vector<TechnoTypeReference>>& types,
                        const std::optional<std::vector<TechnoTypeReference>>& ignore);

  bool is_academy() const { return academy; }
  // Whether the academy serves a built unit of that type (same category, the
  // id byte for byte), and the bonus of the index either way.
  std::pair<bool, Real64> bonus_for(const TechnoTypeReference& unit, std::size_t index) const;
};

}  // namespace rules::onyx_veterancy
