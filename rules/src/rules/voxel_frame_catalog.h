#pragma once

// What the voxel renderer needs to know of a voxel-drawn type's layers.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rules::voxel_frame_catalog {

// A building's turret voxel name, if any, and its barrel (or only) voxel
// name, both upper-cased.
using BuildingVoxelNames = std::pair<std::optional<std::string>, std::string>;

// A turret name with "TUR" at or after its fifth byte gives (name, the part
// before that "TUR" + "BARL"); any other gives (none, the explicit barrel
// name or else the turret name).
BuildingVoxelNames building_voxel_pair_names(std::string_view turret_name,
                                             const std::optional<std::string>& barrel_name);

}  // namespace rules::voxel_frame_catalog
