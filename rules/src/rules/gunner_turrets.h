#pragma once

// The mapping of weapons to turret models.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules::gunner_turrets {

struct GunnerTurrets {
  static constexpr std::string_view kSavedName = "GunnerTurrets";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const GunnerTurrets&, const GunnerTurrets&) = default;
};

}  // namespace rules::gunner_turrets
