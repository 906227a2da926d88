// The owner's snapshot, its registry slot and guards, the cold start and
// the transitions outside scenario loading.

#include "rules/art_data.h"
#include "rules/onyx_switch.h"
#include "rules/process_owner.h"
#include "rules/process_owner/messages.h"
#include "util/du2_launch.h"
#include "util/log.h"
#include "util/panic.h"

namespace rules::process_owner {

using native_processing::processed_layers::ProcessedRulesLayers;
using native_processing::processed_type::ConstructionEvents;
using native_processing::registry_state::NativeRulesRegistryState;
using native_processing::registry_state::NativeTypeConstructionTrace;
using ruleset::RuleSet;

namespace {

using namespace messages;
using Phase = NativeRulesRegistryOwner::Phase;

}  // namespace

// --- The language rules --------------------------------------------------------

LangRuleRead NativeLangRuleSource::read_for_process() const {
  using Kind = LangRuleRead::Kind;
  // Held text is returned without any digest test; the verification below applies to the Selected
  // alternative alone.
  if (const auto* held = std::get_if<Held>(&variant_)) return LangRuleRead{Kind::Ini, held->ini};
  if (const auto* selected = std::get_if<Selected>(&variant_)) {
    const ini_parser::IniFile& ini = selected->selected.ini;
    // The digest result picks the answer. NotChecked hands the file on as it stands, Match hands
    // on a stripped copy, and the three failing results refuse the file.
    switch (ini.verify_digest(selected->digest_required)) {
      case ini_parser::DigestCheck::NotChecked:
        return LangRuleRead{Kind::Ini, ini};
      case ini_parser::DigestCheck::Match: {
        // The digest is removed from a copy, so variant_ keeps the file as it was selected and
        // stored_ini() goes on returning it with the digest in place.
        ini_parser::IniFile checked = ini;
        checked.remove_digest_for_checked_load();
        return LangRuleRead{Kind::Ini, std::move(checked)};
      }
      // These three leave the switch together and become the single Rejected answer, so a caller
      // learns that the file was refused but not why.
      case ini_parser::DigestCheck::Missing:
      case ini_parser::DigestCheck::Mismatch:
      case ini_parser::DigestCheck::Unreadable:
        break;
    }
    return LangRuleRead{Kind::Rejected, std::nullopt};
  }
  // Other alternatives, SelectionFailed among them, read as NoIni and not as Rejected. A failed
  // selection therefore lets a cold start go on without language rules, while a bad digest stops
  // it.
  return LangRuleRead{Kind::NoIni, std::nullopt};
}

// Gives the stored file without checking its digest, so a file that read_for_process() rejects is
// still returned here. The pointer reaches into variant_ and is good only while this source stays
// alive and unchanged.
const ini_parser::IniFile* NativeLangRuleSource::stored_ini() const {
  if (const auto* held = std::get_if<Held>(&variant_)) return &held->ini;
  if (const auto* selected = std::get_if<Selected>(&variant_)) return &selected->selected.ini;
  return nullptr;
}

LangRuleRead NativeRulesSourceSnapshot::read_langrule() const {
  if (!langrule) return LangRuleRead{};
  return langrule->read_for_process();
}

// Builds a new registry from the snapshot alone and changes nothing in it, so the same start can
// be repeated: owner construction, the network reset and the network preview projection all come
// through here.
std::expected<NativeTypeConstructionTrace, RulesError> NativeRulesSourceSnapshot::cold_registry(
    NativeRulesPasses& passes) const {
  // Kept as a named local because the file it lends to cold_start must stay alive for the length
  // of that call.
  const LangRuleRead langrule_read = read_langrule();
  // A rejected digest ends the cold start before any pass runs, so the caller gets an error and no
  // half-built registry.
  if (langrule_read.rejected()) return std::unexpected(RulesError::lang_rule_digest_rejected());
  return passes.cold_start(NativeRulesRegistryState(reads_onyx_way), selected_rules_root, fixed_art,
                           langrule_read.file(), *eva, *sounds);
}

// --- The registry slot ---------------------------------------------------------

const NativeRulesRegistryState& NativeRulesRegistryOwner::registry() const {
  // Finds the registry inside whichever phase is held. The reference points into this owner's
  // state, so it must not be kept across a transition that replaces the slot.
  return std::visit(
      [](const auto& held) -> const NativeRulesRegistryState& {
        using Held = std::decay_t<decltype(held)>;
        // A pending prefix can still be read through its trace, although the transitions guarded
        // by refuse_prepared_prefix() will not take it.
        if constexpr (std::is_same_v<Held, PreparedPrefix>) {
          return held.trace.registry_state;
        } else if constexpr (std::is_same_v<Held, Shell> || std::is_same_v<Held, Registry>) {
          return held.registry;
        } else {
          // The phases that reach this branch, RandomMapPreview and Scenario, own their registry
          // through layers. A new phase without such a member would fail to compile here until it
          // gets its own branch.
          return held.layers->registry();
        }
      },
      state);
}

// Strips a phase down to its registry and leaves this owner moved from. Whatever else the phase
// carried is dropped, so a transition that must keep construction events uses into_shell_state()
// instead.
NativeRulesRegistryState NativeRulesRegistryOwner::into_registry_state() && {
  return std::visit(
      [](auto& held) -> NativeRulesRegistryState {
        using Held = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<Held, PreparedPrefix>) {
          // A prefix may leave the slot only against its ticket, through
          // take_prepared_noncampaign_trace(). Transitions call refuse_prepared_prefix() first,
          // which makes this the last stop if one forgets.
          util::invariant_failed(kPrefixNeedsTicket);
        } else if constexpr (std::is_same_v<Held, Shell> || std::is_same_v<Held, Registry>) {
          return std::move(held.registry);
        } else {
          // The merged ini and the construction events come out with the registry but are
          // discarded when this scope ends.
          auto [ini, trace] = std::move(*held.layers).into_ini_and_native_type_construction_trace();
          return std::move(trace.registry_state);
        }
      },
      state);
}

