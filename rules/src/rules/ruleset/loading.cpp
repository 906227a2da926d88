/*
 * Turns ini sections and processed type layers into the ordered name lists and lookup maps of a
 * rule set. Registry sections become lists without duplicates, voxel animation and particle system
 * families become type lists with a name-to-position map, and terrain types become a map of built
 * records. Country and side rows are joined into one registry whose lists run parallel by
 * position. Position maps use uppercase ASCII keys and keep the first holder of a name, so list
 * order decides which duplicate wins. Broken limits on positions end in invariant_failed instead
 * of a truncated index.
 */
#include "rules/ruleset/loading.h"

#include <limits>

#include "rules/country_rules.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/lookup_hasher.h"
#include "util/native_string.h"
#include "util/panic.h"

namespace rules::ruleset {

namespace {
constexpr std::string_view kTarget = "rules::ruleset::loading";
}  // namespace

// Duplicates are found without regard to ASCII case, and the first spelling is the one kept, in
// registry order. Ids Tank, Jeep, TANK give Tank, Jeep and a removed count of 1. A missing section
// gives an empty list and a warning, not an error.
std::vector<std::string> parse_registry(const ini_parser::IniFile& ini, std::string_view section_name) {
  const ini_parser::IniSection* section = ini.section(section_name);
  if (section == nullptr) {
    util::log::warn(kTarget, "Registry section [{}] not found in rules.ini", section_name);
    return {};
  }
  std::vector<std::string> names;
  util::lookup_hasher::LookupSet<std::string> seen;
  std::size_t removed = 0;
  for (std::string_view id : section->registry_ids()) {
    // Blank ids are dropped before the duplicate test, so they do not add to the removed count.
    if (id.empty()) continue;
    const bool fresh = util::native_string::with_ascii_uppercase(id, [&](std::string_view upper) {
      if (seen.find(upper) != seen.end()) return false;
      seen.insert(std::string(upper));
      return true;
    });
    if (fresh) {
      names.emplace_back(id);
    } else {
      ++removed;
    }
  }
  if (removed != 0) util::log::info(kTarget, "Registry [{}]: removed {} duplicate entries", section_name, removed);
  return names;
}

namespace {

using native_processing::processed_layers::ProcessedRulesLayers;
using native_processing::processed_type::ProcessedType;
using native_processing::processed_type::RulesTypeFamily;

// The result may be null, and both users test for it: family_names then returns no names and
// terrain_object_map an empty map.
const std::vector<ProcessedType>* family(const ProcessedRulesLayers& layers, RulesTypeFamily which) {
  return native_processing::processed_type::family_list(layers.native_type_construction_trace.registry_state.families,
                                                        which);
}

// The names of a family's processed types, which its records carry.
std::vector<std::string_view> family_names(const ProcessedRulesLayers& layers, RulesTypeFamily which) {
  // These are views, not copies, so they hold only while the processed layers live.
  // first_name_positions makes its own uppercase keys from them.
  std::vector<std::string_view> names;
  if (const auto* types = family(layers, which)) {
    names.reserve(types->size());
    for (const ProcessedType& type : *types) names.push_back(type.native_stored_id);
  }
  return names;
}

}  // namespace

// try_emplace leaves an existing key alone, so a repeated name keeps its first position: Spark,
// Flame, SPARK gives SPARK 0 and FLAME 1. Later positions still count the duplicate, which keeps
// them equal to positions in the input.
util::lookup_hasher::LookupMap<std::string, std::uint32_t> first_name_positions(
    const std::vector<std::string_view>& names) {
  if (names.size() > std::numeric_limits<std::uint32_t>::max()) {
    util::invariant_failed("a type list's positions fit 32 bits");
  }
  util::lookup_hasher::LookupMap<std::string, std::uint32_t> ids;
  for (std::size_t i = 0; i < names.size(); ++i) {
    ids.try_emplace(util::ascii::uppercase(names[i]), static_cast<std::uint32_t>(i));
  }
  return ids;
}

// The types come from the projections but the positions from the family's names, so an id fits
// `types` only while both follow the same order and length.
VoxelAnimTypes parse_voxel_anim_types(const ProcessedRulesLayers& layers) {
  VoxelAnimTypes list;
  for (auto&& type : layers.voxel_anim_type_projections()) list.types.push_back(std::move(type));
  list.ids = first_name_positions(family_names(layers, RulesTypeFamily::VoxelAnimation));
  return list;
}

ParticleSystemTypes parse_particle_system_types(const ProcessedRulesLayers& layers) {
  ParticleSystemTypes list;
  for (auto&& type : layers.particle_system_type_projections()) list.types.push_back(std::move(type));
  list.ids = first_name_positions(family_names(layers, RulesTypeFamily::ParticleSystem));
  return list;
}

util::lookup_hasher::LookupMap<std::string, terrain_object_type::TerrainObjectType> terrain_object_map(
    const ProcessedRulesLayers& layers, const native_processing::processed_layers::TerrainTypeBuilder& builder) {
  util::lookup_hasher::LookupMap<std::string, terrain_object_type::TerrainObjectType> map;
  const auto* terrains = family(layers, RulesTypeFamily::Terrain);
  if (terrains == nullptr) return map;
  for (const ProcessedType& processed : *terrains) {
    // Types without a read state, and those the builder returns nothing for, are left out of the
    // map instead of being entered as defaults.
    if (!processed.terrain_type_read_state) continue;
    auto type = builder.from_retained(processed.native_stored_id, processed.body, *processed.terrain_type_read_state,
                                      processed.object_image);
    if (!type) continue;
    type->armor = processed.armor_id;
    // Unlike the position maps, a later type replaces an earlier one of the same uppercase name. A
    // later one that was skipped above leaves the earlier entry in place.
    map.insert_or_assign(util::ascii::uppercase(processed.native_stored_id), std::move(*type));
  }
  return map;
}

}  // namespace rules::ruleset

