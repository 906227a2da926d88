#pragma once

// NativeRulesProcessOwner: the one process-resident owner of the native
// rules registry. It is made once from the cold-start sources, and every
// later use of the registry goes through it: the shell's country reads,
// network resets, scenario loads, random-map previews, saved games and the
// loading-screen queries. It hands the registry from phase to phase without
// ever letting two phases hold it, and stops on a transition the current
// phase does not admit (a broken invariant of its callers).
//
// Single-threaded: the owner lives on the main thread and holds no locks.
// The thread's Onyx reading mode is switched only for the duration of a
// call and restored before it returns.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "rules/country_loading.h"
#include "rules/error.h"
#include "rules/ini_cow.h"
#include "rules/ini_parser.h"
#include "rules/movies.h"
#include "rules/native_processing.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/native_processing/processed_type.h"
#include "rules/native_processing/registry_state.h"
#include "rules/onyx_side_extension.h"
#include "rules/personal_rules.h"
#include "rules/process_owner/neighbours.h"
#include "rules/retail_sources.h"
#include "rules/ruleset/rule_set.h"
#include "rules/sound_ini.h"
#include "rules/terrain_object_type.h"
#include "util/extension_setting.h"
#include "util/native_x87.h"

namespace rules::process_owner {

inline constexpr std::string_view kLogTarget = "tilmark_rules::rules::process_owner";

// --- The language rules ------------------------------------------------------

// What reading the LANGRULE source gave.
struct LangRuleRead {
  enum class Kind : std::uint8_t { NoSource, Ini, NoIni, Rejected };
  Kind kind = Kind::NoSource;
  std::optional<ini_parser::IniFile> ini;  // with Ini only

  const ini_parser::IniFile* file() const { return ini ? &*ini : nullptr; }
  bool rejected() const { return kind == Kind::Rejected; }
};

// Where LANGRULE.INI comes from, or why its selection failed.
class NativeLangRuleSource {
 public:
  struct Held {
    ini_parser::IniFile ini;
  };
  struct Selected {
    retail_sources::SelectedIni selected;
    bool digest_required = false;  // the file must carry a [Digest] that matches it
  };
  struct SelectionFailed {
    std::string message;
  };
  using Variant = std::variant<Held, Selected, SelectionFailed>;

  explicit NativeLangRuleSource(Variant variant) : variant_(std::move(variant)) {}
  static NativeLangRuleSource held(ini_parser::IniFile ini) { return NativeLangRuleSource(Held{std::move(ini)}); }
  static NativeLangRuleSource selected(retail_sources::SelectedIni selected, bool digest_required) {
    return NativeLangRuleSource(Selected{std::move(selected), digest_required});
  }
  static NativeLangRuleSource selection_failed(std::string message) {
    return NativeLangRuleSource(SelectionFailed{std::move(message)});
  }

  const Variant& variant() const { return variant_; }
  // An INI (its [Digest] removed when it was checked), no INI, or rejected.
  LangRuleRead read_for_process() const;
  // The INI as stored, for the digests and hashes; none for a failure.
  const ini_parser::IniFile* stored_ini() const;

 private:
  Variant variant_;
};

// --- The sources ---------------------------------------------------------------

// What the cold start is made from, as the rules source selection hands it.
struct ColdStartSources {
  ini_parser::IniFile rules_root;
  std::optional<NativeLangRuleSource> langrule;
  ini_parser::IniFile fixed_art;
  std::shared_ptr<const sound_ini::SoundRegistry> sounds;
  std::shared_ptr<const sound_ini::EvaRegistry> eva;
  std::string rules_root_name;
  std::string art_name;
  personal_rules::PersonalRules personal_rules;
  bool reads_onyx_way = false;
  bool mod_supplies_rules = false;
  bool onyx_off = false;
  util::extension_setting::ExtensionSetting zavido = util::extension_setting::ExtensionSetting::Auto;
  util::extension_setting::ExtensionSetting npatch = util::extension_setting::ExtensionSetting::Auto;
  util::extension_setting::ExtensionSetting helios = util::extension_setting::ExtensionSetting::Auto;
};

// What every phase re-reads; fixed at construction but for the personal
// rules.
struct NativeRulesSourceSnapshot {
  std::string rules_root_name;
  std::string art_name;
  ini_parser::IniFile selected_rules_root;  // before personal rules
  ini_parser::IniFile fixed_art;            // never layered
  movies::MovieRegistry movies;
  std::optional<NativeLangRuleSource> langrule;
  std::shared_ptr<const sound_ini::SoundRegistry> sounds;
  std::shared_ptr<const sound_ini::EvaRegistry> eva;
  personal_rules::PersonalRules personal_rules;
  bool mod_supplies_rules = false;
  bool reads_onyx_way = false;  // Onyx plays in the open game
  bool onyx_off = false;        // the Onyx setting is Off
  util::extension_setting::ExtensionSetting zavido = util::extension_setting::ExtensionSetting::Auto;
  util::extension_setting::ExtensionSetting npatch = util::extension_setting::ExtensionSetting::Auto;
  util::extension_setting::ExtensionSetting helios = util::extension_setting::ExtensionSetting::Auto;

