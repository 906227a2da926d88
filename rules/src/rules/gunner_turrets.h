#pragma once

// The mapping of weapons to turret models.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules::gunner_turrets {

// The turret of each of the first 18 weapons, of the further weapons, and
// each weapon's interface name.
struct GunnerTurrets {
  bool gunner = false;
  bool charge_turret = false;
  std::array<std::int32_t, 18> turrets{};
  std::vector<std::int32_t> extra_turrets;
  std::vector<std::optional<std::string>> ui_names;

  static constexpr std::string_view kSavedName = "GunnerTurrets";
  template <class V>
  void fields(V& v) {
    v.field("gunner", gunner);
    v.field("charge_turret", charge_turret);
    v.field("turrets", turrets);
    v.field("extra_turrets", extra_turrets);
    v.field("ui_names", ui_names);
  }
  friend bool operator==(const GunnerTurrets&, const GunnerTurrets&) = default;
};

}  // namespace rules::gunner_turrets
