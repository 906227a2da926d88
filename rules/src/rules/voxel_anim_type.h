#pragma once

// Voxel animation types of the rule set.

#include <array>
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
  std::array<bool, 3> share_flags{};  // body, turret, barrel
  std::array<util::native_x87::NativeF64Bits, 2> angular_velocities{};
  object_image::ModelSlots model_slots;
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
