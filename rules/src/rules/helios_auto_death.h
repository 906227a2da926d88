#pragma once

// When and how a techno of the Helios extension removes itself.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/helios_shields.h"
#include "util/state_hasher.h"

namespace rules::ini_parser {
class IniSection;
}  // namespace rules::ini_parser

namespace rules::helios_auto_death {

enum class AutoDeathBehavior : std::uint8_t { Kill = 0, Vanish = 1, Sell = 2 };
enum class AutoDeathPowerStatus : std::uint8_t { None = 0, Full = 1, Low = 2 };

// The words of each table, ASCII case ignored.
std::optional<AutoDeathBehavior> parse_behavior(std::string_view text);
std::optional<AutoDeathPowerStatus> parse_power_status(std::string_view text);

struct AutoDeathTypeSettings {
  // None: no auto-death.
  std::optional<AutoDeathBehavior> behavior{};
  std::int32_t after_delay = 0;
  bool on_ammo_depletion = false;
  AutoDeathPowerStatus player_power_state = AutoDeathPowerStatus::None;
  std::int32_t player_money_max = -1;
  std::int32_t player_money_min = -1;
  std::vector<std::string> technos_dont_exist{};
  bool technos_dont_exist_any = false;
  std::optional<bool> technos_dont_exist_allow_limboed{};
  helios_shields::AffectedHouse technos_dont_exist_houses{helios_shields::AffectedHouse::kOwner};
  std::vector<std::string> technos_exist{};
  bool technos_exist_any = true;
  std::optional<bool> technos_exist_allow_limboed{};
  helios_shields::AffectedHouse technos_exist_houses{helios_shields::AffectedHouse::kOwner};
  bool on_owner_change = false;
  std::optional<bool> on_owner_change_human_to_computer{};
  std::optional<bool> on_owner_change_computer_to_human{};
  std::optional<bool> on_owner_change_ignore_revert_on_exit{};
  std::optional<bool> allow_limboed{};
  std::vector<std::string> vanish_animation{};

  // Reads the object type's section of the merged rules (a Helios read).
  static AutoDeathTypeSettings from_section(const ini_parser::IniSection& section);
  // The fields in declaration order.
  void hash_state(util::state_hasher::StateHasher& h) const;
  friend bool operator==(const AutoDeathTypeSettings&, const AutoDeathTypeSettings&) = default;
};

}  // namespace rules::helios_auto_death
