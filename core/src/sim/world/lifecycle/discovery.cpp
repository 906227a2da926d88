/*
 * Finds a human house's mask bit by counting the human houses listed before it.
 */
#include "sim/world/lifecycle/discovery.h"

#include <algorithm>
#include <string>

namespace sim::world::lifecycle {

util::Result<std::optional<std::uint32_t>> network_discovery_view_bit(bool network_game,
                                                                      std::span<const bool> human_houses,
                                                                      std::size_t house) {
  if (!network_game || house >= human_houses.size() || !human_houses[house]) return std::nullopt;
  // With humans at houses 0, 2 and 3, house 3 counts two before it and gets 1 << 2 = 4.
  const auto before = static_cast<std::size_t>(std::ranges::count(human_houses.first(house), true));
  // Checked before the shift, since shifting a 32-bit value by 32 is undefined.
  if (before >= kNetworkHumanDiscoveryBits) {
    return std::unexpected(util::Error("more than 32 human houses are admitted: the network discovery mask holds 32")
                               .context("house " + std::to_string(house)));
  }
  return std::uint32_t{1} << before;
}

}  // namespace sim::world::lifecycle
