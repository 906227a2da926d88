#pragma once

// Voxel animation types of the rule set.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/ini_parser.h"
#include "rules/object_image.h"
#include "util/native_x87.h"

namespace rules::voxel_anim_type {

struct VoxelAnimType {
  std::string name;
  std::string image;
  std::string alpha_image;
  std::array<bool, 3> share_flags{};  // body, turret, barrel
  // Minimum and maximum, in radians.
  std::array<util::native_x87::NativeF64Bits, 2> angular_velocities{};
  object_image::ModelSlots model_slots;
  bool normalized = false;
  bool translucent = false;
  bool is_tiberium = false;
  bool is_meteor = false;
  std::int32_t voxel_index = 0;
  std::int32_t duration = 30;
  util::native_x87::NativeF64Bits elasticity;
  util::native_x87::NativeF64Bits min_z_vel;
  util::native_x87::NativeF64Bits max_z_vel;
  util::native_x87::NativeF64Bits max_xy_vel;
  std::int32_t spawn_count = 0;  // at most 256
  // Present sounds are never empty nor the word none.
  std::optional<std::string> start_sound;
  std::optional<std::string> stop_sound;
  std::optional<std::string> bounce_sound;
  std::optional<std::string> expire_sound;
  std::int32_t damage = 0;
  std::int32_t damage_radius = 0;
  std::optional<std::string> spawns;
  std::optional<std::string> bounce_anim;
  std::optional<std::string> expire_anim;
  std::optional<std::string> trailer_anim;
  std::optional<std::string> warhead;
  std::optional<std::string> attached_system;

  static VoxelAnimType from_ini_section(std::string_view name, const ini_parser::IniSection& section);
  static VoxelAnimType with_defaults(std::string_view name);
};

// An angle key in degrees as radians (times 3.1415 / 180 in the x87
// emulation). A key no layer gives reads as -1 degree; only an explicit 0, a
// value that is not finite or a product that cannot be stored keeps `current`.
util::native_x87::NativeF64Bits read_angular_velocity(const ini_parser::IniSection& section, std::string_view key,
                                                      util::native_x87::NativeF64Bits current);

}  // namespace rules::voxel_anim_type