  // NoSource without a LANGRULE source.
  LangRuleRead read_langrule() const;
  // A fresh cold-start registry with its events, made the same way each time.
  std::expected<native_processing::registry_state::NativeTypeConstructionTrace, RulesError> cold_registry(
      NativeRulesPasses& passes) const;
};

// --- The registry slot ---------------------------------------------------------

// The token of one prepared prefix; two tickets match when they are the same
// token.
class PrefixTicket {
 public:
  friend bool operator==(const PrefixTicket& a, const PrefixTicket& b) { return a.token_ == b.token_; }
  // How many references to the token exist (the owner's and the holders').
  long references() const { return token_.use_count(); }

 private:
  friend class NativeRulesProcessOwner;
  struct Token {
    char unused = 0;
  };
  explicit PrefixTicket(std::shared_ptr<const Token> token) : token_(std::move(token)) {}
  std::shared_ptr<const Token> token_;
};

// The registry in one of its five phases.
struct NativeRulesRegistryOwner {
  struct PreparedPrefix {
    native_processing::registry_state::NativeTypeConstructionTrace trace;
    PrefixTicket ticket;
  };
  struct Shell {
    native_processing::registry_state::NativeRulesRegistryState registry;
    native_processing::processed_type::ConstructionEvents events;  // since the last cold start

    // The registry a processing run left, with the run's events after
    // `earlier`; the run's super weapon count is not kept.
    static Shell after(native_processing::registry_state::NativeTypeConstructionTrace trace,
                       native_processing::processed_type::ConstructionEvents earlier = {});
  };
  struct Registry {
    native_processing::registry_state::NativeRulesRegistryState registry;
  };
  struct RandomMapPreview {
    std::unique_ptr<native_processing::processed_layers::ProcessedRulesLayers> layers;  // the retained preview
  };
  struct Scenario {
    std::unique_ptr<native_processing::processed_layers::ProcessedRulesLayers> layers;  // the current scenario's rules
  };
  enum class Phase : std::uint8_t { PreparedPrefix, Shell, Registry, RandomMapPreview, Scenario };

  std::variant<PreparedPrefix, Shell, Registry, RandomMapPreview, Scenario> state;

  Phase phase() const { return static_cast<Phase>(state.index()); }
  // The registry state inside whatever the phase holds.
  const native_processing::registry_state::NativeRulesRegistryState& registry() const;
  // Stops for a prepared prefix: only its ticket holder may take it.
  native_processing::registry_state::NativeRulesRegistryState into_registry_state() &&;
  // Keeps the events where there are any.
  std::pair<native_processing::registry_state::NativeRulesRegistryState,
            native_processing::processed_type::ConstructionEvents>
  into_shell_state() &&;
};

// --- Results -------------------------------------------------------------------

struct MultiplayerSourceDigests {
  std::string rules;
  std::optional<std::string> langrule;
  std::string art;
  friend bool operator==(const MultiplayerSourceDigests&, const MultiplayerSourceDigests&) = default;
};

// (name, content hash) of the rules root, LANGRULE.INI and the art.
using SourceIniHash = std::pair<std::string, std::optional<std::uint64_t>>;

// The prepass a scenario load starts with.
struct ScenarioRulesPrefix {
  struct NonCampaign {
    const ini_parser::IniFile* extra_rules = nullptr;
  };
  struct Campaign {
    const ini_parser::IniFile* campaign = nullptr;
  };
  struct NonCampaignKeepingOnyxControls {
    const ini_parser::IniFile* extra_rules = nullptr;
  };
  struct Prepared {
    const ini_parser::IniFile* extra_rules;
    PrefixTicket ticket;
  };
  std::variant<NonCampaign, Campaign, NonCampaignKeepingOnyxControls, Prepared> route;
};

// The post-map INI (the network match's TMCJ4F rules) with the callback that
// receives the rule set of the layers up to the map.
template <class T>
struct PostMapRules {
  const ini_parser::IniFile* ini = nullptr;
  std::function<T(ruleset::RuleSet)> callback;
};

struct NativeScenarioRulesLoad {
  struct Rest {
    ini_parser::IniFile merged_rules;
    ini_parser::IniFile fixed_art;
    native_processing::processed_type::ConstructionEvents prefix_events;       // handed over by the prepass
    native_processing::processed_type::ConstructionEvents constructor_events;  // of the processed layers
    std::uint64_t allocated_super_weapon_type_count = 0;
  };
  ruleset::RuleSet rule_set;
  Rest rest;

