/*
 * Stores a building's online latch beside a separate power flag, and saves the latch through a
 * byte proxy. A new record starts online with the flag set; changing one member does not update
 * the other.
 */
#pragma once

// Whether a building is online.

#include <cstdint>
#include <string_view>

#include "util/save_codec/forms.h"

namespace sim::building_power {

// 0 offline; 1 online; 2 offline since placement.
enum class OnlineLatch : std::uint8_t { Offline = 0, Online = 1, OfflineSincePlacement = 2 };

struct BuildingOnline {
  OnlineLatch online = OnlineLatch::Online;
  bool toggle_power_has_power = true;
  friend bool operator==(const BuildingOnline&, const BuildingOnline&) = default;

  static constexpr std::string_view kSavedName = "BuildingOnline";
  template <class V>
  void fields(V& v) {
    v.field("online", online);
    v.field("toggle_power_has_power", toggle_power_has_power);
  }
};

}  // namespace sim::building_power

// Saved as its byte, whatever value it holds.
template <>
struct util::save_codec::ProxyForm<sim::building_power::OnlineLatch> {
  using Proxy = std::uint8_t;
  static Proxy to_proxy(sim::building_power::OnlineLatch latch) { return static_cast<std::uint8_t>(latch); }
  static void from_proxy(sim::building_power::OnlineLatch& latch, Proxy&& byte) {
    // The enum's fixed underlying type lets it hold a byte above 2, so a loaded latch may match no
    // enumerator and a switch over it must allow for that.
    latch = static_cast<sim::building_power::OnlineLatch>(byte);
  }
};
