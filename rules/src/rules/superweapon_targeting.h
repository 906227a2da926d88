#pragma once

// A super weapon's extension targeting settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::superweapon_targeting {

struct OnyxSuperWeaponTargetingState {
  static constexpr std::string_view kSavedName = "OnyxSuperWeaponTargetingState";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const OnyxSuperWeaponTargetingState&, const OnyxSuperWeaponTargetingState&) = default;
};

}  // namespace rules::superweapon_targeting
