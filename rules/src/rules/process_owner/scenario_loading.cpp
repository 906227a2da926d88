// Scenario rules loading: the scenario root and the layer stacks, the three
// prepass routes, the layered run and what the owner keeps of it; the
// random-map previews and the start-up projection, which run the same
// processing without loading a scenario.

#include "rules/npatch_switch.h"
#include "rules/process_owner.h"
#include "rules/process_owner/messages.h"
#include "util/panic.h"

namespace rules::process_owner {

using native_processing::LayerRegistryMode;
using native_processing::RulesLayerKind;
using native_processing::RulesLayerStack;
using native_processing::processed_layers::ProcessedRulesLayers;
using native_processing::registry_state::NativeRulesRegistryState;
using util::extension_setting::ExtensionSetting;

namespace {

using namespace messages;
using native_processing::RulesLayerKind;
using util::extension_setting::ExtensionSetting;

// Helios decides the art image swap of a campaign prepass: the setting when
// it forces one, else the last layer whose [General] gives "Helios", else on.
bool campaign_image_swap(ExtensionSetting setting, std::span<const ini_parser::IniFile* const> layers) {
  if (setting == ExtensionSetting::On) return true;
  if (setting == ExtensionSetting::Off) return false;
  // Walks from the last layer to the first. The campaign route passes root, map and campaign file
  // in that order, so the campaign file is asked first and the root last.
  for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
    // An entry may be null; it is skipped just like a file without a [General] section.
    const ini_parser::IniSection* general = *layer == nullptr ? nullptr : (*layer)->section("General");
    if (general == nullptr) continue;
    // A layer settles the matter only if a value can be read from it; otherwise the search moves
    // on to the layer before. With "no" in the root and "yes" in the map, the map's value is
    // returned.
    if (const std::optional<bool> helios = general->read_bool_value("Helios")) return *helios;
  }
  return true;
}

}  // namespace

ini_cow::IniCow NativeRulesProcessOwner::scenario_root() const {
  // Personal rules are applied first and the mod's step works on their result, so changing the
  // order would change what the mod step is given.
  ini_cow::IniCow root =
      neighbours_.rule_sets->personal_scenario_root(sources_.personal_rules, sources_.selected_rules_root);
  if (sources_.mod_supplies_rules) root = neighbours_.rule_sets->mod_scenario_root(std::move(root));
  return root;
}

// Settings come from the snapshot, not from the live registry. startup_layers() calls this, and
// the other stacks are built on top of that one, so they carry the same settings.
void NativeRulesProcessOwner::finish_stack(RulesLayerStack& stack) const {
  stack.ships_onyx = sources_.reads_onyx_way;
  stack.onyx_off = sources_.onyx_off;
  stack.zavido_setting = sources_.zavido;
  stack.npatch_setting = sources_.npatch;
  stack.helios_setting = sources_.helios;
}

RulesLayerStack NativeRulesProcessOwner::startup_layers(const ini_parser::IniFile* langrule) const {
  // The stack takes its own copy of the root, since scenario_root() returns a temporary that would
  // be gone when the stack is processed.
  RulesLayerStack stack(scenario_root().into_owned());
  finish_stack(stack);
  if (langrule != nullptr) stack.push(*langrule, RulesLayerKind::LangRule);
  return stack;
}

// The order of the pushes is the order of the layers: root, language rules, mode rules, map,
// post-map. Absent optional files are left out and do not hold an empty place.
RulesLayerStack NativeRulesProcessOwner::scenario_layers(const ini_parser::IniFile* extra_rules,
                                                         const ini_parser::IniFile& map,
                                                         const ini_parser::IniFile* langrule,
                                                         const ini_parser::IniFile* post_map,
                                                         bool langrule_rejected) const {
  RulesLayerStack stack = startup_layers(langrule);
  // When the language rules were rejected the mode rules are dropped as well, while the map and
  // the post-map file still go in.
  if (extra_rules != nullptr && !langrule_rejected) stack.push(*extra_rules, RulesLayerKind::Mode);
  stack.push(map, RulesLayerKind::Map);
  if (post_map != nullptr) stack.push(*post_map, RulesLayerKind::PostMap);
  return stack;
}

