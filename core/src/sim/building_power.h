/*
 * Keeps a building's online latch beside a separate power flag and passes both to a visitor by
 * name. The latch has three values, so code that tests it must tell the two offline ones apart. A
 * new building starts online with the flag set.
 */
#pragma once

// Whether a building is online.

#include <array>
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

template <>
struct util::save_codec::EnumForm<sim::building_power::OnlineLatch> {
  static constexpr std::string_view kName = "OnlineLatch";
  // Names stand in the order of the enumerator values, so index 2 is OfflineSincePlacement.
  static constexpr std::array<std::string_view, 3> kVariants = {"Offline", "Online", "OfflineSincePlacement"};
};
