#pragma once

// A vehicle's SHP frame settings read from art.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::shp_vehicle_sequence {

struct UnitShpReadState {
  static constexpr std::string_view kSavedName = "UnitShpReadState";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const UnitShpReadState&, const UnitShpReadState&) = default;
};

}  // namespace rules::shp_vehicle_sequence