  const ruleset::RuleSet& rules() const { return rule_set; }
  std::pair<ruleset::RuleSet, Rest> into_parts() && { return {std::move(rule_set), std::move(rest)}; }
};

template <class T>
using CallbackValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct ScenarioRulesLoadWith {
  NativeScenarioRulesLoad load;
  std::optional<CallbackValue<T>> callback_value;  // present when the callback ran
};

struct RandomMapPreviewLayers {
  native_processing::RulesLayerStack stack;
  bool langrule_rejected = false;
};

struct CountryLoadingAnswer {
  country_loading::OnyxCountryLoading loading;
  std::int32_t side_index = -1;
  friend bool operator==(const CountryLoadingAnswer&, const CountryLoadingAnswer&) = default;
};

struct CountryRandomRow {
  std::uint32_t position = 0;  // saturated
  std::string name;
  std::optional<std::string> display_name;  // "Name", at most 48 bytes
  bool multiplay = false;
  std::int32_t random_weight = 1;
  std::int32_t ai_random_weight = 1;  // the random weight when the country has none of its own
  friend bool operator==(const CountryRandomRow&, const CountryRandomRow&) = default;
};

struct LoadingThemeNames {
  std::optional<std::string> side;
  std::optional<std::string> country;
  friend bool operator==(const LoadingThemeNames&, const LoadingThemeNames&) = default;
};

struct SideScoreArt {
  std::optional<std::string> campaign_score_background;
  std::optional<std::string> campaign_score_transition;
  std::optional<std::string> campaign_score_animation;
  std::optional<std::string> campaign_score_palette;
  std::optional<std::string> multiplayer_score_background;
  std::optional<std::string> multiplayer_score_bars;
  std::optional<std::string> multiplayer_score_palette;
  friend bool operator==(const SideScoreArt&, const SideScoreArt&) = default;
};

// --- The owner -------------------------------------------------------------------

class NativeRulesProcessOwner {
 public:
  // Builds the movie list, runs the cold start and starts in Shell.
  static std::expected<NativeRulesProcessOwner, RulesError> from_named_cold_start_sources(
      ColdStartSources sources, NativeRulesNeighbours neighbours = owned_neighbours());

  NativeRulesProcessOwner(NativeRulesProcessOwner&&) noexcept = default;
  NativeRulesProcessOwner& operator=(NativeRulesProcessOwner&&) noexcept = default;

  // --- Accessors (never touch the registry) ---

  const NativeRulesSourceSnapshot& sources() const { return sources_; }
  const personal_rules::PersonalRules& personal_rules() const { return sources_.personal_rules; }
  const ini_parser::IniFile& selected_rules_root() const { return sources_.selected_rules_root; }
  const ini_parser::IniFile& fixed_art() const { return sources_.fixed_art; }
  const movies::MovieRegistry& movies() const { return sources_.movies; }
  bool reads_onyx_way() const { return sources_.reads_onyx_way; }
  std::optional<std::uint32_t> personal_rules_compatibility_crc() const;

  void use_personal_rules(personal_rules::PersonalRules rules) { sources_.personal_rules = rules; }
  void set_superweapon_limit(std::int32_t limit) { sources_.personal_rules.set_superweapon_limit(limit); }
  void set_terrain_deformation(bool on) { sources_.personal_rules.terrain_deformation = on; }
  void set_building_production_queue(bool on) { sources_.personal_rules.building_production_queue = on; }
  void set_original_ai(bool on) { sources_.personal_rules.original_ai = on; }

  // --- Registry views ---

