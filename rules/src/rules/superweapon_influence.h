#pragma once

// Super weapon rules that concern other types.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::superweapon_influence {

struct TechnoSuperWeaponRules {
  static constexpr std::string_view kSavedName = "TechnoSuperWeaponRules";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const TechnoSuperWeaponRules&, const TechnoSuperWeaponRules&) = default;
};

struct SuperWeaponInfluence {
  static constexpr std::string_view kSavedName = "SuperWeaponInfluence";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const SuperWeaponInfluence&, const SuperWeaponInfluence&) = default;
};

}  // namespace rules::superweapon_influence
