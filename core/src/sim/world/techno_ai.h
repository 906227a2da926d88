#pragma once

// Records of the unit and building AI kept on objects.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace sim::world::techno_ai {

// A patrol post: an optional cell.
struct PatrolPost {
  std::optional<std::pair<std::uint16_t, std::uint16_t>> cell;
  friend bool operator==(const PatrolPost&, const PatrolPost&) = default;

  static constexpr std::string_view kSavedName = "PatrolPost";
  template <class V>
  void fields(V& v) {
    v.field("cell", cell);
  }
};

// A building's delayed retaliation fire.
struct BuildingDelayedFire {
  friend bool operator==(const BuildingDelayedFire&, const BuildingDelayedFire&) = default;

  static constexpr std::string_view kSavedName = "BuildingDelayedFire";
  template <class V>
  void fields(V&) {}
};

// Prism forwarding of the Onyx extension.
struct OnyxPrismForwarding {
  friend bool operator==(const OnyxPrismForwarding&, const OnyxPrismForwarding&) = default;

  static constexpr std::string_view kSavedName = "OnyxPrismForwarding";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::world::techno_ai