  // The slot, or null while a transition holds the registry.
  const NativeRulesRegistryOwner* registry_owner() const { return slot_ ? &*slot_ : nullptr; }
  const native_processing::processed_layers::ProcessedRulesLayers* saved_scenario_rules() const;
  const native_processing::processed_layers::ProcessedRulesLayers* prepared_random_map_rules() const;
  void assert_no_prepared_prefix() const;

  // --- Transitions ---

  // Takes the registry out and leaves the slot empty for the caller to fill.
  native_processing::registry_state::NativeRulesRegistryState take_pre_reset_state(bool reset_onyx_controls);
  // A fresh cold registry in Shell; on failure the slot stays as it was.
  std::expected<void, RulesError> reset_for_network_match();

  PrefixTicket prepare_noncampaign_scenario_prefix();
  // Leaves the slot empty for the caller to fill.
  native_processing::registry_state::NativeTypeConstructionTrace take_prepared_noncampaign_trace(PrefixTicket ticket);
  void cancel_prepared_noncampaign_scenario_prefix(PrefixTicket ticket);

  void install_saved_scenario_rules(native_processing::processed_layers::ProcessedRulesLayers layers);
  // The owner's state does not change.
  std::expected<ruleset::RuleSet, RulesError> project_saved_scenario_rules(
      const native_processing::processed_layers::ProcessedRulesLayers& layers,
      const native_processing::processed_layers::ArtStateChecks& checks =
          native_processing::processed_layers::owned_art_state_checks());

  std::expected<void, RulesError> consume_outgoing_scenario_rules(
      std::vector<native_processing::registry_state::OutgoingTechLevel> tech_levels,
      std::vector<native_processing::registry_state::OutgoingPowerUpAnimation> power_ups,
      std::vector<native_processing::registry_state::OutgoingVoxelAnimDamage> voxel_damages,
      std::pair<std::optional<util::native_x87::NativeF64Bits>, std::optional<util::native_x87::NativeF64Bits>>
          ambient_change);

  // Only the Scenario phase admits it. A newly allocated type is installed
  // into the rule set too.
  std::expected<std::optional<terrain_object_type::TerrainObjectType>, RulesError> find_or_allocate_map_terrain_type(
      std::string_view name, ruleset::RuleSet& rules,
      const native_processing::processed_layers::TerrainTypeBuilder& builder =
          native_processing::processed_layers::owned_terrain_type_builder());

  // With the thread's Onyx reading mode set to the layers' Onyx flag.
  void bind_type_audio_references(ruleset::RuleSet& rules,
                                  const native_processing::processed_layers::ProcessedRulesLayers& layers);

  // --- Multiplayer agreement ---

  MultiplayerSourceDigests multiplayer_source_digests() const;
  std::array<SourceIniHash, 3> selected_source_ini_hashes() const;
  LangRuleRead read_langrule_for_process() const { return sources_.read_langrule(); }

  // --- Scenario rules ---

  // Personal rules over the selected root, then the mod's rewrite when the
  // mod supplies the rules; may borrow the root.
  ini_cow::IniCow scenario_root() const;
  native_processing::RulesLayerStack startup_layers(const ini_parser::IniFile* langrule) const;
  native_processing::RulesLayerStack scenario_layers(const ini_parser::IniFile* extra_rules,
                                                     const ini_parser::IniFile& map,
                                                     const ini_parser::IniFile* langrule,
                                                     const ini_parser::IniFile* post_map, bool langrule_rejected) const;

  std::expected<NativeScenarioRulesLoad, RulesError> load_scenario_with_ext_rules(
      ScenarioRulesPrefix prefix, const ini_parser::IniFile& map, native_processing::ExtRulesHook* hook);
  template <class T>
  std::expected<ScenarioRulesLoadWith<T>, RulesError> load_scenario_with_ext_rules(
      ScenarioRulesPrefix prefix, const ini_parser::IniFile& map, PostMapRules<T> post_map,
      native_processing::ExtRulesHook* hook);

  // --- Random-map previews ---

