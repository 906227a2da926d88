#pragma once

// What the owner of the processed rules asks of the subsystems around it,
// as three roles: the native rules passes, the rule-set model (with the
// movie list, the personal rules' overlay and the sound references), and the
// art and extension records it looks up. `owned_neighbours` forwards to the
// owners' own functions; tests give fakes.
//
// Contract: every registry state a pass is given comes back to the caller,
// in the result or in the failure; nothing here keeps a reference to its
// arguments after it returns.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/error.h"
#include "rules/ini_cow.h"
#include "rules/ini_parser.h"
#include "rules/movies.h"
#include "rules/native_processing.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/native_processing/registry_state.h"
#include "rules/native_processing/type_projections.h"
#include "rules/object_image.h"
#include "rules/onyx_side_extension.h"
#include "rules/personal_rules.h"
#include "rules/ruleset/rule_set.h"
#include "rules/sound_ini.h"
#include "rules/terrain_object_type.h"

namespace rules::process_owner {

// The rules passes the owner runs on its registry state.
class NativeRulesPasses {
 public:
  virtual ~NativeRulesPasses() = default;
  virtual std::expected<native_processing::registry_state::NativeTypeConstructionTrace, RulesError> cold_start(
      native_processing::registry_state::NativeRulesRegistryState registry, const ini_parser::IniFile& rules_root,
      const ini_parser::IniFile& art, const ini_parser::IniFile* langrule, const sound_ini::EvaRegistry& eva,
      const sound_ini::SoundRegistry& sounds) = 0;
  virtual native_processing::registry_state::NativeTypeConstructionTrace noncampaign_prepass(
      native_processing::registry_state::NativeRulesRegistryState registry,
      const ini_parser::IniFile& scenario_root) = 0;
  virtual std::expected<native_processing::registry_state::NativeTypeConstructionTrace,
                        native_processing::NativeRulesProcessingFailure>
  campaign_prepass(native_processing::registry_state::NativeRulesRegistryState registry,
                   const ini_parser::IniFile* campaign, const ini_parser::IniFile& art,
                   const sound_ini::EvaRegistry& eva, const sound_ini::SoundRegistry& sounds, bool npatch_fixes,
                   bool image_swap) = 0;
  virtual std::pair<std::int32_t, native_processing::registry_state::NativeTypeConstructionTrace>
  read_multiplayer_country(native_processing::registry_state::NativeRulesRegistryState registry,
                           const ini_parser::IniFile& rules_root, const ini_parser::IniFile& settings,
                           std::int32_t default_index) = 0;
  virtual native_processing::registry_state::NativeTypeConstructionTrace refresh_multiplayer_country_bodies(
      native_processing::registry_state::NativeRulesRegistryState registry, const ini_parser::IniFile& rules_root) = 0;
  // The layered run of a stack (the stack's own process_internal).
  virtual std::expected<native_processing::ProcessedRun, native_processing::NativeRulesProcessingFailure>
  process_layers(const native_processing::RulesLayerStack& stack, const ini_parser::IniFile& art,
                 native_processing::registry_state::NativeRulesRegistryState registry,
                 native_processing::LayerRegistryMode mode, object_image::ImageTheater theater,
                 const sound_ini::EvaRegistry& eva, const native_processing::MapRulesCallback* on_map_rules,
                 const sound_ini::SoundRegistry& sounds, native_processing::ExtRulesHook* ext_hook) = 0;
};

// The rule-set model and the auxiliary records the owner builds or reads.
class RuleSetModel {
 public:
  virtual ~RuleSetModel() = default;
  virtual movies::MovieRegistry movies_from_art(const ini_parser::IniFile& art) = 0;
  // The personal rules over the root (borrowing it when they change nothing).
  virtual ini_cow::IniCow personal_scenario_root(const personal_rules::PersonalRules& personal,
                                                 const ini_parser::IniFile& root) = 0;
  virtual std::optional<std::uint32_t> personal_rules_compatibility_crc(
      const personal_rules::PersonalRules& personal) = 0;
  virtual ini_cow::IniCow mod_scenario_root(ini_cow::IniCow root) = 0;
  virtual std::expected<ruleset::RuleSet, RulesError> from_processed_rules(
      const native_processing::processed_layers::ProcessedRulesLayers& layers) = 0;
  virtual void bind_type_sound_references(ruleset::RuleSet& rules,
                                          const native_processing::processed_layers::ProcessedRulesLayers& layers,
                                          const sound_ini::SoundRegistry& sounds) = 0;
  virtual void bind_terrain_type_sound_references(
      ruleset::RuleSet& rules, const native_processing::processed_layers::ProcessedRulesLayers& layers,
      const sound_ini::SoundRegistry& sounds) = 0;
  virtual void bind_type_eva_references(ruleset::RuleSet& rules, const ini_parser::IniFile& merged,
                                        const sound_ini::EvaRegistry& eva) = 0;
  virtual void install_map_terrain_type(ruleset::RuleSet& rules, terrain_object_type::TerrainObjectType type) = 0;
  virtual void refresh_country_side_projection(
      ruleset::RuleSet& rules, const std::vector<native_processing::type_projections::CountryRow>& countries,
      const std::vector<native_processing::type_projections::SideRow>& sides) = 0;
  virtual std::optional<std::string> read_sound_reference(const sound_ini::SoundRegistry& sounds,
                                                          const ini_parser::IniSection& section, std::string_view key,
                                                          std::size_t buffer, std::optional<std::string> current) = 0;
};

// The art and extension records the owner looks up.
class NeighbourRecords {
 public:
  virtual ~NeighbourRecords() = default;
  virtual object_image::ImageTheater theater_of_map(const ini_parser::IniFile& map) = 0;
  virtual object_image::ImageTheater theater_of_name(std::string_view name) = 0;
  // The shared extension of the sides past the third that have none.
  virtual const onyx_side_extension::OnyxSideExtension& extra_side_defaults() = 0;
};

struct NativeRulesNeighbours {
  NativeRulesPasses* passes = nullptr;
  RuleSetModel* rule_sets = nullptr;
  NeighbourRecords* records = nullptr;
};

// The owners' own implementations (process-wide, stateless).
NativeRulesNeighbours owned_neighbours();

}  // namespace rules::process_owner