std::expected<NativeScenarioRulesLoad, RulesError> NativeRulesProcessOwner::load_scenario_with_ext_rules(
    ScenarioRulesPrefix prefix, const ini_parser::IniFile& map, native_processing::ExtRulesHook* hook) {
  // Passing null for both the post-map file and its callback meets the rule in load_scenario()
  // that the two come together.
  return load_scenario(std::move(prefix), map, nullptr, nullptr, hook);
}

// Turns a prefix and a map into a rule set and leaves the owner in Scenario. From the prepass
// until the final store the slot is empty, so queries from a callback or hook would stop the
// program. Each failure that returns an error after the registry was taken puts it back as
// Registry first.
std::expected<NativeScenarioRulesLoad, RulesError> NativeRulesProcessOwner::load_scenario(
    ScenarioRulesPrefix prefix, const ini_parser::IniFile& map, const ini_parser::IniFile* post_map,
    const native_processing::MapRulesCallback* callback, native_processing::ExtRulesHook* hook) {
  // 1. The prepass.
  native_processing::registry_state::NativeTypeConstructionTrace trace;
  const ini_parser::IniFile* extra_rules = nullptr;
  if (auto* plain = std::get_if<ScenarioRulesPrefix::NonCampaign>(&prefix.route)) {
    extra_rules = plain->extra_rules;
    NativeRulesRegistryState registry = take_pre_reset_state(true);
    trace = neighbours_.passes->noncampaign_prepass(std::move(registry), scenario_root().get());
  } else if (auto* keeping = std::get_if<ScenarioRulesPrefix::NonCampaignKeepingOnyxControls>(&prefix.route)) {
    extra_rules = keeping->extra_rules;
    // The one difference from the plain route is the false: the Onyx controls of the previous
    // state survive into the prepass.
    NativeRulesRegistryState registry = take_pre_reset_state(false);
    trace = neighbours_.passes->noncampaign_prepass(std::move(registry), scenario_root().get());
  } else if (auto* campaign = std::get_if<ScenarioRulesPrefix::Campaign>(&prefix.route)) {
    NativeRulesRegistryState registry = take_pre_reset_state(true);
    // The registry has no campaign layers yet at this point, so the two switches are worked out
    // straight from the files. The order matters to campaign_image_swap(), which lets later
    // entries win.
    const std::array<const ini_parser::IniFile*, 3> layers = {&sources_.selected_rules_root, &map, campaign->campaign};
    const bool npatch_fixes = npatch_switch::NPatchInputs::fixes_from_layers(sources_.npatch, layers);
    const bool image_swap = campaign_image_swap(sources_.helios, layers);
    auto prepassed = neighbours_.passes->campaign_prepass(std::move(registry), campaign->campaign, sources_.fixed_art,
                                                          *sources_.eva, *sources_.sounds, npatch_fixes, image_swap);
    // The pass consumed the registry, and the failure carries it back. Without storing it the slot
    // would stay empty and the next query would stop.
    if (!prepassed) {
      auto [error, failed] = std::move(prepassed.error()).into_parts();
      slot_ = NativeRulesRegistryOwner{NativeRulesRegistryOwner::Registry{std::move(failed.registry_state)}};
      return std::unexpected(std::move(error));
    }
    trace = std::move(*prepassed);
  } else {
    auto& prepared = std::get<ScenarioRulesPrefix::Prepared>(prefix.route);
    extra_rules = prepared.extra_rules;
    // No reset or prepass here, as both were done when the ticket was issued. The ticket is
    // checked and used up, and the slot is empty from now on.
    trace = take_prepared_noncampaign_trace(std::move(prepared.ticket));
  }

  // 2. to 6. The layers, the admission of the post-map pair and the theater.
  auto [prefix_events, count, registry] = std::move(trace).into_parts();
  (void)count;
  // Must outlive the building of the stack, which borrows the file through langrule.file(). Its
  // rejected flag is used again to pick the registry mode.
  const LangRuleRead langrule = read_langrule_for_process();
  const RulesLayerStack stack = scenario_layers(extra_rules, map, langrule.file(), post_map, langrule.rejected());
  // True when exactly one of the two is given. Both or neither is accepted.
  if ((post_map == nullptr) != (callback == nullptr)) util::invariant_failed(kPostMapTogether);
  const object_image::ImageTheater theater = neighbours_.records->theater_of_map(map);

  // 7. to 9. The layered run.
  const LayerRegistryMode mode = langrule.rejected() ? LayerRegistryMode::ResetNoColorAdd : LayerRegistryMode::Reset;
  // Rejected language rules select ResetNoColorAdd, otherwise Reset is used. The registry is moved
  // in, so from here it exists only in the result: inside the layers on success, inside the
  // failure otherwise.
  auto run = neighbours_.passes->process_layers(stack, sources_.fixed_art, std::move(registry), mode, theater,
                                                *sources_.eva, callback, *sources_.sounds, hook);
  if (!run) {
    auto [error, failed] = std::move(run.error()).into_parts();
    slot_ = NativeRulesRegistryOwner{NativeRulesRegistryOwner::Registry{std::move(failed.registry_state)}};
    return std::unexpected(std::move(error));
  }
  ProcessedRulesLayers& layers = run->layers;

  // 10. and 11. The rule set, or the registry back in Registry.
  auto rule_set = neighbours_.rule_sets->from_processed_rules(layers);
  // Processing has succeeded by now, so the registry sits inside the layers and is unpacked from
  // there to refill the slot. The merged ini goes no further.
  if (!rule_set) {
    auto [ini, failed] = std::move(layers).into_ini_and_native_type_construction_trace();
    slot_ = NativeRulesRegistryOwner{NativeRulesRegistryOwner::Registry{std::move(failed.registry_state)}};
    return std::unexpected(std::move(rule_set.error()));
  }
  // Binding reads the layers, so it has to come before they are moved into the slot.
  bind_type_audio_references(*rule_set, layers);
  ini_parser::IniFile merged = layers.ini();
  // Takes the events out of the layers before these are stored, so they go to the caller with this
  // load and do not stay behind in the Scenario.
  auto [constructor_events, super_weapons] = layers.take_constructor_events();
  // layers is a reference to the run's result and is moved from here on. What the caller needs,
  // the merged ini and the events, was therefore taken out above.
  slot_ = NativeRulesRegistryOwner{
      NativeRulesRegistryOwner::Scenario{std::make_unique<ProcessedRulesLayers>(std::move(layers))}};
  // fixed_art is copied because the snapshot needs it for later loads; the other large parts are
  // moved.
  return NativeScenarioRulesLoad{
      std::move(*rule_set),
      NativeScenarioRulesLoad::Rest{std::move(merged), sources_.fixed_art, std::move(prefix_events),
                                    std::move(constructor_events), super_weapons}};
}