  RandomMapPreviewLayers random_map_preview_layers(const ini_parser::IniFile* generated_map) const;
  // `process` clear: a cache hit of the generator, which reuses the
  // retained result.
  std::expected<void, RulesError> prepare_random_map_preview(const ini_parser::IniFile& generated_map,
                                                             std::string_view theater, bool process);
  std::expected<void, RulesError> prepare_network_random_map_preview(const ini_parser::IniFile& map,
                                                                     std::string_view theater);
  // The owner's state is not touched by these three.
  std::expected<native_processing::processed_layers::ProcessedRulesLayers, RulesError> random_map_projection_from_state(
      native_processing::registry_state::NativeRulesRegistryState registry, const ini_parser::IniFile& map,
      std::string_view theater) const;
  std::expected<native_processing::processed_layers::ProcessedRulesLayers, RulesError>
  network_random_map_preview_projection(const ini_parser::IniFile& map, std::string_view theater) const;
  std::expected<native_processing::processed_layers::ProcessedRulesLayers, RulesError>
  startup_compatibility_projection() const;

  // --- Country and side queries (stop while a transition holds the registry) ---

  std::span<const native_processing::processed_type::ProcessedType> multiplayer_countries() const;
  std::optional<CountryLoadingAnswer> country_loading(std::uint16_t country) const;
  std::optional<std::array<std::uint8_t, 3>> country_loading_text_hsv(std::uint16_t country) const;
  std::vector<std::string> country_flag_files() const;
  std::optional<std::string> country_flag_surface(std::uint16_t country) const;
  std::vector<CountryRandomRow> country_random_rows() const;
  LoadingThemeNames loading_theme_names(std::uint16_t country) const;
  // Mutations: they end in Shell, the new events appended.
  std::int32_t read_multiplayer_country(const ini_parser::IniFile& settings, std::int32_t default_index);
  void refresh_multiplayer_country_bodies();
  void project_multiplayer_countries(ruleset::RuleSet& rules) const;

  const onyx_side_extension::OnyxSideExtension* side_extension(std::int32_t side) const;
  SideScoreArt side_score_art(std::int32_t side) const;
  std::optional<std::string> side_score_theme(std::int32_t side, bool multiplayer, bool second) const;
  std::optional<std::pair<std::string, std::string>> side_dialog_background(std::int32_t side) const;

 private:
  NativeRulesProcessOwner(NativeRulesSourceSnapshot sources, NativeRulesRegistryOwner initial,
                          NativeRulesNeighbours neighbours)
      : sources_(std::move(sources)), slot_(std::move(initial)), neighbours_(neighbours) {}

  // Guards.
  const native_processing::registry_state::NativeRulesRegistryState& query_registry() const;
  void refuse_prepared_prefix() const;
  NativeRulesRegistryOwner take_slot(std::string_view empty_message);
  const std::vector<native_processing::processed_type::ProcessedType>* family(
      native_processing::processed_type::RulesTypeFamily family) const;
  const native_processing::processed_type::ProcessedType* country_at(std::uint16_t country) const;

  std::expected<NativeScenarioRulesLoad, RulesError> load_scenario(ScenarioRulesPrefix prefix,
                                                                   const ini_parser::IniFile& map,
                                                                   const ini_parser::IniFile* post_map,
                                                                   const native_processing::MapRulesCallback* callback,
                                                                   native_processing::ExtRulesHook* hook);
  std::expected<native_processing::ProcessedRun, native_processing::NativeRulesProcessingFailure> process_preview(
      const RandomMapPreviewLayers& layers, native_processing::registry_state::NativeRulesRegistryState registry,
      std::string_view theater) const;
  void finish_stack(native_processing::RulesLayerStack& stack) const;

  NativeRulesSourceSnapshot sources_;
  std::optional<NativeRulesRegistryOwner> slot_;
  NativeRulesNeighbours neighbours_;
};

template <class T>
std::expected<ScenarioRulesLoadWith<T>, RulesError> NativeRulesProcessOwner::load_scenario_with_ext_rules(
    ScenarioRulesPrefix prefix, const ini_parser::IniFile& map, PostMapRules<T> post_map,
    native_processing::ExtRulesHook* hook) {
  std::optional<CallbackValue<T>> value;
  native_processing::MapRulesCallback callback;
  if (post_map.callback) {
    callback = [&value, user = std::move(post_map.callback)](ruleset::RuleSet rules) {
      if constexpr (std::is_void_v<T>) {
        user(std::move(rules));
        value.emplace();
      } else {
        value.emplace(user(std::move(rules)));
      }
    };
  }
  auto load = load_scenario(std::move(prefix), map, post_map.ini, callback ? &callback : nullptr, hook);
  if (!load) return std::unexpected(std::move(load.error()));
  return ScenarioRulesLoadWith<T>{std::move(*load), std::move(value)};
}

}  // namespace rules::process_owner
