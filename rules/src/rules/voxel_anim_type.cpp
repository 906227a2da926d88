#include "rules/voxel_anim_type.h"

#include "util/panic.h"

namespace rules::voxel_anim_type {

VoxelAnimType VoxelAnimType::from_ini_section(std::string_view, const ini_parser::IniSection&) {
  util::invariant_failed("VoxelAnimType::from_ini_section is not built yet");
}

VoxelAnimType VoxelAnimType::with_defaults(std::string_view) {
  util::invariant_failed("VoxelAnimType::with_defaults is not built yet");
}

}  // namespace rules::voxel_anim_type
