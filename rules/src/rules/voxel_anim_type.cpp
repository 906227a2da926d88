#include "rules/voxel_anim_type.h"

#include "util/panic.h"

namespace rules::voxel_anim_type {

VoxelAnimType VoxelAnimType::from_ini_section(std::string_view, const ini_parser::IniSection&) {
  util::invariant_failed("VoxelAnimType::from_ini_section is not built yet");
}

VoxelAnimType VoxelAnimType::with_defaults(std::string_view) {
  util::invariant_failed("VoxelAnimType::with_defaults is not built yet");
}

util::native_x87::NativeF64Bits read_angular_velocity(const ini_parser::IniSection& section, std::string_view key,
                                                      util::native_x87::NativeF64Bits current) {
  using util::native_x87::NativeF64Bits;
  using util::native_x87::X87Chop53;
  constexpr NativeF64Bits kMinusOne = NativeF64Bits::from_bits(0xBFF0000000000000ull);
  // The double nearest to 3.1415 / 180, not to pi / 180.
  constexpr std::uint64_t kDegreeBits = 0x3F91DF24171EA105ull;
  constexpr std::uint64_t kMagnitude = 0x7FFFFFFFFFFFFFFFull;
  const NativeF64Bits value = section.read_double_bits(key, kMinusOne);
  if ((value.bits() & kMagnitude) == 0) return current;
  const auto loaded = X87Chop53::load_f64(value.bits());
  if (!loaded) return current;
  const auto product = X87Chop53::store_f64(X87Chop53::mul(*loaded, *X87Chop53::load_f64(kDegreeBits)));
  if (!product) return current;
  return NativeF64Bits::from_bits(*product);
}

}  // namespace rules::voxel_anim_type
