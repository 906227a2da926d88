#pragma once

// The crate powerups ([Powerups]), one entry per powerup.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "util/native_x87.h"

namespace rules::ini_parser {
class IniFile;
}

namespace rules::powerups {

inline constexpr std::size_t kPowerupCount = 19;

inline constexpr std::array<std::string_view, kPowerupCount> kPowerupNames = {
    "Money",    "Unit",     "HealBase", "Cloak",    "Explosion", "Napalm", "Squad",
    "Darkness", "Reveal",   "Armor",    "Speed",    "Firepower", "ICBM",   "Invulnerability",
    "Veteran",  "IonStorm", "Gas",      "Tiberium", "Pod"};

// The index of the first power-up named `text` ignoring ASCII case; 0
// ("Money") for any other text.
std::size_t powerup_from_name(std::string_view text);

// An animation type's index among the processed types, or nothing.
using AnimationFinder = std::function<std::optional<std::size_t>(std::string_view name)>;

struct PowerupTable {
  std::array<std::int32_t, kPowerupCount> weights = {50, 20, 1, 3, 5, 5, 20, 1, 1, 10, 10, 10, 1, 3, 1, 1, 1, 1, 1};
  std::array<std::int32_t, kPowerupCount> anim_indices = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                          -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::array<bool, kPowerupCount> over_water{};
  std::array<util::native_x87::NativeF64Bits, kPowerupCount> magnitudes{};

  // Applies one pass's [Powerups]; nothing changes without the section.
  void apply_pass(const ini_parser::IniFile& pass, const AnimationFinder& find_animation);
  // The animation index of a power-up, -1 above the last.
  std::int32_t animation_index(std::size_t powerup) const {
    return powerup < kPowerupCount ? anim_indices[powerup] : -1;
  }

  static constexpr std::string_view kSavedName = "PowerupTable";
  template <class V>
  void fields(V& v) {
    v.field("weights", weights);
    v.field("anim_indices", anim_indices);
    v.field("over_water", over_water);
    v.field("magnitudes", magnitudes);
  }
  friend bool operator==(const PowerupTable&, const PowerupTable&) = default;
};

}  // namespace rules::powerups
