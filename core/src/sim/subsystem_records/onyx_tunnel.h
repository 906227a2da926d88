#pragma once

// The shared tunnels of the Onyx extension: per house and tunnel index, the
// units kept inside.

#include <cstdint>
#include <string_view>
#include <vector>

#include "sim/intern/intern.h"

namespace sim::onyx_tunnel {

struct TunnelNetwork {
  intern::InternedId house;
  std::uint64_t tunnel = 0;
  // Entity ids in entry order: the last is the next to leave.
  std::vector<std::uint64_t> members;

  friend bool operator==(const TunnelNetwork&, const TunnelNetwork&) = default;

  static constexpr std::string_view kSavedName = "TunnelNetwork";
  template <class V>
  void fields(V& v) {
    v.field("house", house);
    v.field("tunnel", tunnel);
    v.field("members", members);
  }
};

struct OnyxTunnels {
  // In creation order: a network is appended when its (house, tunnel) pair
  // is first used.
  std::vector<TunnelNetwork> networks;

  // The network of the pair, appended empty when there is none yet.
  TunnelNetwork& network(intern::InternedId house, std::uint64_t tunnel);

  friend bool operator==(const OnyxTunnels&, const OnyxTunnels&) = default;

  static constexpr std::string_view kSavedName = "OnyxTunnels";
  template <class V>
  void fields(V& v) {
    v.field("networks", networks);
  }
};

}  // namespace sim::onyx_tunnel
