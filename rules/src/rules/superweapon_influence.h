/*
 * Holds plain records of how super weapons act on other types: a techno type's chronoshift, range
 * and hunter-seeker settings, and a super weapon's lists of designating and inhibiting technos.
 * TechnoSuperWeaponRules nests ChronoshiftRules, and each record hands its members by reference,
 * under fixed names, to a visitor through fields.
 */
#pragma once

// Super weapon rules that concern other types.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/superweapon_techno_reference.h"

namespace rules::superweapon_influence {

// How a chronosphere treats a techno type.
struct ChronoshiftRules {
  bool allow = true;
  bool is_vehicle = false;
  bool crushable = true;

  static constexpr std::string_view kSavedName = "ChronoshiftRules";
  // A member added to the struct is compared at once by the defaulted operator==, but it reaches a
  // visitor only when it gets a line here.
  template <class V>
  void fields(V& v) {
    v.field("allow", allow);
    v.field("is_vehicle", is_vehicle);
    v.field("crushable", crushable);
  }
  friend bool operator==(const ChronoshiftRules&, const ChronoshiftRules&) = default;
};

struct TechnoSuperWeaponRules {
  bool hunter_seeker_ignore = false;
  // Empty is distinct from a range of 0, so a user can tell an unset range from a set one.
  std::optional<std::int32_t> designator_range;
  std::optional<std::int32_t> inhibitor_range;
  ChronoshiftRules chronoshift;

  static constexpr std::string_view kSavedName = "TechnoSuperWeaponRules";
  template <class V>
  void fields(V& v) {
    v.field("hunter_seeker_ignore", hunter_seeker_ignore);
    v.field("designator_range", designator_range);
    v.field("inhibitor_range", inhibitor_range);
    v.field("chronoshift", chronoshift);
  }
  friend bool operator==(const TechnoSuperWeaponRules&, const TechnoSuperWeaponRules&) = default;
};

// The techno types that designate a super weapon's targets, and those that
// keep it away.
struct SuperWeaponInfluence {
  std::vector<superweapon_type::TechnoTypeReference> designators;
  bool any_designator = false;
  std::vector<superweapon_type::TechnoTypeReference> inhibitors;
  bool any_inhibitor = false;

  static constexpr std::string_view kSavedName = "SuperWeaponInfluence";
  template <class V>
  void fields(V& v) {
    v.field("designators", designators);
    v.field("any_designator", any_designator);
    v.field("inhibitors", inhibitors);
    v.field("any_inhibitor", any_inhibitor);
  }
  friend bool operator==(const SuperWeaponInfluence&, const SuperWeaponInfluence&) = default;
};

}  // namespace rules::superweapon_influence
