#pragma once

// How a building type upgrades another building, and the upgrade art of a
// host building.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/panic.h"
#include "util/save_codec/forms.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::building_upgrade {

// The art of one upgrade slot ("PowerUp" n "Anim" and its neighbours).
struct BuildingPowerUpArt {
  std::string normal_name;
  std::string damaged_name;
  std::array<std::int32_t, 3> location{};
  std::int32_t y_sort = 0;

  // Reads the keys of slot `index` (0 to 2) from an art section.
  void read_pass(const ini_parser::IniSection& art, std::size_t index);
  std::string_view normal() const { return normal_name; }

  static constexpr std::string_view kSavedName = "BuildingPowerUpArt";
  template <class V>
  void fields(V& v) {
    v.field("normal_name", normal_name);
    v.field("damaged_name", damaged_name);
    v.field("location", location);
    v.field("y_sort", y_sort);
  }
  friend bool operator==(const BuildingPowerUpArt&, const BuildingPowerUpArt&) = default;
};

struct BuildingUpgradeRules {
  std::string host;
  std::int32_t level = 0;
  std::int32_t slots = 0;
  std::array<BuildingPowerUpArt, 3> power_up_art{};

  // Reads one pass's keys from the type's rules section and its art section.
  void read_pass(const ini_parser::IniSection& section, const ini_parser::IniSection& art);
  std::optional<std::string_view> host_name() const {
    return host.empty() ? std::nullopt : std::optional<std::string_view>(host);
  }
  // The art of slot 0 to 2, nothing for a larger index.
  const BuildingPowerUpArt* art(std::size_t index) const {
    return index < power_up_art.size() ? &power_up_art[index] : nullptr;
  }

  static constexpr std::string_view kSavedName = "BuildingUpgradeRules";
  template <class V>
  void fields(V& v) {
    v.field("host", host);
    v.field("level", level);
    v.field("slots", slots);
    // A shorter field list ends after slots: three empty slots.
    v.field("power_up_art", power_up_art, util::save_codec::kJsonDefault);
  }
  friend bool operator==(const BuildingUpgradeRules&, const BuildingUpgradeRules&) = default;

  // Slot 0, 1 or 2.
  static void set_normal_art_name(BuildingUpgradeRules& rules, std::uint8_t slot, std::string text) {
    util::check_invariant(slot < 3, "a power-up art slot is 0, 1 or 2");
    rules.power_up_art[slot].normal_name = std::move(text);
  }
};

}  // namespace rules::building_upgrade
