#include "rules/ruleset/rule_set.h"

#include "util/panic.h"

namespace rules::ruleset {

using native_processing::processed_layers::ProcessedRulesLayers;

std::expected<RuleSet, RulesError> RuleSet::from_processed_rules(const ProcessedRulesLayers&) {
  util::invariant_failed("RuleSet::from_processed_rules is not built yet");
}

void RuleSet::bind_type_sound_references(const ProcessedRulesLayers&, const sound_ini::SoundRegistry&) {
  util::invariant_failed("RuleSet::bind_type_sound_references is not built yet");
}

void RuleSet::bind_terrain_type_sound_references(const ProcessedRulesLayers&, const sound_ini::SoundRegistry&) {
  util::invariant_failed("RuleSet::bind_terrain_type_sound_references is not built yet");
}

void RuleSet::bind_type_eva_references(const ini_parser::IniFile&, const sound_ini::EvaRegistry&) {
  util::invariant_failed("RuleSet::bind_type_eva_references is not built yet");
}

void RuleSet::install_map_terrain_type(terrain_object_type::TerrainObjectType) {
  util::invariant_failed("RuleSet::install_map_terrain_type is not built yet");
}

void RuleSet::refresh_country_side_projection(const std::vector<native_processing::type_projections::CountryRow>&,
                                              const std::vector<native_processing::type_projections::SideRow>&) {
  util::invariant_failed("RuleSet::refresh_country_side_projection is not built yet");
}

}  // namespace rules::ruleset
