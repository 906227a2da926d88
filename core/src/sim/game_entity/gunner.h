#pragma once

// The gunner's weapon and turret choice, with the charge turret, and the type
// values it reads.

#include <cstdint>
#include <string_view>
#include <vector>

namespace sim::game_entity::gunner {

// The values of an object's type that turret selection reads.
struct GunnerType {
  bool charge_turret = false;
  // A charge turret's index does not follow the rearm timer.
  bool charge_turret_exempt = false;
  std::int32_t turret_count = 0;
  std::int32_t weapon_count = 0;
  // The turret of each weapon number; −1 (or a weapon past the list) for none.
  std::vector<std::int32_t> weapon_turrets;

  std::int32_t turret_for_weapon(std::int32_t weapon) const {
    if (weapon < 0 || static_cast<std::size_t>(weapon) >= weapon_turrets.size()) return -1;
    return weapon_turrets[static_cast<std::size_t>(weapon)];
  }
};

struct TurretSelection {
  std::int32_t current_weapon_number = 0;
  std::int32_t current_turret_index = -1;
  // The full charge time of a charge turret.
  std::int32_t charge_turret_delay = 0;

  friend bool operator==(const TurretSelection&, const TurretSelection&) = default;

  static constexpr std::string_view kSavedName = "TurretSelection";
  template <class V>
  void fields(V& v) {
    v.field("current_weapon_number", current_weapon_number);
    v.field("current_turret_index", current_turret_index);
    v.field("charge_turret_delay", charge_turret_delay);
  }
};

}  // namespace sim::game_entity::gunner
