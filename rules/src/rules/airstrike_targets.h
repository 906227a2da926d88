#pragma once

// The kinds of target a warhead's airstrike may designate.

#include <cstdint>
#include <optional>
#include <string_view>

namespace rules::airstrike_targets {

struct AirstrikeTargets {
  static constexpr std::uint8_t kNone = 0;
  static constexpr std::uint8_t kLand = 1;
  static constexpr std::uint8_t kWater = 2;
  static constexpr std::uint8_t kEmpty = 4;
  static constexpr std::uint8_t kInfantry = 8;
  static constexpr std::uint8_t kUnits = 16;
  static constexpr std::uint8_t kBuildings = 32;
  static constexpr std::uint8_t kAircraft = 64;
  static constexpr std::uint8_t kAll = 255;

  std::uint8_t bits = kBuildings;

  // The set a comma-separated list names, or nothing when a token is unknown
  // or the text is empty.
  static std::optional<AirstrikeTargets> parse(std::string_view text);
  // Whether the set admits a target kind (0 infantry, 1 vehicle, 2 aircraft,
  // 3 building).
  bool allows(std::uint8_t kind) const;

  friend bool operator==(const AirstrikeTargets&, const AirstrikeTargets&) = default;
};

struct AirstrikeKind {
  // 1 for a building that counts as a unit (a 1x1 building that undeploys
  // into one), 3 otherwise.
  static constexpr std::uint8_t for_building(bool counts_as_unit) { return counts_as_unit ? 1 : 3; }
};

}  // namespace rules::airstrike_targets
