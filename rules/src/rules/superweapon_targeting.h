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
  // Set by the first targeting read (or a layer without the type's section
  // while Onyx plays) and never cleared; the kind defaults apply only before.
  bool initialized = false;

  static constexpr std::string_view kSavedName = "OnyxSuperWeaponTargetingState";
  template <class V>
  void fields(V& v) {
    v.field("initialized", initialized);
  }
  friend bool operator==(const OnyxSuperWeaponTargetingState&, const OnyxSuperWeaponTargetingState&) = default;
};

}  // namespace rules::superweapon_targeting
