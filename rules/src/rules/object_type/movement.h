#pragma once

// The movement keys of a techno type: speed and acceleration, flight
// attitude, locomotor, speed type and movement zone, restricted land, height
// corrections, air and ground roles, crushing and the jumpjet parameters.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/jumpjet_params.h"
#include "rules/locomotor_type.h"
#include "rules/object_type/category.h"
#include "rules/terrain_rules.h"
#include "util/native_x87.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::object_type {

struct ObjectMovementKeys {
  using NativeF32Bits = util::native_x87::NativeF32Bits;
  using NativeF64Bits = util::native_x87::NativeF64Bits;

  // Speed and flight.
  std::int32_t speed = 0;
  std::int32_t walk_rate = 1;
  std::int32_t idle_rate = 0;
  std::int32_t weight = 1 << 16;                                                          // 16.16
  NativeF64Bits acceleration_factor = NativeF64Bits::from_bits(0x3F9EB851EB851EB8ull);    // 0.03
  NativeF64Bits deacceleration_factor = NativeF64Bits::from_bits(0x3F60624DD2F1A9FCull);  // 0.002
  bool accelerates = true;
  bool passive = false;  // vehicles only
  bool is_train = false;
  std::int32_t slowdown_distance = 500;
  std::int32_t flight_level = -1;  // -1: unset
  bool is_dropship = false;
  NativeF64Bits pitch_speed = NativeF64Bits::from_bits(0x3FD0000000000000ull);  // 0.25
  NativeF64Bits roll_angle = NativeF64Bits::from_bits(0x3FE0C152382D7365ull);   // pi / 6 radians
  std::int32_t pitch_angle = 22876;                                             // 20 degrees in 16.16 radians

  // Locomotion, roles and crushing.
  locomotor_type::LocomotorKind locomotor = locomotor_type::LocomotorKind::Teleport;
  locomotor_type::SpeedType speed_type = locomotor_type::SpeedType::Foot;  // Invalid (unset) for vehicles
  locomotor_type::MovementZone movement_zone = locomotor_type::MovementZone::Normal;
  std::optional<terrain_rules::LandType> movement_restricted_to;
  bool considered_aircraft = false;
  std::int32_t z_fudge_cliff = 10;
  std::int32_t z_fudge_column = 5;
  std::int32_t z_fudge_tunnel = 10;
  std::int32_t z_fudge_bridge = 0;
  bool too_big_to_fit_under_bridge = false;
  bool crashable = false;
  bool teleporter = false;
  bool move_to_shroud = true;
  bool hover_attack = false;
  bool balloon_hover = false;
  bool target_laser = false;
  bool is_simple_deployer = false;
  bool is_limpet_mine = false;   // buildings only
  bool is_limpet_drone = false;  // vehicles only
  bool small_visceroid = false;  // vehicles only
  bool large_visceroid = false;  // vehicles only
  bool tiberium_heal = false;    // read only the Onyx way
  bool deploy_to_land = false;
  bool airport_bound = false;
  bool fighter = false;
  bool fly_by = false;
  bool fly_back = false;
  bool landable = false;
  bool carryall = false;
  bool jump_jet = false;
  jumpjet_params::JumpjetParams jumpjet_params;
  bool crushable = false;
  bool deployed_crushable = true;
  bool crusher = false;
  bool tilts_when_crushes = true;
  bool omni_crusher = false;
  bool omni_crush_resistant = false;

  static ObjectMovementKeys read(std::string_view id, const ini_parser::IniSection& section, ObjectCategory category);

  // FlightLevel, or `fallback` when it is unset.
  std::int32_t flight_level_or(std::int32_t fallback) const { return flight_level == -1 ? fallback : flight_level; }
  bool visceroid() const { return small_visceroid || large_visceroid; }
  // RollAngle narrowed to a single with the x87's truncating store; 0.0 when
  // it is not finite.
  NativeF32Bits fly_roll_angle_f32() const;
  // PitchAngle as a single: the fixed value / 65536, rounded to nearest.
  NativeF32Bits fly_pitch_angle_radians() const;

  friend bool operator==(const ObjectMovementKeys&, const ObjectMovementKeys&) = default;
};

}  // namespace rules::object_type