namespace rules::ruleset {

CountrySideRegistry project_country_side_registry(
    const std::vector<native_processing::type_projections::CountryRow>& countries,
    const std::vector<native_processing::type_projections::SideRow>& sides) {
  CountrySideRegistry registry;
  registry.side_names.reserve(sides.size());
  bool any_extension = false;
  for (const auto& side : sides) {
    registry.side_names.emplace_back(side.name);
    any_extension = any_extension || side.extension != nullptr;
  }
  // Extensions are stored for all sides or for none. With 3 sides and no extension the list stays
  // empty; with 5 sides and none set, positions 0 to 2 get a default-constructed extension and 3
  // and 4 the shared extra-side defaults. Filling every slot keeps the list parallel to
  // side_names.
  if (any_extension || sides.size() >= 4) {
    registry.side_extensions.reserve(sides.size());
    for (std::size_t i = 0; i < sides.size(); ++i) {
      if (sides[i].extension != nullptr) {
        registry.side_extensions.push_back(*sides[i].extension);
      } else if (i < 3) {
        registry.side_extensions.emplace_back();
      } else {
        registry.side_extensions.push_back(onyx_side_extension::extra_side_defaults_shared());
      }
    }
  }
  for (std::size_t i = 0; i < sides.size(); ++i) {
    // Tested before the cast, because position 256 would otherwise wrap to 0 and point at the
    // first side.
    if (i > UINT8_MAX) util::invariant_failed("SIDE_LIMIT keeps the Side registry within u8");
    registry.side_index_map.try_emplace(util::ascii::uppercase(sides[i].name), SideIdx{static_cast<std::uint8_t>(i)});
  }

  const bool onyx = onyx_switch::onyx_way();
  registry.country_names.reserve(countries.size());
  for (const auto& country : countries) {
    // The position is read before the name is appended, so it is the index this country is about
    // to take. A repeated country name still takes a position of its own, while country_index_map
    // keeps the first.
    const std::size_t position = registry.country_names.size();
    if (position > UINT16_MAX) util::invariant_failed("COUNTRY_LIMIT keeps the Country registry within u16");
    const CountryIdx index{static_cast<std::uint16_t>(position)};
    registry.country_names.emplace_back(country.name);
    registry.country_index_map.try_emplace(util::ascii::uppercase(country.name), index);

    std::optional<SideIdx> side;
    // A negative index means the country has no side and is stored as an empty element, so
    // country_sides stays in step with country_names.
    if (country.country_side_index >= 0) {
      const auto side_index = static_cast<std::size_t>(country.country_side_index);
      if (side_index >= sides.size()) util::invariant_failed("retained Country Side exists");
      if (side_index > UINT8_MAX) util::invariant_failed("SIDE_LIMIT keeps the Side registry within u8");
      side = SideIdx{static_cast<std::uint8_t>(side_index)};
    }
    registry.country_sides.push_back(side);

    // The record is built once per name, from the first row that carries it; later rows with that
    // name reuse it.
    if (registry.country_records.find(country.name) == registry.country_records.end()) {
      country_rules::CountryRules record = country_rules::CountryRules::from_ini_section(country.body);
      record.identifier = std::string(country.name);
      record.color_scheme = country.country_color_scheme;
      if (!country.country_parent.empty()) record.parent = std::string(country.country_parent);
      record.veterancy = country.country_veterancy;
      // With the switch off, the building list that came in with the copied veterancy is emptied,
      // and presentation and paradrop are not taken from the row.
      if (onyx) {
        record.presentation = country.country_veterancy.onyx.presentation;
        record.paradrop = country.country_veterancy.onyx.paradrop;
      } else {
        record.veterancy.onyx.buildings.clear();
      }
      registry.country_records.try_emplace(std::string(country.name), std::move(record));
    }

    // The house name is the record's `Name` (cut to 48 characters and
    // trimmed); a blank one names no house, neither in the map nor in the
    // house search.
    CountryHouseNames names;
    // The lookup can be dereferenced without a test, because the step above has made sure that a
    // record for this name exists.
    const auto& record_name = registry.country_records.find(country.name)->second.name;
    if (record_name && !record_name->empty()) {
      names.name = *record_name;
      registry.house_name_map.try_emplace(util::ascii::uppercase(*record_name), index);
    }
    if (!country.country_parent.empty()) names.parent = std::string(country.country_parent);
    // The country's own name is entered after the record's name, and neither displaces an earlier
    // entry. If country 0 has the record name Beta and country 1 is itself called Beta, BETA still
    // leads to country 0.
    registry.house_name_map.try_emplace(util::ascii::uppercase(country.name), index);
    registry.country_house_names.push_back(std::move(names));
  }
  return registry;
}

}  // namespace rules::ruleset
