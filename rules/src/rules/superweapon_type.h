#pragma once

// Super weapon extension rules and the techno type reference.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/object_type/category.h"
#include "rules/superweapon_influence.h"
#include "rules/superweapon_targeting.h"

namespace rules::superweapon_type {

// A techno type by category and id.
struct TechnoTypeReference {
  object_type::ObjectCategory category = object_type::ObjectCategory::Infantry;
  std::string id;

  static constexpr std::string_view kSavedName = "TechnoTypeReference";
  template <class V>
  void fields(V& v) {
    v.field("category", category);
    v.field("id", id);
  }
  friend bool operator==(const TechnoTypeReference&, const TechnoTypeReference&) = default;
};

struct SuperWeaponBuildingRequirements {
  static constexpr std::string_view kSavedName = "SuperWeaponBuildingRequirements";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const SuperWeaponBuildingRequirements&, const SuperWeaponBuildingRequirements&) = default;
};

struct OnyxSuperWeaponAvailability {
  static constexpr std::string_view kSavedName = "OnyxSuperWeaponAvailability";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const OnyxSuperWeaponAvailability&, const OnyxSuperWeaponAvailability&) = default;
};

struct OnyxSuperWeaponPresentation {
  static constexpr std::string_view kSavedName = "OnyxSuperWeaponPresentation";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const OnyxSuperWeaponPresentation&, const OnyxSuperWeaponPresentation&) = default;
};

struct OnyxSuperWeaponCharge {
  static constexpr std::string_view kSavedName = "OnyxSuperWeaponCharge";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const OnyxSuperWeaponCharge&, const OnyxSuperWeaponCharge&) = default;
};

struct OnyxSuperWeaponLaunch {
  static constexpr std::string_view kSavedName = "OnyxSuperWeaponLaunch";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const OnyxSuperWeaponLaunch&, const OnyxSuperWeaponLaunch&) = default;
};

struct UnitDeliveryRules {
  static constexpr std::string_view kSavedName = "UnitDeliveryRules";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const UnitDeliveryRules&, const UnitDeliveryRules&) = default;
};

// A super weapon's extension metadata, built from its processed records.
struct OnyxSuperWeaponMetadata {};

OnyxSuperWeaponMetadata project(const OnyxSuperWeaponAvailability& availability,
                                const std::optional<std::string>& aux_building,
                                const std::optional<SuperWeaponBuildingRequirements>& building_requirements,
                                const OnyxSuperWeaponCharge& charge,
                                const superweapon_influence::SuperWeaponInfluence& influence,
                                superweapon_targeting::OnyxSuperWeaponTargetingState targeting,
                                const OnyxSuperWeaponLaunch& launch);

}  // namespace rules::superweapon_type
