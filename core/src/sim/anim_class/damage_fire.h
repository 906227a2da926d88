#pragma once

// Fires burning on a damaged object.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sim::anim_class::damage_fire {

inline constexpr std::size_t kFirePoints = 8;

struct DamageFires {
  // The building is in its burning state.
  bool active = false;
  // The fire animation at each fire point.
  std::array<std::optional<std::uint64_t>, kFirePoints> anim_ids{};
  friend bool operator==(const DamageFires&, const DamageFires&) = default;

  static constexpr std::string_view kSavedName = "DamageFires";
  template <class V>
  void fields(V& v) {
    v.field("active", active);
    v.field("anim_ids", anim_ids);
  }
};

}  // namespace sim::anim_class::damage_fire
