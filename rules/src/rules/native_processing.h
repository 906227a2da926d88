#pragma once

// The entry points of the native rules pass processor that the owner of the
// processed rules drives: the layer stack of one processing purpose and its
// layered run, and the one-shot runs of the cold start, the scenario
// prepasses and the multiplayer country. Every run takes a registry state and
// hands it back, in its result or in its failure.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rules/error.h"
#include "rules/ini_parser.h"
#include "rules/native_processing/pass_processor.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/native_processing/registry_state.h"
#include "rules/object_image.h"
#include "rules/ruleset/rule_set.h"
#include "rules/sound_ini.h"
#include "util/extension_setting.h"

namespace rules::native_processing {

using processed_layers::ProcessedRulesLayers;
using registry_state::NativeRulesRegistryState;
using registry_state::NativeTypeConstructionTrace;

// What a layer is; the values enter the stack's content hash.
enum class RulesLayerKind : std::uint8_t { Root = 0, LangRule = 1, Mode = 2, Map = 3, PostMap = 4 };

struct RulesLayer {
  ini_parser::IniFile ini;
  RulesLayerKind kind = RulesLayerKind::Root;
};

// How a layered run treats the registry state it is given.
enum class LayerRegistryMode : std::uint8_t {
  Reset = 0,            // reset in place; the root's [ColorAdd] read again after the root pass
  ResetNoColorAdd = 1,  // reset in place; the colour-add table stays cleared after the root pass
  Keep = 2,             // used unchanged, no theater installed
};

// A failed run: the error and the registry state as far as processing got.
class NativeRulesProcessingFailure {
 public:
  NativeRulesProcessingFailure(RulesError error, NativeTypeConstructionTrace trace)
      : error_(std::move(error)), trace_(std::make_unique<NativeTypeConstructionTrace>(std::move(trace))) {}

  const RulesError& error() const { return error_; }
  std::pair<RulesError, NativeTypeConstructionTrace> into_parts() && { return {std::move(error_), std::move(*trace_)}; }

 private:
  RulesError error_;
  std::unique_ptr<NativeTypeConstructionTrace> trace_;
};

// When the extension rules run: just before the map layer's pass, or just
// after it (before the map callback and any later layer).
enum class ExtRulesPhase : std::uint8_t { BeforeMap = 0, AfterMap = 1 };

// The extension modules of a match, which see the rules just before and just
// after the map layer and may add an INI that is applied at once as a pass.
// The module host implements it; the layer stack borrows it for a whole run
// and calls it synchronously on the processing thread.
class ExtRulesHook {
 public:
  virtual ~ExtRulesHook() = default;
  // Whether some module declared work for the phase; false costs the run
  // nothing more.
  virtual bool runs_at(ExtRulesPhase phase) = 0;
  // Runs the phase's modules over the rules so far: the (section, key,
  // value) writes they make as an INI (none for no writes), or an ExtModule
  // error whose text names the module that stopped and why ("<module>
  // module stopped in on_rules; its rules writes are incomplete: <reason>").
  virtual std::expected<std::optional<ini_parser::IniFile>, RulesError> on_rules(ExtRulesPhase phase,
                                                                                 const ini_parser::IniFile& merged,
                                                                                 const ruleset::RuleSet& rules) = 0;
};

// Receives the rule set of the layers up to the first map layer, once.
using MapRulesCallback = std::function<void(ruleset::RuleSet)>;
// Builds the rule set of processed layers (for the map callback).
using RuleSetBuilder = std::function<std::expected<ruleset::RuleSet, RulesError>(const ProcessedRulesLayers&)>;

// The content-hash tags, written with their own byte lengths.
inline constexpr std::string_view kLayerStackTag = "TILMARK_RULES_LAYER_STACK_V1";
inline constexpr std::string_view kExtRulesTag = "TILMARK_EXT_RULES_V1";

struct ProcessedRun {
  ProcessedRulesLayers layers;
  bool map_callback_ran = false;
};

// The ordered INI layers of one processing purpose; never empty.
class RulesLayerStack {
 public:
  // One root layer; `ships_onyx` is the thread's Onyx way now, the other
  // switches are off and Auto.
  explicit RulesLayerStack(ini_parser::IniFile root);

  void push(ini_parser::IniFile ini, RulesLayerKind kind) { layers_.push_back(RulesLayer{std::move(ini), kind}); }
  std::span<const RulesLayer> iter_passes() const { return layers_; }

