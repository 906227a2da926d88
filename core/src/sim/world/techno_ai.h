#pragma once

// Records of the unit and building AI kept on objects.

#include <cstdint>
#include <optional>
#include <utility>

namespace sim::world::techno_ai {

// A patrol post: an optional cell.
struct PatrolPost {
  std::optional<std::pair<std::uint16_t, std::uint16_t>> cell;
  friend bool operator==(const PatrolPost&, const PatrolPost&) = default;
};

// A building's delayed retaliation fire.
struct BuildingDelayedFire {
  friend bool operator==(const BuildingDelayedFire&, const BuildingDelayedFire&) = default;
};

// Prism forwarding of the Onyx extension.
struct OnyxPrismForwarding {
  friend bool operator==(const OnyxPrismForwarding&, const OnyxPrismForwarding&) = default;
};

}  // namespace sim::world::techno_ai
