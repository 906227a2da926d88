/*
 * Keeps a drop pod's optional three-number destination and its out-of-map flag, and hands both to
 * a visitor under fixed names that the saved form depends on.
 */
#pragma once

// A drop pod's flight.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sim::superweapon::drop_pod {

struct DropPodFlight {
  std::optional<std::array<std::int32_t, 3>> destination;
  bool out_of_map = false;
  friend bool operator==(const DropPodFlight&, const DropPodFlight&) = default;

  static constexpr std::string_view kSavedName = "DropPodFlight";
  template <class V>
  void fields(V& v) {
    v.field("destination", destination);
    v.field("out_of_map", out_of_map);
  }
};

}  // namespace sim::superweapon::drop_pod
