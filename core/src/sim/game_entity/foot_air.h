#pragma once

// An aircraft's air-cell tracking. An entity without the box reads as no
// bucket, its own id as enter order and both cells (0, 0).

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace sim::game_entity::foot_air {

using AirCell = std::pair<std::int16_t, std::int16_t>;

struct FootAirState {
  std::optional<std::uint16_t> air_spatial_bucket;
  std::uint64_t air_spatial_enter_order = 0;
  AirCell air_tracker_cell{0, 0};
  AirCell air_slot_cell{0, 0};

  // What an entity without the box reads.
  static constexpr FootAirState absent_for(std::uint64_t stable_id) {
    return FootAirState{std::nullopt, stable_id, {0, 0}, {0, 0}};
  }

  friend bool operator==(const FootAirState&, const FootAirState&) = default;

  static constexpr std::string_view kSavedName = "FootAirState";
  template <class V>
  void fields(V& v) {
    v.field("air_spatial_bucket", air_spatial_bucket);
    v.field("air_spatial_enter_order", air_spatial_enter_order);
    v.field("air_tracker_cell", air_tracker_cell);
    v.field("air_slot_cell", air_slot_cell);
  }
};

}  // namespace sim::game_entity::foot_air
