#pragma once

// What the voxel renderer needs to know of a voxel-drawn type's layers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace assets::asset_manager {
class AssetStore;
}
namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}

namespace rules::voxel_frame_catalog {

// A building's turret voxel name, if any, and its barrel (or only) voxel
// name, both upper-cased.
using BuildingVoxelNames = std::pair<std::optional<std::string>, std::string>;

// A turret name with "TUR" at or after its fifth byte gives (name, the part
// before that "TUR" + "BARL"); any other gives (none, the explicit barrel
// name or else the turret name).
BuildingVoxelNames building_voxel_pair_names(std::string_view turret_name,
                                             const std::optional<std::string>& barrel_name);

// The layers of a voxel type's drawing.
enum class VxlLayer : std::uint8_t { Composite, Body, Turret, Barrel, Shadow };

// Layers with the indexed turret or barrel they select (0 otherwise).
using LayerList = std::vector<std::pair<VxlLayer, std::int32_t>>;

// The upper-cased, trimmed voxel image id: a known type's voxel load name,
// else its image name; the name itself otherwise.
std::string voxel_image_id(std::string_view name, const ruleset::RuleSet* rules);

// The layers the type's voxel model has: a building's turret and barrel; a
// vehicle with turret parts its body and its (indexed) turrets and barrels;
// anything else the whole model as one layer.
LayerList seed_layers_for(const assets::asset_manager::AssetStore& store, std::string_view name,
                          const ruleset::RuleSet* rules);

// A vehicle with `Turret`, or with a `TurretCount` above 0 when a turret
// index other than -1 is asked for.
bool draws_turret_parts(std::string_view name, const ruleset::RuleSet* rules, std::int32_t turret_index);
bool object_draws_turret_parts(const object_type::ObjectType* type, std::int32_t turret_index);

// A vehicle's non-negative `TurretCount` unless it is a gattling; else 0.
std::int32_t indexed_turret_count(std::string_view name, const ruleset::RuleSet& rules);
std::int32_t object_indexed_turret_count(const object_type::ObjectType* type);
// The index for a non-gattling vehicle with turrets, else 0.
std::int32_t object_voxel_turret_index(const object_type::ObjectType* type, std::int32_t turret_index);

// The image names the unit atlas prepares for the type, the name first.
std::vector<std::string> unit_atlas_variants(std::string_view name, const ruleset::RuleSet* rules);

// The HVA frames of one layer, at least 1; missing or unreadable files and
// parts give 1.
std::uint32_t detect_hva_frame_count(const assets::asset_manager::AssetStore& store, std::string_view name,
                                     VxlLayer layer, std::int32_t index, const ruleset::RuleSet* rules);

// A voxel-turreted building's names from its `TurretAnim`; none for any
// other type.
std::optional<BuildingVoxelNames> building_voxel_names(std::string_view name, const ruleset::RuleSet& rules);

}  // namespace rules::voxel_frame_catalog
