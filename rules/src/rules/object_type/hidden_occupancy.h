#pragma once

// How a building hides its occupants: filled from the building's art
// section ("CanHideThings", "OccupyHeight" and the numbered "AddOccupy" and
// "RemoveOccupy" entries).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace rules::object_type {

// A cell offset (x, y).
using OccupyOffset = std::pair<std::int16_t, std::int16_t>;
inline constexpr std::size_t kOccupySlots = 8;

struct BuildingHiddenOccupancyProfile {
  bool can_hide_things = true;
  std::int32_t occupy_height = 2;
  std::array<std::optional<OccupyOffset>, kOccupySlots> add_occupy{};
  std::array<std::optional<OccupyOffset>, kOccupySlots> remove_occupy{};

  static constexpr std::string_view kSavedName = "BuildingHiddenOccupancyProfile";
  template <class V>
  void fields(V& v) {
    v.field("can_hide_things", can_hide_things);
    v.field("occupy_height", occupy_height);
    v.field("add_occupy", add_occupy);
    v.field("remove_occupy", remove_occupy);
  }
  friend bool operator==(const BuildingHiddenOccupancyProfile&, const BuildingHiddenOccupancyProfile&) = default;
};

}  // namespace rules::object_type
