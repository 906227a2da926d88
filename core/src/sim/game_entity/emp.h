#pragma once

// An object's EMP state.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim::game_entity::emp {

struct EmpState {
  // Frames of EMP left; 0 when not under EMP.
  std::int32_t remaining = 0;
  std::optional<std::uint64_t> sparkle;
  // The mission when switched off; −1 for none.
  std::int32_t last_mission = -1;
  friend bool operator==(const EmpState&, const EmpState&) = default;

  static constexpr std::string_view kSavedName = "EmpState";
  template <class V>
  void fields(V& v) {
    v.field("remaining", remaining);
    v.field("sparkle", sparkle);
    v.field("last_mission", last_mission);
  }
};

}  // namespace sim::game_entity::emp
