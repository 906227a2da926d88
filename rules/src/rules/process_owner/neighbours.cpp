/*
 * Connects the three role interfaces to the functions that do the work, and hands out one shared
 * object for each role. A call comes in through a base pointer, goes to a single function with the
 * same values, and its result or failure goes back unaltered. The adapters have no fields, so
 * nothing is carried from one call to the next here. Registry states travel by value: they are
 * moved in, and the caller has to pick the state up again from what comes back.
 */
#include "rules/process_owner/neighbours.h"

#include "rules/tilm_ai.h"

namespace rules::process_owner {

using native_processing::NativeRulesProcessingFailure;
using native_processing::processed_layers::ProcessedRulesLayers;
using native_processing::registry_state::NativeRulesRegistryState;
using native_processing::registry_state::NativeTypeConstructionTrace;
using ruleset::RuleSet;

namespace {

// Each pass takes the registry by value and moves it on, which avoids a second copy on the way
// through. A caller that moved its own state in must not read that variable again until it has
// been refilled from the outcome.
class OwnedPasses final : public NativeRulesPasses {
 public:
  std::expected<NativeTypeConstructionTrace, RulesError> cold_start(NativeRulesRegistryState registry,
                                                                    const ini_parser::IniFile& rules_root,
                                                                    const ini_parser::IniFile& art,
                                                                    const ini_parser::IniFile* langrule,
                                                                    const sound_ini::EvaRegistry& eva,
                                                                    const sound_ini::SoundRegistry& sounds) override {
    // The rules root and the art file are references and must exist, while langrule is a pointer
    // and is passed on unchecked, null included. A failure here is a plain RulesError, unlike the
    // campaign and layered passes, which return a NativeRulesProcessingFailure.
    return native_processing::process_native_rules_cold_start(std::move(registry), rules_root, art, langrule, eva,
                                                              sounds);
  }
  NativeTypeConstructionTrace noncampaign_prepass(NativeRulesRegistryState registry,
                                                  const ini_parser::IniFile& scenario_root) override {
    // The return type has no failure branch, so the caller gets a trace whenever this returns.
    return native_processing::process_native_noncampaign_rules_prepass(std::move(registry), scenario_root);
  }
  std::expected<NativeTypeConstructionTrace, NativeRulesProcessingFailure> campaign_prepass(
      NativeRulesRegistryState registry, const ini_parser::IniFile* campaign, const ini_parser::IniFile& art,
      const sound_ini::EvaRegistry& eva, const sound_ini::SoundRegistry& sounds, bool npatch_fixes,
      bool image_swap) override {
    // The two flags are neighbours of the same type, so swapping them would still compile; keep
    // npatch_fixes before image_swap.
    return native_processing::process_native_campaign_rules_prepass(std::move(registry), campaign, art, eva, sounds,
                                                                    npatch_fixes, image_swap);
  }
  std::pair<std::int32_t, NativeTypeConstructionTrace> read_multiplayer_country(NativeRulesRegistryState registry,
                                                                                const ini_parser::IniFile& rules_root,
                                                                                const ini_parser::IniFile& settings,
                                                                                std::int32_t default_index) override {
    // Both halves of the pair matter: the number is the answer, and the trace stands in for the
    // registry that was moved in. The rules root and the settings share a type, so the compiler
    // would not notice if they changed places.
    return native_processing::read_native_multiplayer_country(std::move(registry), rules_root, settings, default_index);
  }
  NativeTypeConstructionTrace refresh_multiplayer_country_bodies(NativeRulesRegistryState registry,
                                                                 const ini_parser::IniFile& rules_root) override {
    return native_processing::refresh_native_multiplayer_country_bodies(std::move(registry), rules_root);
  }
  std::expected<native_processing::ProcessedRun, NativeRulesProcessingFailure> process_layers(
      const native_processing::RulesLayerStack& stack, const ini_parser::IniFile& art,
      NativeRulesRegistryState registry, native_processing::LayerRegistryMode mode, object_image::ImageTheater theater,
      const sound_ini::EvaRegistry& eva, const native_processing::MapRulesCallback* on_map_rules,
      const sound_ini::SoundRegistry& sounds, native_processing::ExtRulesHook* ext_hook) override {
    // The one pass that is a member of its argument: the stack becomes the receiver and the other
    // arguments keep their order. The map callback and the extension hook are pointers and go
    // through without a null check.
    return stack.process_internal(art, std::move(registry), mode, theater, eva, on_map_rules, sounds, ext_hook);
  }
};

// Holds no rule set of its own. The caller owns the RuleSet, and the methods that take it by
// non-const reference work on that object in place, so it must have been built first, for instance
// by from_processed_rules.
class OwnedRuleSetModel final : public RuleSetModel {
 public:
  movies::MovieRegistry movies_from_art(const ini_parser::IniFile& art) override {
    return movies::MovieRegistry::from_art(art);
  }
  ini_cow::IniCow personal_scenario_root(const personal_rules::PersonalRules& personal,
                                         const ini_parser::IniFile& root) override {
    // The result may borrow root instead of copying it, so root has to outlive the returned value.
    return personal.scenario_root(root);
  }
  std::optional<std::uint32_t> personal_rules_compatibility_crc(
      const personal_rules::PersonalRules& personal) override {
    return personal.compatibility_crc();
  }
  ini_cow::IniCow mod_scenario_root(ini_cow::IniCow root) override {
    // Takes the kind of value personal_scenario_root returns, so the two can be chained. Moving it
    // in spares a copy of a root that is already owned.
    return tilm_ai::mod_scenario_root(std::move(root));
  }
  std::expected<RuleSet, RulesError> from_processed_rules(const ProcessedRulesLayers& layers) override {
    // On failure the caller receives only the error and has no rule set to bind references into.
    return RuleSet::from_processed_rules(layers);
  }
  void bind_type_sound_references(RuleSet& rules, const ProcessedRulesLayers& layers,
                                  const sound_ini::SoundRegistry& sounds) override {
    rules.bind_type_sound_references(layers, sounds);
  }
  void bind_terrain_type_sound_references(RuleSet& rules, const ProcessedRulesLayers& layers,
                                          const sound_ini::SoundRegistry& sounds) override {
    rules.bind_terrain_type_sound_references(layers, sounds);
  }
  void bind_type_eva_references(RuleSet& rules, const ini_parser::IniFile& merged,
                                const sound_ini::EvaRegistry& eva) override {
    // Works from the merged file, where the two sound bindings above take the processed layers.
    rules.bind_type_eva_references(merged, eva);
  }
  void install_map_terrain_type(RuleSet& rules, terrain_object_type::TerrainObjectType type) override {
    rules.install_map_terrain_type(std::move(type));
  }
  void refresh_country_side_projection(
      RuleSet& rules, const std::vector<native_processing::type_projections::CountryRow>& countries,
      const std::vector<native_processing::type_projections::SideRow>& sides) override {
    rules.refresh_country_side_projection(countries, sides);
  }
  std::optional<std::string> read_sound_reference(const sound_ini::SoundRegistry& sounds,
                                                  const ini_parser::IniSection& section, std::string_view key,
                                                  std::size_t buffer, std::optional<std::string> current) override {
    // The current value is moved in, and the outcome comes back only as the return value, so the
    // caller must store it to see a change.
    return sounds.read_rules_reference(section, key, buffer, std::move(current));
  }
};

class OwnedRecords final : public NeighbourRecords {
 public:
  object_image::ImageTheater theater_of_map(const ini_parser::IniFile& map) override {
    return object_image::ImageTheater::from_map(map);
  }
  object_image::ImageTheater theater_of_name(std::string_view name) override {
    return object_image::ImageTheater::from_name(name);
  }
  const onyx_side_extension::OnyxSideExtension& extra_side_defaults() override {
    // Passes on a reference to the shared object, so no copy is made and callers can't modify it
    // through this.
    return onyx_side_extension::extra_side_defaults_shared();
  }
};

}  // namespace

NativeRulesNeighbours owned_neighbours() {
  // Function-local statics are built on the first call, and the language makes that safe when
  // threads race to it. Later calls return the same three addresses, so the pointers stay good
  // until the statics are destroyed at program exit. Callers borrow them and must not delete them.
  static OwnedPasses passes;
  static OwnedRuleSetModel rule_sets;
  static OwnedRecords records;
  // Filled by position, in the order the struct declares its fields: passes, rule_sets, records.
  // The three pointer types are unrelated, so a wrong order would not compile.
  return NativeRulesNeighbours{&passes, &rule_sets, &records};
}

}  // namespace rules::process_owner
