/*
 * Looks up a house's tunnel network by linear search and creates it on first use.
 */
#include "sim/subsystem_records/onyx_tunnel.h"

#include <algorithm>

namespace sim::onyx_tunnel {

TunnelNetwork& OnyxTunnels::network(intern::InternedId house, std::uint64_t tunnel) {
  const auto found =
      std::ranges::find_if(networks, [&](const TunnelNetwork& n) { return n.house == house && n.tunnel == tunnel; });
  if (found != networks.end()) return *found;
  // Appending may reallocate the vector, so references from earlier calls may dangle after this
  // one.
  return networks.emplace_back(TunnelNetwork{house, tunnel, {}});
}

}  // namespace sim::onyx_tunnel
