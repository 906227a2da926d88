#pragma once

// Pieces of the assembly of a rule set from the projected rules INI and the
// processed rule layers: the registry reader of type-list sections, the
// voxel animation and particle system type lists with their name maps, and
// the terrain object map.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/native_processing/type_projections.h"
#include "rules/particle_system_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/terrain_object_type.h"
#include "rules/voxel_anim_type.h"
#include "util/lookup_hasher.h"

namespace rules::ruleset {

// The distinct non-empty values of a type-list section in key order,
// compared upper-cased in ASCII, each kept as first written. A missing
// section is a warning and an empty list.
std::vector<std::string> parse_registry(const ini_parser::IniFile& ini, std::string_view section_name);

// Positions in the voxel animation and particle system type lists.
using VoxelAnimTypeId = std::uint32_t;
using ParticleSystemTypeId = std::uint32_t;

// A family's records in allocation order and their ASCII-upper-cased names
// to the first position of that name.
template <class Type, class Id>
struct TypeList {
  std::vector<Type> types;
  util::lookup_hasher::LookupMap<std::string, Id> ids;
};

// ASCII-upper-cased names to the first position of each.
util::lookup_hasher::LookupMap<std::string, std::uint32_t> first_name_positions(
    const std::vector<std::string_view>& names);

using VoxelAnimTypes = TypeList<voxel_anim_type::VoxelAnimType, VoxelAnimTypeId>;
using ParticleSystemTypes = TypeList<particle_system_type::ParticleSystemType, ParticleSystemTypeId>;

VoxelAnimTypes parse_voxel_anim_types(const native_processing::processed_layers::ProcessedRulesLayers& layers);
ParticleSystemTypes parse_particle_system_types(
    const native_processing::processed_layers::ProcessedRulesLayers& layers);

// Every terrain type with retained terrain data, built with its armour and
// filed under its ASCII-upper-cased name; a later type of a name replaces
// an earlier one.
util::lookup_hasher::LookupMap<std::string, terrain_object_type::TerrainObjectType> terrain_object_map(
    const native_processing::processed_layers::ProcessedRulesLayers& layers,
    const native_processing::processed_layers::TerrainTypeBuilder& builder =
        native_processing::processed_layers::owned_terrain_type_builder());

// The country and side registry of the processed Country and Side types,
// each list in construction order; the first of a name keeps it in every
// map. A country naming a side that does not exist, more than 256 sides or
// more than 65,536 countries stop the program.
CountrySideRegistry project_country_side_registry(
    const std::vector<native_processing::type_projections::CountryRow>& countries,
    const std::vector<native_processing::type_projections::SideRow>& sides);

}  // namespace rules::ruleset