// Builds the Shell that follows a run, with the events in the order they happened: earlier events
// {A, B} and a trace holding {C} give {A, B, C}. Cold starts pass no earlier events.
NativeRulesRegistryOwner::Shell NativeRulesRegistryOwner::Shell::after(NativeTypeConstructionTrace trace,
                                                                       ConstructionEvents earlier) {
  ConstructionEvents& run = trace.construction_events;
  // With nothing earlier, the run's whole list is taken over in one move instead of element by
  // element.
  if (earlier.empty()) {
    earlier = std::move(run);
  } else {
    earlier.insert(earlier.end(), std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
  }
  return Shell{std::move(trace.registry_state), std::move(earlier)};
}

// Takes the registry out together with the construction events gathered so far, so that
// Shell::after() can append the next run to them. The merged ini of a preview is dropped.
std::pair<NativeRulesRegistryState, ConstructionEvents> NativeRulesRegistryOwner::into_shell_state() && {
  if (auto* shell = std::get_if<Shell>(&state)) return {std::move(shell->registry), std::move(shell->events)};
  if (auto* preview = std::get_if<RandomMapPreview>(&state)) {
    auto [ini, trace] = std::move(*preview->layers).into_ini_and_native_type_construction_trace();
    return {std::move(trace.registry_state), std::move(trace.construction_events)};
  }
  // Registry and Scenario end here with an empty event list. A pending prefix would reach the
  // invariant failure in into_registry_state().
  return {std::move(*this).into_registry_state(), {}};
}

// Answers in any phase, a pending prefix included. The slot is empty between take_slot() and the
// store that ends a transition, so a query arriving then, for example from code called by a pass,
// stops the program instead of reading moved-from state.
const NativeRulesRegistryState& NativeRulesProcessOwner::query_registry() const {
  if (!slot_) util::invariant_failed(kReentered);
  return slot_->registry();
}

// An empty slot passes this guard; it is the take_slot() that follows in most transitions which
// catches that case.
void NativeRulesProcessOwner::refuse_prepared_prefix() const {
  if (slot_ && slot_->phase() == Phase::PreparedPrefix) util::invariant_failed(kPrefixPending);
}

// Moves the state out and leaves the slot empty, which is how a nested call is detected. The
// caller has to store a new owner on each path that returns, failures included, or the next query
// or transition stops.
NativeRulesRegistryOwner NativeRulesProcessOwner::take_slot(std::string_view empty_message) {
  if (!slot_) util::invariant_failed(empty_message);
  NativeRulesRegistryOwner taken = std::move(*slot_);
  // Moving from the contained value leaves the optional engaged, so without this reset a nested
  // call would find a moved-from owner and take it for a real one.
  slot_.reset();
  return taken;
}

// --- Construction --------------------------------------------------------------

std::expected<NativeRulesProcessOwner, RulesError> NativeRulesProcessOwner::from_named_cold_start_sources(
    ColdStartSources sources, NativeRulesNeighbours neighbours) {
  // These pointers are dereferenced without further tests throughout the class, so a missing one
  // has to be stopped here.
  util::check_invariant(neighbours.passes && neighbours.rule_sets && neighbours.records,
                        "the rules owner's neighbours are all given");
  util::check_invariant(sources.sounds && sources.eva, "the rules owner shares live sound and EVA registries");
  // Must run before the snapshot is built, because sources.fixed_art is moved away there.
  movies::MovieRegistry movies = neighbours.rule_sets->movies_from_art(sources.fixed_art);
  if (sources.langrule) {
    // A failed selection is logged and nothing more. The cold start below then reads the source as
    // having no file.
    if (const auto* failed = std::get_if<NativeLangRuleSource::SelectionFailed>(&sources.langrule->variant())) {
      util::log::warn(kLogTarget, "(Optional LANGRULE.INI selection failed: {}", failed->message);
    }
  }
  // The initialisers are positional and have to follow the member order of
  // NativeRulesSourceSnapshot; two entries of the same type could be swapped without a compile
  // error.
  NativeRulesSourceSnapshot snapshot{std::move(sources.rules_root_name),
                                     std::move(sources.art_name),
                                     std::move(sources.rules_root),
                                     std::move(sources.fixed_art),
                                     std::move(movies),
                                     std::move(sources.langrule),
                                     std::move(sources.sounds),
                                     std::move(sources.eva),
                                     sources.personal_rules,
                                     sources.mod_supplies_rules,
                                     sources.reads_onyx_way,
                                     sources.onyx_off,
                                     sources.zavido,
                                     sources.npatch,
                                     sources.helios};
  // The cold start reads the finished snapshot, since the members of sources are moved from by
  // now. If it fails, no owner is created and only the error is returned.
  auto cold = snapshot.cold_registry(*neighbours.passes);
  if (!cold) return std::unexpected(std::move(cold.error()));
  return NativeRulesProcessOwner(std::move(snapshot),
                                 NativeRulesRegistryOwner{NativeRulesRegistryOwner::Shell::after(std::move(*cold))},
                                 neighbours);
}

std::optional<std::uint32_t> NativeRulesProcessOwner::personal_rules_compatibility_crc() const {
  return neighbours_.rule_sets->personal_rules_compatibility_crc(sources_.personal_rules);
}

// --- Views ---------------------------------------------------------------------

const ProcessedRulesLayers* NativeRulesProcessOwner::saved_scenario_rules() const {
  // Unlike query_registry(), an empty slot gives null here and does not stop the program. The
  // pointer belongs to the slot and ends with the next transition that replaces the Scenario.
  if (!slot_) return nullptr;
  const auto* scenario = std::get_if<NativeRulesRegistryOwner::Scenario>(&slot_->state);
  return scenario ? scenario->layers.get() : nullptr;
}

const ProcessedRulesLayers* NativeRulesProcessOwner::prepared_random_map_rules() const {
  if (!slot_) return nullptr;
  // Only the RandomMapPreview phase answers. Once the preview has been turned into a scenario or
  // taken by another transition, this is null again.
  const auto* preview = std::get_if<NativeRulesRegistryOwner::RandomMapPreview>(&slot_->state);
  return preview ? preview->layers.get() : nullptr;
}

void NativeRulesProcessOwner::assert_no_prepared_prefix() const { refuse_prepared_prefix(); }

// --- Transitions ---------------------------------------------------------------

NativeRulesRegistryState NativeRulesProcessOwner::take_pre_reset_state(bool reset_onyx_controls) {
  // The guard comes before the take, so a pending prefix is refused while it is still in the slot.
  // On return the slot is empty, and the caller must fill it again.
  refuse_prepared_prefix();
  NativeRulesRegistryState registry = take_slot(kMayNotReenter).into_registry_state();
  // The controls are cleared only when the registry itself reads the Onyx way. The load route that
  // keeps Onyx controls passes false and carries them into its prepass.
  if (reset_onyx_controls && registry.reads_onyx_way) registry.onyx_global_controls = {};
  return registry;
}

std::expected<void, RulesError> NativeRulesProcessOwner::reset_for_network_match() {
  refuse_prepared_prefix();
  // The cold start runs before the slot is touched, so on failure the owner keeps the state it
  // had. On success the old phase is simply overwritten and nothing of its registry or events
  // survives.
  auto cold = sources_.cold_registry(*neighbours_.passes);
  if (!cold) return std::unexpected(std::move(cold.error()));
  slot_ = NativeRulesRegistryOwner{NativeRulesRegistryOwner::Shell::after(std::move(*cold))};
  return {};
}

// Runs the non-campaign prepass ahead of the load and parks its trace in the slot. The attempt
// ends in one of two ways: load_scenario() with the Prepared route, or the cancel call. Until then
// the guarded transitions refuse to run.
PrefixTicket NativeRulesProcessOwner::prepare_noncampaign_scenario_prefix() {
  NativeRulesRegistryState registry = take_pre_reset_state(true);
  const ini_cow::IniCow root = scenario_root();
  NativeTypeConstructionTrace trace = neighbours_.passes->noncampaign_prepass(std::move(registry), root.get());
  // A new Token is allocated for each attempt, and the slot and the caller hold copies of the same
  // ticket, so a ticket from another attempt can be told apart when this one is redeemed.
  PrefixTicket ticket(std::make_shared<const PrefixTicket::Token>());
  slot_ = NativeRulesRegistryOwner{NativeRulesRegistryOwner::PreparedPrefix{std::move(trace), ticket}};
  return ticket;
}

// Redeems the ticket and hands over the trace. The slot is left empty, so the caller must store a
// new phase: the cancel call does so at once, load_scenario() when its run ends.
NativeTypeConstructionTrace NativeRulesProcessOwner::take_prepared_noncampaign_trace(PrefixTicket ticket) {
  auto* prepared = slot_ ? std::get_if<NativeRulesRegistryOwner::PreparedPrefix>(&slot_->state) : nullptr;
  if (prepared == nullptr) util::invariant_failed(kNoPendingAttempt);
  if (!(prepared->ticket == ticket)) util::invariant_failed(kForeignTicket);
  NativeTypeConstructionTrace trace = std::move(prepared->trace);
  slot_.reset();
  return trace;
}

void NativeRulesProcessOwner::cancel_prepared_noncampaign_scenario_prefix(PrefixTicket ticket) {
  NativeTypeConstructionTrace trace = take_prepared_noncampaign_trace(std::move(ticket));
  // Cancelling does not undo the prepass. The registry kept is the one the prepass returned, with
  // the Onyx controls already cleared, and the trace's events are dropped.
  slot_ = NativeRulesRegistryOwner{NativeRulesRegistryOwner::Registry{std::move(trace.registry_state)}};
}

void NativeRulesProcessOwner::install_saved_scenario_rules(ProcessedRulesLayers layers) {
  refuse_prepared_prefix();
  auto& drop = layers.registry().rules_global_sounds.building_drop;
  // A value already present in the saved registry wins. Otherwise the sound is read from the saved
  // layers' own merged ini, where a missing AudioVisual section counts as empty. drop refers into
  // layers, so this has to happen before layers is moved into the slot.
  if (util::du2_launch::enabled() && !drop) {
    drop = neighbours_.rule_sets->read_sound_reference(*sources_.sounds, layers.ini().section_or_empty("AudioVisual"),
                                                       "BuildingDrop", 128, std::nullopt);
  }
  slot_ = NativeRulesRegistryOwner{
      NativeRulesRegistryOwner::Scenario{std::make_unique<ProcessedRulesLayers>(std::move(layers))}};
}

// Builds a rule set from layers the caller holds, without reading or changing the slot, so a save
// can be turned down before install_saved_scenario_rules() replaces anything.
std::expected<RuleSet, RulesError> NativeRulesProcessOwner::project_saved_scenario_rules(
    const ProcessedRulesLayers& layers, const native_processing::processed_layers::ArtStateChecks& checks) {
  const bool saved_with_onyx = layers.registry().reads_onyx_way;
  // The two flags must agree in both directions. A save with true in a game with false gets the
  // first message, the reverse gets the second, and either one ends the call before the saved
  // state is validated.
  if (saved_with_onyx != sources_.reads_onyx_way) {
    return std::unexpected(RulesError::invalid_saved_state(
        saved_with_onyx ? "saved Rules are from a game with Onyx (onyx.mix), which the game now open is not"
                        : "saved Rules are from a game without Onyx, and the game now open ships onyx.mix"));
  }
  if (auto valid = layers.validate_saved_state(checks); !valid) return std::unexpected(std::move(valid.error()));
  auto rules = neighbours_.rule_sets->from_processed_rules(layers);
  if (!rules) return std::unexpected(std::move(rules.error()));
  // The sound and EVA references are bound in a separate step after the rule set is built, as
  // load_scenario() also does.
  bind_type_audio_references(*rules, layers);
  return std::move(*rules);
}

std::expected<void, RulesError> NativeRulesProcessOwner::consume_outgoing_scenario_rules(
    std::vector<native_processing::registry_state::OutgoingTechLevel> tech_levels,
    std::vector<native_processing::registry_state::OutgoingPowerUpAnimation> power_ups,
    std::vector<native_processing::registry_state::OutgoingVoxelAnimDamage> voxel_damages,
    std::pair<std::optional<util::native_x87::NativeF64Bits>, std::optional<util::native_x87::NativeF64Bits>>
        ambient_change) {
  refuse_prepared_prefix();
  // Only the registry is carried over, so a Scenario becomes a plain Registry: its processed
  // layers are gone and saved_scenario_rules() returns null from here on.
  NativeRulesRegistryState registry = take_slot(kMayNotReenter).into_registry_state();
  auto consumed = registry.consume_outgoing_type_runtime_fields(std::move(tech_levels), std::move(power_ups),
                                                                std::move(voxel_damages));
  // The ambient inputs are consumed only if the type fields were accepted. The registry goes back
  // into the slot in both cases, so an error does not leave the owner empty.
  if (consumed) registry.consume_outgoing_ambient_change_inputs(ambient_change);
  slot_ = NativeRulesRegistryOwner{NativeRulesRegistryOwner::Registry{std::move(registry)}};
  return consumed;
}

std::expected<std::optional<terrain_object_type::TerrainObjectType>, RulesError>
NativeRulesProcessOwner::find_or_allocate_map_terrain_type(
    std::string_view name, RuleSet& rules, const native_processing::processed_layers::TerrainTypeBuilder& builder) {
  // Needs the Scenario phase; an empty slot or any other phase is reported as an error, not as an
  // invariant failure.
  auto* scenario = slot_ ? std::get_if<NativeRulesRegistryOwner::Scenario>(&slot_->state) : nullptr;
  if (scenario == nullptr) return std::unexpected(RulesError::missing_scenario_registry());
  auto found = scenario->layers->find_or_allocate_map_terrain_type(name, builder);
  if (!found) return std::unexpected(std::move(found.error()));
  // The result has three levels: an error, success with no type for this name, and success with a
  // type.
  if (!*found) return std::nullopt;
  // Only a result that carries an event is installed into the caller's rules. Without one the type
  // is returned and rules is left as it was.
  if ((*found)->event) neighbours_.rule_sets->install_map_terrain_type(rules, (*found)->type);
  return std::move((*found)->type);
}

void NativeRulesProcessOwner::bind_type_audio_references(RuleSet& rules, const ProcessedRulesLayers& layers) {
  // way is not read again, but it has to live to the end of the function so that it spans the
  // three binding calls. Its mode comes from the registry of the given layers.
  const onyx_switch::OnyxWay way(onyx_switch::OnyxWay::mode_of(layers.registry().reads_onyx_way));
  RuleSetModel& model = *neighbours_.rule_sets;
  model.bind_type_sound_references(rules, layers, *sources_.sounds);
  model.bind_terrain_type_sound_references(rules, layers, *sources_.sounds);
  model.bind_type_eva_references(rules, layers.ini(), *sources_.eva);
}

// --- Multiplayer agreement -----------------------------------------------------

MultiplayerSourceDigests NativeRulesProcessOwner::multiplayer_source_digests() const {
  MultiplayerSourceDigests digests;
  // Taken from the scenario root, so personal rules and rules supplied by the mod count towards
  // the digest. selected_source_ini_hashes() hashes the selected root without them.
  digests.rules = scenario_root()->multiplayer_digest();
  if (sources_.langrule) {
    // Uses the stored file whether or not its digest would be accepted. With no stored file,
    // digests.langrule keeps its default.
    if (const ini_parser::IniFile* langrule = sources_.langrule->stored_ini()) {
      digests.langrule = langrule->multiplayer_digest();
    }
  }
  // Keys listed in kArtCrcSkippedKeys are left out, so art files that differ only there still
  // agree.
  digests.art = sources_.fixed_art.multiplayer_digest_without(art_data::kArtCrcSkippedKeys);
  return digests;
}

std::array<SourceIniHash, 3> NativeRulesProcessOwner::selected_source_ini_hashes() const {
  std::optional<std::uint64_t> langrule_hash;
  if (sources_.langrule) {
    if (const ini_parser::IniFile* langrule = sources_.langrule->stored_ini()) langrule_hash = langrule->content_hash();
  }
  // The order is fixed as rules, language rules, art. The LANGRULE.INI entry is present even
  // without a file, and its hash is then empty.
  return {SourceIniHash{sources_.rules_root_name, sources_.selected_rules_root.content_hash()},
          SourceIniHash{"LANGRULE.INI", langrule_hash},
          SourceIniHash{sources_.art_name, sources_.fixed_art.content_hash()}};
}

}  // namespace rules::process_owner