// --- Random-map previews and the start-up projection -----------------------------

RandomMapPreviewLayers NativeRulesProcessOwner::random_map_preview_layers(
    const ini_parser::IniFile* generated_map) const {
  const LangRuleRead langrule = read_langrule_for_process();
  RulesLayerStack stack = startup_layers(langrule.file());
  // The generated map enters as a Mode layer, not as a Map layer, and so follows the rule for mode
  // rules: rejected language rules leave it out. Null gives the start-up layers alone.
  if (generated_map != nullptr && !langrule.rejected()) stack.push(*generated_map, RulesLayerKind::Mode);
  // The rejection travels with the stack, so process_preview() can pick the matching registry mode
  // without reading the language rules again.
  return RandomMapPreviewLayers{std::move(stack), langrule.rejected()};
}

// Takes the registry by value and does not touch the slot, so storing the result, or the registry
// out of a failure, is up to the caller.
std::expected<native_processing::ProcessedRun, native_processing::NativeRulesProcessingFailure>
NativeRulesProcessOwner::process_preview(const RandomMapPreviewLayers& layers, NativeRulesRegistryState registry,
                                         std::string_view theater) const {
  const LayerRegistryMode mode =
      layers.langrule_rejected ? LayerRegistryMode::ResetNoColorAdd : LayerRegistryMode::Reset;
  // The two null arguments are the map callback and the hook, which previews run without.
  return neighbours_.passes->process_layers(layers.stack, sources_.fixed_art, std::move(registry), mode,
                                            neighbours_.records->theater_of_name(theater), *sources_.eva, nullptr,
                                            *sources_.sounds, nullptr);
}

