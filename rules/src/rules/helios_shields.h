#pragma once

// The shield types of the Helios extension.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/native_x87.h"

namespace rules::helios_shields {

struct ShieldTypeCatalog {
  static constexpr std::string_view kSavedName = "ShieldTypeCatalog";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const ShieldTypeCatalog&, const ShieldTypeCatalog&) = default;
};

// One shield type, as the simulation reads it.
struct ShieldType {
  static constexpr util::native_x87::NativeF64Bits kOne =
      util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000);

  std::int32_t strength = 0;
  // A fraction of `strength` when its magnitude is at most 1, else an amount.
  util::native_x87::NativeF64Bits respawn{};
  std::int32_t respawn_rate = 0;
  util::native_x87::NativeF64Bits self_healing{};
  std::int32_t self_healing_rate = 0;
  bool respawn_restart_in_combat = false;
  std::int32_t respawn_restart_in_combat_delay = 0;
  bool self_healing_restart_in_combat = false;
  std::int32_t self_healing_restart_in_combat_delay = 0;
  bool absorb_over_damage = false;
  util::native_x87::NativeF64Bits absorb_percent = kOne;
  util::native_x87::NativeF64Bits pass_percent{};
  std::int32_t received_damage_minimum = -2147483647 - 1;
  std::int32_t received_damage_maximum = 2147483647;
  bool immune_to_berserk = false;
  std::int32_t armor = 0;
  bool inherit_armor_from_techno = false;
  std::vector<std::string> inherit_armor_allowed{};
  std::vector<std::string> inherit_armor_disallowed{};
  // Unset takes the general `ShieldApplyArmorMult`.
  std::optional<bool> apply_armor_mult{};
  bool powered = false;
  friend bool operator==(const ShieldType&, const ShieldType&) = default;
};

}  // namespace rules::helios_shields
