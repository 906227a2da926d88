#pragma once

// The mapping of weapons to turret models.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/object_type/category.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::gunner_turrets {

// The turret of each of the first 18 weapons, of the further weapons, and
// each weapon's interface name.
struct GunnerTurrets {
  bool gunner = false;
  bool charge_turret = false;
  std::array<std::int32_t, 18> turrets{};            // the turret of weapons 0 to 17
  std::vector<std::int32_t> extra_turrets;           // the turret of weapons 18 and up
  std::vector<std::optional<std::string>> ui_names;  // per weapon, its interface name

  // Sizes the lists for a weapon count: extra turrets to the count beyond 18
  // (new entries -1), interface names to the same length.
  void prepare_numbered_read(std::int32_t weapon_count);
  // Reads one pass's keys for a type.
  void apply_pass(std::string_view type_name, const ini_parser::IniSection& section,
                  object_type::ObjectCategory category, std::int32_t weapon_count);

  // The turret of a weapon, -1 when it has none.
  std::int32_t turret_for_weapon(std::int32_t weapon) const;
  bool is_charge_turret() const { return charge_turret; }
  std::optional<std::string_view> weapon_ui_name(std::int32_t weapon) const;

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