std::expected<void, RulesError> NativeRulesProcessOwner::prepare_random_map_preview(
    const ini_parser::IniFile& generated_map, std::string_view theater, bool process) {
  refuse_prepared_prefix();
  // Without processing, the preview already in the slot is reused. It must be there, and its
  // constructor events are thrown away so that they are not handed on a second time.
  if (!process) {
    auto* retained = slot_ ? std::get_if<NativeRulesRegistryOwner::RandomMapPreview>(&slot_->state) : nullptr;
    if (retained == nullptr) util::invariant_failed(kCacheHitNeedsResult);
    (void)retained->layers->take_constructor_events();
    return {};
  }
  const RandomMapPreviewLayers layers = random_map_preview_layers(&generated_map);
  NativeRulesRegistryState registry = take_slot(kMayNotReenter).into_registry_state();
  auto run = process_preview(layers, std::move(registry), theater);
  if (!run) {
    auto [error, failed] = std::move(run.error()).into_parts();
    // A failed preview becomes a Shell, which keeps the construction events of the failed run; a
    // failed load_scenario() keeps just the registry.
    slot_ = NativeRulesRegistryOwner{NativeRulesRegistryOwner::Shell::after(std::move(failed))};
    return std::unexpected(std::move(error));
  }
  slot_ = NativeRulesRegistryOwner{
      NativeRulesRegistryOwner::RandomMapPreview{std::make_unique<ProcessedRulesLayers>(std::move(run->layers))}};
  return {};
}

std::expected<void, RulesError> NativeRulesProcessOwner::prepare_network_random_map_preview(
    const ini_parser::IniFile& map, std::string_view theater) {
  // The reset makes the preview start from the cold state whatever came before. If the reset fails
  // the old state stays; if the preview fails after it, the old state is already gone.
  if (auto reset = reset_for_network_match(); !reset) return reset;
  return prepare_random_map_preview(map, theater, true);
}

// Processes a registry supplied by the caller and returns the layers, leaving the slot alone.
std::expected<ProcessedRulesLayers, RulesError> NativeRulesProcessOwner::random_map_projection_from_state(
    NativeRulesRegistryState registry, const ini_parser::IniFile& map, std::string_view theater) const {
  const RandomMapPreviewLayers layers = random_map_preview_layers(&map);
  auto run = process_preview(layers, std::move(registry), theater);
  // The registry inside the failure is dropped together with it, as it did not come from the slot
  // and nothing needs restoring.
  if (!run) return std::unexpected(std::move(run.error()).into_parts().first);
  return std::move(run->layers);
}

std::expected<ProcessedRulesLayers, RulesError> NativeRulesProcessOwner::network_random_map_preview_projection(
    const ini_parser::IniFile& map, std::string_view theater) const {
  // Goes through the same cold start and preview processing as
  // prepare_network_random_map_preview(), but returns the layers and leaves the owner's phase
  // unchanged.
  auto cold = sources_.cold_registry(*neighbours_.passes);
  if (!cold) return std::unexpected(std::move(cold.error()));
  // Only the cold registry is passed on; the events recorded by the cold start are not part of the
  // projection.
  return random_map_projection_from_state(std::move(cold->registry_state), map, theater);
}

std::expected<ProcessedRulesLayers, RulesError> NativeRulesProcessOwner::startup_compatibility_projection() const {
  const LangRuleRead langrule = read_langrule_for_process();
  const RulesLayerStack stack = startup_layers(langrule.file());
  // Starts from a newly constructed registry, not a cold start, and processes it in Keep mode with
  // a default theater. Rejected language rules do not change the mode here, unlike in the scenario
  // and preview runs.
  auto run = neighbours_.passes->process_layers(
      stack, sources_.fixed_art, NativeRulesRegistryState(sources_.reads_onyx_way), LayerRegistryMode::Keep,
      object_image::ImageTheater{}, *sources_.eva, nullptr, *sources_.sounds, nullptr);
  if (!run) return std::unexpected(std::move(run.error()).into_parts().first);
  return std::move(run->layers);
}

}  // namespace rules::process_owner