  bool ships_onyx = false;
  bool onyx_off = false;
  util::extension_setting::ExtensionSetting zavido_setting = util::extension_setting::ExtensionSetting::Auto;
  util::extension_setting::ExtensionSetting npatch_setting = util::extension_setting::ExtensionSetting::Auto;
  util::extension_setting::ExtensionSetting helios_setting = util::extension_setting::ExtensionSetting::Auto;

  // Builds the map callback's rule set; a run given a callback needs one.
  RuleSetBuilder rule_set_builder;

  // The hash of the kinds and contents of the first `count` layers.
  static std::uint64_t content_hash_for_layers(std::span<const RulesLayer> layers, std::size_t count);
  // The layer hash, folded with the hashes of the extension INIs when any.
  std::uint64_t content_hash_with_ext(std::size_t count, std::span<const std::uint64_t> ext_rule_hashes) const;
  // The processed layers of a finished processor: the extension inputs from
  // its key reads and the stack's settings, the merged INI and the trace.
  ProcessedRulesLayers finish_rules(pass_processor::RulesPassProcessor processor, const ini_parser::IniFile& art,
                                    std::uint64_t content_hash) const;

  // The switches the pass processor takes before its first pass, each On or
  // Off by its setting. Auto: the last layer's [General] Helios= decides the
  // art image swap (on when no layer gives it); the last layer's [General]
  // NPatch= decides the fixes (off when none gives it); the side extensions
  // follow NpatchSideFeatures::applies.
  bool helios_art_image_swap() const;
  bool npatch_fixes() const;
  bool npatch_side_extensions() const;

  // Runs the hook at one phase. When it has work, it sees a finished copy of
  // the processor (its rule set built by `rule_set_builder`, or by the rule
  // set model when the stack has none); an INI it gives is hashed into
  // `ext_rule_hashes` and then applied to the processor as a non-root pass.
  // Gives the rule set's, the hook's or the pass's error, else none.
  std::optional<RulesError> run_ext_rules(pass_processor::RulesPassProcessor& processor, ExtRulesHook* hook,
                                          ExtRulesPhase phase, const ini_parser::IniFile& art,
                                          const sound_ini::EvaRegistry& eva, const sound_ini::SoundRegistry& sounds,
                                          std::vector<std::uint64_t>& ext_rule_hashes) const;

  // Runs every layer through one rules pass over the registry state.
  std::expected<ProcessedRun, NativeRulesProcessingFailure> process_internal(
      const ini_parser::IniFile& art, NativeRulesRegistryState registry, LayerRegistryMode mode,
      object_image::ImageTheater theater, const sound_ini::EvaRegistry& eva, const MapRulesCallback* on_map_rules,
      const sound_ini::SoundRegistry& sounds, ExtRulesHook* ext_hook) const;

 private:
  std::vector<RulesLayer> layers_;
};

// process_internal without callback or hook.
std::expected<ProcessedRulesLayers, NativeRulesProcessingFailure> process_with_fixed_art_and_registry_state_recovering(
    const RulesLayerStack& stack, const ini_parser::IniFile& art, NativeRulesRegistryState registry,
    LayerRegistryMode mode, object_image::ImageTheater theater, const sound_ini::EvaRegistry& eva,
    const sound_ini::SoundRegistry& sounds);

// The registry state at program start.
std::expected<NativeTypeConstructionTrace, RulesError> process_native_rules_cold_start(
    NativeRulesRegistryState registry, const ini_parser::IniFile& rules_root, const ini_parser::IniFile& art,
    const ini_parser::IniFile* langrule, const sound_ini::EvaRegistry& eva, const sound_ini::SoundRegistry& sounds);

// The prepass before a campaign scenario's layered run.
std::expected<NativeTypeConstructionTrace, NativeRulesProcessingFailure> process_native_campaign_rules_prepass(
    NativeRulesRegistryState registry, const ini_parser::IniFile* prepass, const ini_parser::IniFile& art,
    const sound_ini::EvaRegistry& eva, const sound_ini::SoundRegistry& sounds, bool npatch_fixes, bool image_swap);

// The prepass before any other scenario's layered run.
NativeTypeConstructionTrace process_native_noncampaign_rules_prepass(NativeRulesRegistryState registry,
                                                                     const ini_parser::IniFile& rules_root);

// The player's multiplayer country as a settings INI names it.
std::pair<std::int32_t, NativeTypeConstructionTrace> read_native_multiplayer_country(
    NativeRulesRegistryState registry, const ini_parser::IniFile& rules_root, const ini_parser::IniFile& settings,
    std::int32_t default_index);

// The countries' bodies read again from the INI.
NativeTypeConstructionTrace refresh_native_multiplayer_country_bodies(NativeRulesRegistryState registry,
                                                                      const ini_parser::IniFile& ini);

}  // namespace rules::native_processing
