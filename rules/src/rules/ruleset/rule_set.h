#pragma once

// The immutable rules of a match, built from processed rules. Its records
// come with the rule-set model; the owner of the processed rules reaches it
// only through the operations declared here.
//
// The type belongs to the module rules::ruleset; it has a header of its own
// because the processed rules, which it is built from, embed the small
// records of rules/ruleset.h.

#include <expected>
#include <vector>

#include "rules/error.h"
#include "rules/ini_parser.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/native_processing/type_projections.h"
#include "rules/sound_ini.h"
#include "rules/terrain_object_type.h"

namespace rules::ruleset {

class RuleSet {
 public:
  static std::expected<RuleSet, RulesError> from_processed_rules(
      const native_processing::processed_layers::ProcessedRulesLayers& layers);

  // Binds the sound keys of the types, and the terrain types' ambient
  // sounds, to the sound registry; the EVA references to the EVA registry.
  void bind_type_sound_references(const native_processing::processed_layers::ProcessedRulesLayers& layers,
                                  const sound_ini::SoundRegistry& sounds);
  void bind_terrain_type_sound_references(const native_processing::processed_layers::ProcessedRulesLayers& layers,
                                          const sound_ini::SoundRegistry& sounds);
  void bind_type_eva_references(const ini_parser::IniFile& rules, const sound_ini::EvaRegistry& eva);

  // Installs a terrain type a map allocated, before the rule set is shared.
  void install_map_terrain_type(terrain_object_type::TerrainObjectType type);

  // Rebuilds the country and side registry (and the house masks that
  // follow the country list) from the registry's rows.
  void refresh_country_side_projection(const std::vector<native_processing::type_projections::CountryRow>& countries,
                                       const std::vector<native_processing::type_projections::SideRow>& sides);
};

}  // namespace rules::ruleset
