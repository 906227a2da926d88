#pragma once

// The abilities a unit type gains by promotion.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/native_x87.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::onyx_abilities {

// The ability names, in ability order (the index of a tier's flag).
inline constexpr std::array<std::string_view, 7> kAbilityNames = {
    "empimmune",    "radimmune",      "protected_driver",   "unwarpable",
    "poisonimmune", "psionicsimmune", "psionicweaponimmune"};

enum Ability : std::size_t {
  kEmpImmune,
  kRadImmune,
  kProtectedDriver,
  kUnwarpable,
  kPoisonImmune,
  kPsionicsImmune,
  kPsionicWeaponImmune,
};

using Tier = std::array<bool, 7>;

struct PromotionAbilities {
  Tier veteran{};
  Tier elite{};  // only what is gained at elite; the veteran tier holds there too

  static constexpr std::string_view kSavedName = "PromotionAbilities";
  template <class V>
  void fields(V& v) {
    v.field("veteran", veteran);
    v.field("elite", elite);
  }
  friend bool operator==(const PromotionAbilities&, const PromotionAbilities&) = default;

  // "VeteranAbilities", then "EliteAbilities"; a present key replaces its
  // whole tier.
  static void read_pass(PromotionAbilities& abilities, const ini_parser::IniSection& section);
  static void read_tier(const ini_parser::IniSection& section, std::string_view key, Tier& tier);

  // Veterancy as the 16-bit counter: 100 and more veteran, 200 and more elite.
  bool emp_immune(std::int16_t veterancy) const;
  // Veterancy as a 32-bit real: 1.0 and more veteran, 2.0 and more elite; a
  // NaN is neither.
  bool rad_immune(util::native_x87::NativeF32Bits veterancy) const;
  bool unwarpable(util::native_x87::NativeF32Bits veterancy) const;
  bool poison_immune(util::native_x87::NativeF32Bits veterancy) const;
  bool psionics_immune(util::native_x87::NativeF32Bits veterancy) const;
  bool driver_protected(util::native_x87::NativeF32Bits veterancy) const;
  bool psionic_weapon_immune(util::native_x87::NativeF32Bits veterancy) const;

 private:
  bool holds(Ability ability, util::native_x87::NativeF32Bits veterancy) const;
};

}  // namespace rules::onyx_abilities
