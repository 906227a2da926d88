/*
 * Builds a voxel animation type from its INI section. It starts from the full default set and then
 * overwrites field by field, passing the current value as the fallback for most keys, so an absent
 * key leaves the default standing. The sounds and the two angular velocities do not follow that
 * pattern: an absent sound clears to none, and an absent angle reads as a real value. Fields that
 * are not read here, such as the model slots, share flags and warhead, keep their initial state.
 */
#include "rules/voxel_anim_type.h"

#include <algorithm>

#include "util/ascii.h"

namespace rules::voxel_anim_type {

namespace {

using util::native_x87::NativeF64Bits;

// An upper bound only; negative counts are not raised.
constexpr std::int32_t kMaxSpawnCount = 256;

// Absent, "none" and "<none>" in any letter case give no sound.
std::optional<std::string> read_sound(const ini_parser::IniSection& section, std::string_view key) {
  const std::optional<std::string_view> name = section.read_name(key, 128);
  if (!name || util::ascii::equals_ignore_case(*name, "none") || util::ascii::equals_ignore_case(*name, "<none>"))
    return std::nullopt;
  return std::string(*name);
}

}  // namespace

VoxelAnimType VoxelAnimType::from_ini_section(std::string_view name, const ini_parser::IniSection& section) {
  VoxelAnimType type = with_defaults(name);
  type.alpha_image = section.read_object_alpha_image("AlphaImage", type.alpha_image);
  type.image = section.read_string("Image", type.image, 25);
  type.normalized = section.read_bool("Normalized", type.normalized);
  type.translucent = section.read_bool("Translucent", type.translucent);
  type.is_tiberium = section.read_bool("IsTiberium", type.is_tiberium);
  type.is_meteor = section.read_bool("IsMeteor", type.is_meteor);
  type.voxel_index = section.read_int("VoxelIndex", type.voxel_index);
  type.duration = section.read_int("Duration", type.duration);
  type.elasticity = section.read_double_bits("Elasticity", type.elasticity);
  // The default passed here survives an explicit 0, not an absent key. MaxAngularVelocity=0 keeps
  // the default of about 0.1745, while leaving the key out gives about -0.01745.
  type.angular_velocities[0] = read_angular_velocity(section, "MinAngularVelocity", type.angular_velocities[0]);
  type.angular_velocities[1] = read_angular_velocity(section, "MaxAngularVelocity", type.angular_velocities[1]);
  type.min_z_vel = section.read_double_bits("MinZVel", type.min_z_vel);
  type.max_z_vel = section.read_double_bits("MaxZVel", type.max_z_vel);
  type.max_xy_vel = section.read_double_bits("MaxXYVel", type.max_xy_vel);
  // 300 becomes 256, while -5 stays -5, so a reader of the count has to cope with negative values.
  type.spawn_count = std::min(section.read_int("SpawnCount", type.spawn_count), kMaxSpawnCount);
  type.start_sound = read_sound(section, "StartSound");
  type.stop_sound = read_sound(section, "StopSound");
  type.bounce_sound = read_sound(section, "BounceSound");
  type.expire_sound = read_sound(section, "ExpireSound");
  type.damage = section.read_int("Damage", type.damage);
  type.damage_radius = section.read_int("DamageRadius", type.damage_radius);
  return type;
}

VoxelAnimType VoxelAnimType::with_defaults(std::string_view name) {
  VoxelAnimType type;
  type.name = std::string(name);
  // Without an Image key the type's own name serves as its image.
  type.image = std::string(name);
  // The single-precision 0.8 widened.
  type.elasticity = NativeF64Bits::from_bits(0x3FE99999A0000000ull);
  // 10 degrees times 3.1415 / 180.
  type.angular_velocities = {NativeF64Bits::from_bits(0), NativeF64Bits::from_bits(0x3FC656ED1CE64946ull)};
  // The three velocity patterns are 3.5, 5.0 and 15.0.
  type.min_z_vel = NativeF64Bits::from_bits(0x400C000000000000ull);
  type.max_z_vel = NativeF64Bits::from_bits(0x4014000000000000ull);
  type.max_xy_vel = NativeF64Bits::from_bits(0x402E000000000000ull);
  return type;
}

util::native_x87::NativeF64Bits read_angular_velocity(const ini_parser::IniSection& section, std::string_view key,
                                                      util::native_x87::NativeF64Bits current) {
  using util::native_x87::NativeF64Bits;
  using util::native_x87::X87Chop53;
  constexpr NativeF64Bits kMinusOne = NativeF64Bits::from_bits(0xBFF0000000000000ull);
  // The double nearest to 3.1415 / 180, not to pi / 180.
  constexpr std::uint64_t kDegreeBits = 0x3F91DF24171EA105ull;
  // Masking off the sign bit makes -0.0 count as an explicit zero too.
  constexpr std::uint64_t kMagnitude = 0x7FFFFFFFFFFFFFFFull;
  const NativeF64Bits value = section.read_double_bits(key, kMinusOne);
  if ((value.bits() & kMagnitude) == 0) return current;
  const auto loaded = X87Chop53::load_f64(value.bits());
  if (!loaded) return current;
  // The product goes through the emulation instead of a host multiplication, so its bits do not
  // depend on the host's rounding. The factor is a finite constant, which is why its load is
  // dereferenced without a check.
  const auto product = X87Chop53::store_f64(X87Chop53::mul(*loaded, *X87Chop53::load_f64(kDegreeBits)));
  if (!product) return current;
  return NativeF64Bits::from_bits(*product);
}

}  // namespace rules::voxel_anim_type
