/*
 * Lets a test run a process owner without any real rules reading and then look up what the owner
 * asked for, in what order and with what input. The three fakes sit together in one struct that
 * hands the owner plain pointers to them, so the struct has to outlive the owner. Registry state
 * travels by value through each pass and returns in a trace whose event name marks the pass that
 * made it. A failure is armed by filling an optional before the call; the next matching call gives
 * it and clears it, so a retry succeeds. The free functions turn logs, events and phases into
 * values that are easy to compare.
 */
#pragma once

// Fakes of the roles the rules process owner drives (the rules passes, the
// rule-set model and the neighbour records), recording what they are given,
// and a builder of owners over them.

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "accepting_art_checks.h"
#include "log_capture.h"
#include "rules/onyx_switch.h"
#include "rules/process_owner.h"

namespace owner_test {

using namespace rules::process_owner;
using rules::RulesError;
using rules::ini_parser::IniFile;
using rules::native_processing::ExtRulesHook;
using rules::native_processing::LayerRegistryMode;
using rules::native_processing::MapRulesCallback;
using rules::native_processing::NativeRulesProcessingFailure;
using rules::native_processing::ProcessedRun;
using rules::native_processing::RulesLayerKind;
using rules::native_processing::RulesLayerStack;
using rules::native_processing::processed_layers::ArtStateChecks;
using rules::native_processing::processed_layers::ProcessedRulesLayers;
using rules::native_processing::processed_layers::TerrainTypeBuilder;
using rules::native_processing::processed_type::ConstructionEvents;
using rules::native_processing::processed_type::NativeTypeConstructionEvent;
using rules::native_processing::processed_type::NativeTypeConstructionKind;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::native_processing::registry_state::NativeRulesRegistryState;
using rules::native_processing::registry_state::NativeTypeConstructionTrace;
using rules::ruleset::RuleSet;
using Phase = NativeRulesRegistryOwner::Phase;

// The lines logged since the last call, as "LEVEL target: message".
inline std::vector<std::string> take_logs() {
  // Taking the lines also empties the capture, so a test can call this once to drop the lines of
  // its setup and again for those it wants to check.
  std::vector<std::string> lines;
  for (const auto& line : rules_test::capture_logs().take()) {
    lines.push_back(std::string(util::log::level_name(line.level)) + " " + line.target + ": " + line.message);
  }
  return lines;
}

// The whole line has to match, level and target included, in the form built by take_logs.
inline bool logged(const std::vector<std::string>& lines, std::string_view line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline IniFile ini(std::string_view text) { return IniFile::load_plain(text); }

// Every made-up event is of the Country kind. The tests tell events apart by name, so the kind
// carries no meaning here.
inline NativeTypeConstructionEvent event(std::string name) {
  return NativeTypeConstructionEvent{std::move(name), NativeTypeConstructionKind::Country};
}

// Wraps a registry and a few marker names as the result of a pass. Both come in by value and are
// moved on, so a caller that moves its registry in must not read it afterwards.
inline NativeTypeConstructionTrace trace_of(NativeRulesRegistryState registry, std::vector<std::string> events) {
  NativeTypeConstructionTrace trace;
  trace.registry_state = std::move(registry);
  for (std::string& name : events) trace.construction_events.push_back(event(std::move(name)));
  return trace;
}

// Drops the kind and keeps the order, which makes a list of events comparable with a plain list of
// strings.
inline std::vector<std::string> names_of(const ConstructionEvents& events) {
  std::vector<std::string> names;
  for (const auto& e : events) names.push_back(e.name);
  return names;
}

// One layer as the fake passes saw it: its kind and its section names.
struct SeenLayer {
  RulesLayerKind kind;
  std::vector<std::string> sections;
  // Equality over both members lets a test compare the whole list of layers of a run in one check.
  friend bool operator==(const SeenLayer&, const SeenLayer&) = default;
};

// A snapshot of one process_layers call. It holds copies and plain flags because the stack and the
// registry handed to the call need not live on after it.
struct SeenRun {
  std::vector<SeenLayer> layers;
  LayerRegistryMode mode = LayerRegistryMode::Keep;
  std::uint8_t theater = 0;
  // For the callback and the hook only the presence of a pointer is noted, since the pointers
  // themselves may not be valid once the run is over.
  bool callback = false;
  bool hook = false;
  bool ships_onyx = false;
  bool onyx_off = false;
  util::extension_setting::ExtensionSetting zavido{}, npatch{}, helios{};
  bool registry_reads_onyx = false;
};

// The names are copied out of the file's string views, so the list stays valid after the file is
// gone.
inline std::vector<std::string> section_names(const IniFile& file) {
  std::vector<std::string> names;
  for (std::string_view name : file.section_names()) names.emplace_back(name);
  return names;
}

// Stands in for the real passes. The methods note their input in the public fields, add
// recognisable names to the registry and return it, so a test can follow one registry from pass to
// pass.
class FakePasses final : public NativeRulesPasses {
 public:
  // Failures to give, once each.
  std::optional<RulesError> fail_cold_start;
  // Unlike a failed cold start, which returns the error alone, a failed campaign prepass also
  // returns the registry as it stood.
  std::optional<RulesError> fail_campaign;
  std::optional<RulesError> fail_layers;

  int cold_starts = 0;
  std::optional<std::vector<std::string>> cold_langrule;  // the LANGRULE sections of the last cold start
  std::vector<std::string> prepass_roots;                 // the sections of each non-campaign root, joined
  std::vector<std::pair<bool, bool>> campaign_flags;      // (NPatch fixes, image swap)
  // One entry per process_layers call, failed ones included, in call order.
  std::vector<SeenRun> runs;
  std::string multiplayer_settings_side;

  std::expected<NativeTypeConstructionTrace, RulesError> cold_start(NativeRulesRegistryState registry,
                                                                    const IniFile& root, const IniFile&,
                                                                    const IniFile* langrule,
                                                                    const rules::sound_ini::EvaRegistry&,
                                                                    const rules::sound_ini::SoundRegistry&) override {
    // The count goes up before the failure check, so a failed attempt is counted too and the next
    // success is marked cold2.
    ++cold_starts;
    // No LANGRULE file is recorded as an empty optional, while a file without sections is recorded
    // as an empty list.
    cold_langrule = langrule ? std::optional(section_names(*langrule)) : std::nullopt;
    // The exchange empties the field as it hands out the error, so the failure strikes once and
    // the next cold start goes through.
    if (fail_cold_start) return std::unexpected(*std::exchange(fail_cold_start, std::nullopt));
    // The cold start allocates one country per root section, in order.
    rules::native_processing::processed_type::ConstructionEvents events;
    // The countries go into the registry itself. The local list of events is needed only by the
    // call and is dropped, and the trace carries a single marker instead.
    for (std::string_view name : root.section_names()) {
      rules::native_processing::processed_type::find_or_construct_type(registry.families, registry.techno_type_order,
                                                                       events, RulesTypeFamily::Country, name);
    }
    // The number in the marker tells the trace of a second cold start from that of the first. The
    // registry is moved here, after the last country is in.
    NativeTypeConstructionTrace trace = trace_of(std::move(registry), {"cold" + std::to_string(cold_starts)});
    return trace;
  }
  // A root with the sections General and Movies is noted as General;Movies; so one string shows
  // both the sections and their order.
  NativeTypeConstructionTrace noncampaign_prepass(NativeRulesRegistryState registry, const IniFile& root) override {
    std::string joined;
    for (std::string_view name : root.section_names()) joined += std::string(name) + ";";
    prepass_roots.push_back(joined);
    return trace_of(std::move(registry), {"prepass"});
  }
  std::expected<NativeTypeConstructionTrace, NativeRulesProcessingFailure> campaign_prepass(
      NativeRulesRegistryState registry, const IniFile*, const IniFile&, const rules::sound_ini::EvaRegistry&,
      const rules::sound_ini::SoundRegistry&, bool npatch_fixes, bool image_swap) override {
    // Noted before the failure check, so the flags of a failed prepass can be checked as well.
    campaign_flags.emplace_back(npatch_fixes, image_swap);
    if (fail_campaign) {
      // The registry travels back inside the failure, so the owner can carry on with it; the
      // campaign marker is the same as on success.
      return std::unexpected(NativeRulesProcessingFailure(*std::exchange(fail_campaign, std::nullopt),
                                                          trace_of(std::move(registry), {"campaign"})));
    }
    return trace_of(std::move(registry), {"campaign"});
  }
  std::pair<std::int32_t, NativeTypeConstructionTrace> read_multiplayer_country(NativeRulesRegistryState registry,
                                                                                const IniFile&, const IniFile& settings,
                                                                                std::int32_t default_index) override {
    // Reads the key from the settings file, not from the other rules file passed in. It becomes an
    // empty string when the key is absent.
    multiplayer_settings_side = settings.section_or_empty("MultiPlayer").read_string("Side", "", 128);
    // The index returned is one more than the default, for example 3 becomes 4, so a test can see
    // that the owner took the answer and not its own default.
    return {default_index + 1, trace_of(std::move(registry), {"country"})};
  }
  NativeTypeConstructionTrace refresh_multiplayer_country_bodies(NativeRulesRegistryState registry,
                                                                 const IniFile&) override {
    return trace_of(std::move(registry), {"refresh"});
  }
  // Notes the whole input, changes the registry, runs the callback and only then looks for an
  // armed failure. A failed run has therefore already left its record, its vehicle type and its
  // callback behind.
  std::expected<ProcessedRun, NativeRulesProcessingFailure> process_layers(
      const RulesLayerStack& stack, const IniFile&, NativeRulesRegistryState registry, LayerRegistryMode mode,
      rules::object_image::ImageTheater theater, const rules::sound_ini::EvaRegistry&,
      const MapRulesCallback* on_map_rules, const rules::sound_ini::SoundRegistry&, ExtRulesHook* ext_hook) override {
    SeenRun seen;
    // The passes are taken in the order the stack gives them, so the recorded list shows the order
    // of the layers as well.
    for (const auto& layer : stack.iter_passes())
      seen.layers.push_back(SeenLayer{layer.kind, section_names(layer.ini)});
    seen.mode = mode;
    seen.theater = theater.value;
    seen.callback = on_map_rules != nullptr;
    seen.hook = ext_hook != nullptr;
    // These switches belong to the layer stack, whereas the Onyx flag noted last belongs to the
    // registry; keeping both lets a test see whether the two agree.
    seen.ships_onyx = stack.ships_onyx;
    seen.onyx_off = stack.onyx_off;
    seen.zavido = stack.zavido_setting;
    seen.npatch = stack.npatch_setting;
    seen.helios = stack.helios_setting;
    // Must be read before the registry is moved into the trace further down.
    seen.registry_reads_onyx = registry.reads_onyx_way;
    runs.push_back(seen);
    // A run allocates one vehicle type and records its event.
    rules::native_processing::processed_type::ConstructionEvents events;
    // The record of this run is already in the list, so the first run makes RUN1 and the second
    // RUN2. The type goes into the registry that is returned, where later runs still find it.
    rules::native_processing::processed_type::find_or_construct_type(registry.families, registry.techno_type_order,
                                                                     events, RulesTypeFamily::Vehicle,
                                                                     "RUN" + std::to_string(runs.size()));
    // The callback gets an empty rule set; what counts is that it ran.
    if (on_map_rules != nullptr) (*on_map_rules)(rules::ruleset::RuleSet{});
    if (fail_layers) {
      // The marker differs from that of a good run, so a test can tell from the events which
      // outcome the owner kept.
      return std::unexpected(NativeRulesProcessingFailure(*std::exchange(fail_layers, std::nullopt),
                                                          trace_of(std::move(registry), {"failed run"})));
    }
    ProcessedRun run;
    run.layers.native_type_construction_trace = trace_of(std::move(registry), {"run"});
    // The file of the last pass stands for the processed rules. The stack must give at least one
    // pass, because taking the last of none is undefined.
    run.layers.ini_ = stack.iter_passes().back().ini;
    run.map_callback_ran = on_map_rules != nullptr;
    return run;
  }
};

// Builds empty rule sets and notes the steps applied to them. Several steps also note whether the
// Onyx way was on at that moment, since the owner has to choose it around each call.
class FakeRuleSets final : public RuleSetModel {
 public:
  // Given once by from_processed_rules and cleared by it; the attempt still counts in
  // rule_sets_built.
  std::optional<RulesError> fail_rule_set;
  int rule_sets_built = 0;
  std::vector<std::pair<std::string, bool>> bindings;  // (step, Onyx way during it)
  // Names in the order of installation; a type installed twice appears twice.
  std::vector<std::string> installed_terrain;
  std::vector<std::pair<std::size_t, std::size_t>> projections;  // (countries, sides)
  // Holds the way of the latest projection only, as each call overwrites it.
  bool projection_onyx_way = false;
  // Handed back unchanged. A test empties it to play the case without a checksum.
  std::optional<std::uint32_t> crc = 0xC0FFEEu;

  // The registry is filled with the section names of the art file, not with the entries under
  // [Movies], so it shows which art file the owner passed.
  rules::movies::MovieRegistry movies_from_art(const IniFile& art) override {
    return rules::movies::MovieRegistry{section_names(art)};
  }
  // Terrain deformation adds a section; everything else leaves the root.
  rules::ini_cow::IniCow personal_scenario_root(const rules::personal_rules::PersonalRules& personal,
                                                const IniFile& root) override {
    // Without deformation the root is lent, not copied, so the result is valid only as long as the
    // caller's root.
    if (!personal.terrain_deformation) return rules::ini_cow::IniCow::borrowed(root);
    // The change goes into a copy and leaves the caller's root as it was.
    IniFile copy = root;
    copy.merge(ini("[CombatDamage]\nTerrainDeformation=yes\n"));
    return rules::ini_cow::IniCow::owned(std::move(copy));
  }
  std::optional<std::uint32_t> personal_rules_compatibility_crc(const rules::personal_rules::PersonalRules&) override {
    return crc;
  }
  rules::ini_cow::IniCow mod_scenario_root(rules::ini_cow::IniCow root) override {
    // The root may be borrowed or owned. Taking it as a file of its own first keeps the merge from
    // reaching a borrowed source. The added section marks the result as having gone through this
    // step.
    IniFile copy = std::move(root).into_owned();
    copy.merge(ini("[ModRoot]\nTilmAI=no\n"));
    return rules::ini_cow::IniCow::owned(std::move(copy));
  }
  std::expected<RuleSet, RulesError> from_processed_rules(const ProcessedRulesLayers&) override {
    ++rule_sets_built;
    if (fail_rule_set) return std::unexpected(*std::exchange(fail_rule_set, std::nullopt));
    return RuleSet{};
  }
  void bind_type_sound_references(RuleSet&, const ProcessedRulesLayers&,
                                  const rules::sound_ini::SoundRegistry&) override {
    // One list shared by the sound, terrain and EVA steps, so it shows their order as well as the
    // way each ran.
    bindings.emplace_back("sounds", rules::onyx_switch::onyx_way());
  }
  void bind_terrain_type_sound_references(RuleSet&, const ProcessedRulesLayers&,
                                          const rules::sound_ini::SoundRegistry&) override {
    bindings.emplace_back("terrain", rules::onyx_switch::onyx_way());
  }
  void bind_type_eva_references(RuleSet&, const IniFile&, const rules::sound_ini::EvaRegistry&) override {
    bindings.emplace_back("eva", rules::onyx_switch::onyx_way());
  }
  void install_map_terrain_type(RuleSet&, rules::terrain_object_type::TerrainObjectType type) override {
    installed_terrain.push_back(type.name);
  }
  void refresh_country_side_projection(
      RuleSet&, const std::vector<rules::native_processing::type_projections::CountryRow>& countries,
      const std::vector<rules::native_processing::type_projections::SideRow>& sides) override {
    // Only the sizes are kept, which is enough to see that the rows reached the model.
    projections.emplace_back(countries.size(), sides.size());
    projection_onyx_way = rules::onyx_switch::onyx_way();
  }
  // Any non-empty value counts as a listed sound.
  std::optional<std::string> read_sound_reference(const rules::sound_ini::SoundRegistry&,
                                                  const rules::ini_parser::IniSection& section, std::string_view key,
                                                  std::size_t buffer, std::optional<std::string> current) override {
    // An absent or empty key keeps the current reference, so it cannot be used to clear one.
    const std::string value = section.read_string(key, "", buffer);
    return value.empty() ? current : std::optional(value);
  }
};

// Gives the owner theater numbers and side defaults that a test can work out by hand.
class FakeRecords final : public NeighbourRecords {
 public:
  std::vector<std::string> theater_names;

  // The theater number is the length of [Map] Theater.
  rules::object_image::ImageTheater theater_of_map(const IniFile& map) override {
    // A map without the key counts as TEMPERATE and gets 9, while a map with snow gets 4.
    const std::string name = map.section_or_empty("Map").read_string("Theater", "TEMPERATE", 128);
    return rules::object_image::ImageTheater{static_cast<std::uint8_t>(name.size())};
  }
  rules::object_image::ImageTheater theater_of_name(std::string_view name) override {
    // Only lookups by name are noted here; a theater taken from a map leaves no entry.
    theater_names.emplace_back(name);
    return rules::object_image::ImageTheater{static_cast<std::uint8_t>(name.size())};
  }
  const rules::onyx_side_extension::OnyxSideExtension& extra_side_defaults() override {
    // One object serves every caller and lives to the end of the program, so the returned
    // reference stays valid. It is set up on the first call and is constant after that.
    static const rules::onyx_side_extension::OnyxSideExtension shared = [] {
      rules::onyx_side_extension::OnyxSideExtension e;
      e.multiplayer_score_win_theme = "SCORE";
      return e;
    }();
    return shared;
  }
};

// Keeps the three fakes together so that a test can inspect them after the owner has used them.
struct Fakes {
  FakePasses passes;
  FakeRuleSets rule_sets;
  FakeRecords records;
  // The pointers lead into this object, so it must stay in place and alive while an owner built
  // from them is in use.
  NativeRulesNeighbours neighbours() { return NativeRulesNeighbours{&passes, &rule_sets, &records}; }
};

// Gives the least a cold start takes: a root with one section, a small art file and empty sound
// and EVA registries. A test passes its own root, or changes a field afterwards, to vary a single
// input.
inline ColdStartSources sources(IniFile root = ini("[General]\nName=root\n")) {
  ColdStartSources s;
  s.rules_root = std::move(root);
  s.fixed_art = ini("[Movies]\n1=INTRO\n[ArtOnly]\nPicture=a\nx=1\n");
  s.sounds = std::make_shared<const rules::sound_ini::SoundRegistry>();
  s.eva = std::make_shared<const rules::sound_ini::EvaRegistry>();
  s.rules_root_name = "rulesmd.ini";
  s.art_name = "artmd.ini";
  return s;
}

// The default argument is made anew for each call, so owners do not share their sources.
inline NativeRulesProcessOwner make_owner(Fakes& fakes, ColdStartSources s = sources()) {
  auto owner = NativeRulesProcessOwner::from_named_cold_start_sources(std::move(s), fakes.neighbours());
  // The function returns an owner and has no way to report a failure, so it stops the test
  // program. Tests of a failing construction have to call the factory themselves.
  if (!owner) std::abort();
  return std::move(*owner);
}

inline std::optional<Phase> phase_of(const NativeRulesProcessOwner& owner) {
  const NativeRulesRegistryOwner* slot = owner.registry_owner();
  // An owner without a registry at this moment gives no phase, which a test can compare like any
  // other value.
  if (slot == nullptr) return std::nullopt;
  return slot->phase();
}

inline const ConstructionEvents* shell_events(const NativeRulesProcessOwner& owner) {
  const NativeRulesRegistryOwner* slot = owner.registry_owner();
  if (slot == nullptr) return nullptr;
  // Null covers two cases: there is no registry owner, or it is in a state other than Shell. A
  // pointer that is returned leads into the owner and must not be used after that state changes.
  const auto* shell = std::get_if<NativeRulesRegistryOwner::Shell>(&slot->state);
  return shell ? &shell->events : nullptr;
}

}  // namespace owner_test

namespace owner_test {

// Accepts any section and state and always builds a type with the given name and armor 0, so a
// test sees which names were built without supplying real terrain keys.
class FakeTerrainBuilder final : public TerrainTypeBuilder {
 public:
  std::optional<rules::terrain_object_type::TerrainObjectType> from_retained(
      std::string_view name, const rules::ini_parser::IniSection&,
      const rules::terrain_object_type::TerrainTypeReadState&,
      const rules::object_image::ObjectImageState&) const override {
    return rules::terrain_object_type::TerrainObjectType{std::string(name), rules::armor::ArmorId{0}};
  }
};

using rules_test::AcceptingChecks;

}  // namespace owner_test
