/*
 * Turns a logical INI name into a parsed file and records which source supplied it. The selectors
 * ask the bound room first; when it does not know the name, the store resolves it,
 * `select_physical_ini` parses it and, under Onyx, `expand_ini_with_assets` pulls in its includes.
 * At start-up `RetailRulesSources::select` gathers rules, language rules and art under one Onyx
 * choice. `into_owner` then moves them into the process owner, and `into_startup` adds the
 * projection and rule set built from that owner. These steps run on an rvalue and empty the
 * selection, so it serves one owner.
 */
#include "rules/retail_sources/selection.h"

#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "rules/retail_sources/shipped_inis.h"
#include "rules/room_inis/bound.h"
#include "util/log.h"

namespace rules::retail_sources {

namespace {

using onyx_switch::OnyxWay;
using process_owner::NativeLangRuleSource;
using process_owner::NativeRulesProcessOwner;

// Given twice: to the directive processor as the failed include, and to the caller as the error of
// the whole expansion.
constexpr std::string_view kBudgetExceeded = "INI included sources exceed the 32 MiB expansion budget";

// The room's entry for a name: null when no room is bound or the room does
// not know the name; else its selection, or nothing for an absent file.
const std::optional<SelectedIni>* room_entry(const assets::asset_manager::AssetStore& store, std::string_view name) {
  const room_inis::BoundRoomInis* room = room_inis::bound_room(store);
  // Callers rely on the two levels: null sends them on to the store, while an empty optional is a
  // final answer that keeps them from looking there.
  return room == nullptr ? nullptr : room->get(name);
}

}  // namespace

util::Result<SelectedIni> select_ini(const assets::asset_manager::AssetStore& store, std::string_view name) {
  return select_game_ini(store, name, store.onyx_applies());
}

// A room entry is copied out as it stands, before any Onyx mode is set and without expanding
// directives here. Only names the room does not know reach the store.
util::Result<SelectedIni> select_game_ini(const assets::asset_manager::AssetStore& store, std::string_view name,
                                          bool onyx) {
  if (const auto* entry = room_entry(store, name)) {
    if (!*entry) return util::fail("room INI {} is absent", name);
    return **entry;
  }
  // Must be a named object that lives to the end of the function: both branches below parse while
  // it is in force, and its destructor ends that state on every return.
  const OnyxWay way(OnyxWay::mode_of(onyx));
  if (onyx) return select_ini_with_options(store, name, ini_directives::DirectiveOptions::production());
  return select_physical_ini(store, name);
}

// Neither asks the room nor sets the Onyx mode, so a caller that needs either must do it first, as
// `select_game_ini` does.
util::Result<SelectedIni> select_physical_ini(const assets::asset_manager::AssetStore& store, std::string_view name) {
  const std::optional<assets::asset_manager::AssetResolutionRef> resolved = store.resolve_ref(name);
  if (!resolved) return util::fail("retail INI {} is unavailable", name);
  util::log::info(kLogTarget, "Loading {} ({} bytes) from {}", name, resolved->bytes.size(), resolved->source);
  auto parsed = ini_parser::IniFile::from_bytes(resolved->bytes);
  if (!parsed) return util::fail("parse {} from {}: {}", name, resolved->source, parsed.error().message());
  // The identity comes from the same resolution as the parsed bytes, so the recorded source cannot
  // drift from the content through a second lookup.
  return SelectedIni::unexpanded(std::move(*parsed), source_identity(name, *resolved));
}

util::Result<SelectedIni> select_ini_with_options(const assets::asset_manager::AssetStore& store, std::string_view name,
                                                  const ini_directives::DirectiveOptions& options) {
  TILMARK_TRY(SelectedIni selected, select_physical_ini(store, name));
  // `physical` is passed by copy, so the result keeps the file as read beside the expanded `ini`
  // that replaces the unexpanded one.
  TILMARK_TRY(ExpandedSelection expanded, expand_ini_with_assets(store, selected.physical, name, options));
  selected.ini = std::move(expanded.ini);
  selected.included = std::move(expanded.included);
  selected.diagnostics = std::move(expanded.diagnostics);
  return selected;
}

util::Result<ExpandedSelection> expand_ini_with_assets(const assets::asset_manager::AssetStore& store,
                                                       ini_parser::IniFile ini, std::string_view name,
                                                       const ini_directives::DirectiveOptions& options) {
  using ini_directives::IncludeOutcome;
  // The loader below captures these three by reference and fills them while the directives are
  // processed; they are read only after that run has ended.
  std::size_t counted = 0;
  bool exceeded = false;
  std::vector<IniSourceIdentity> included;
  // Include names are looked up in the store under their normalised
  // identity; the directive processor has refused any that leaves the
  // game's namespace.
  const ini_directives::IncludeLoader loader = [&](std::string_view include) -> IncludeOutcome {
    const std::string identity = ini_directives::include_identity(include);
    // What is left of the budget caps the next read. After includes of 20 MiB the allowance is 12
    // MiB; once 32 MiB are counted it is 0. The comparison comes first because an unsigned
    // subtraction below zero would wrap to a huge allowance. The root file's own size is not
    // counted.
    const std::size_t allowance = counted >= kIncludeBudget ? 0 : kIncludeBudget - counted;
    auto resolved = store.resolve_ref_bounded(identity, allowance);
    if (!resolved) {
      if (resolved.error().is<assets::AssetError::ReadLimitExceeded>()) {
        // The flag outlives whatever the directive processor makes of this failed include, so the
        // check after the run can still refuse the whole expansion.
        exceeded = true;
        return IncludeOutcome::failed(std::string(kBudgetExceeded));
      }
      // Other read errors are handed to the directive processor as a failed include, kept apart
      // from a file that does not exist.
      return IncludeOutcome::failed(resolved.error().message());
    }
    if (!*resolved) return IncludeOutcome::missing();
    const std::span<const std::uint8_t> bytes = (*resolved)->bytes;
    // Reached only for a file that was found and read, so missing and failed includes use up no
    // budget and leave no identity in `included`.
    counted += bytes.size();
    util::log::info(kLogTarget, "Including {} ({} bytes) from {}", identity, bytes.size(), (*resolved)->source);
    included.push_back(source_identity(identity, **resolved));
    // The bytes are copied because the span belongs to a resolution that ends with this call,
    // while the outcome is used after it.
    return IncludeOutcome::bytes(assets::shared_bytes::SharedBytes::from_vector({bytes.begin(), bytes.end()}));
  };
  auto expanded = ini_directives::process_directives(std::move(ini), name, loader, options);
  // Tested before the processor's own result: going over budget fails the expansion even if
  // processing succeeded, and its message wins over any other error.
  if (exceeded) return util::fail("{}", kBudgetExceeded);
  if (!expanded) return util::fail("{}", expanded.error().display());
  for (const ini_directives::DirectiveDiagnostic& diagnostic : expanded->diagnostics) {
    util::log::warn(kLogTarget, "INI directive: {}", diagnostic.display());
  }
  return ExpandedSelection{std::move(expanded->ini), std::move(expanded->diagnostics), std::move(included)};
}

// Gives nothing in three cases: the room says the file is absent, the store has none, or loading
// fails. Only the last is logged.
std::optional<ini_parser::IniFile> select_uimd(const assets::asset_manager::AssetStore& store) {
  constexpr std::string_view kName = "UIMD.INI";
  if (const auto* entry = room_entry(store, kName)) {
    if (!*entry) return std::nullopt;
    return (*entry)->ini;
  }
  // Checked ahead of the load so that a plain missing file stays silent; `select_game_ini` would
  // report it as an error and cause the warning below.
  if (!store.resolve_ref(kName)) return std::nullopt;
  auto selected = select_game_ini(store, kName, store.onyx_applies());
  if (!selected) {
    util::log::warn(kLogTarget, "Could not load UIMD.INI: {}", selected.error().message());
    return std::nullopt;
  }
  return std::move(selected->ini);
}

// The room's answer comes before `shipped` is looked at, so a room's AI INI is never swapped for
// the retail copy.
util::Result<ini_parser::IniFile> select_ai_ini(const assets::asset_manager::AssetStore& store, bool shipped) {
  const std::string name = gameplay_roots_in_force(store).ai;
  if (const auto* entry = room_entry(store, name)) {
    if (!*entry) return util::fail("room AI INI is absent");
    return (*entry)->ini;
  }
  if (shipped) {
    const std::optional<assets::asset_manager::AssetResolutionRef> resolved = store.resolve_ref(name);
    ShippedInis shipped_inis(store);
    std::optional<ShippedInis::Shipped> copy;
    // The retail copy is sought only when the file in use comes from elsewhere. If it is already
    // retail, or no retail copy exists, `copy` stays empty and the normal selection at the end
    // applies.
    if (resolved && !shipped_source(resolved->source)) copy = shipped_inis.shipped(name);
    if (copy) {
      const OnyxWay way(OnyxWay::mode_of(store.onyx_applies()));
      auto parsed = ini_parser::IniFile::from_bytes(copy->bytes);
      if (!parsed) return util::fail("parse the original {}: {}", name, parsed.error().message());
      if (!onyx_switch::onyx_way()) return std::move(*parsed);
      // Only the root file is the retail copy; its includes are still resolved through the store
      // in the usual lookup order.
      TILMARK_TRY(ExpandedSelection expanded, expand_ini_with_assets(store, std::move(*parsed), name,
                                                                     ini_directives::DirectiveOptions::production()));
      return std::move(expanded.ini);
    }
  }
  TILMARK_TRY(SelectedIni selected, select_game_ini(store, name, store.onyx_applies()));
  return std::move(selected.ini);
}

// No request gives nothing, while a blank name, a room's absent entry or a missing file gives an
// empty INI, so callers can tell "no layer" from "empty layer". A name of two spaces trims to
// empty and takes the second way. A file that exists but cannot be loaded is an error.
util::Result<std::optional<ini_parser::IniFile>> select_mode_ini(const assets::asset_manager::AssetStore& store,
                                                                 std::optional<std::string_view> requested) {
  if (!requested) return std::nullopt;
  const std::string_view name = ini_value::strtrim_ascii(*requested);
  if (name.empty()) return ini_parser::IniFile();
  if (const auto* entry = room_entry(store, name)) {
    if (!*entry) return ini_parser::IniFile();
    return (*entry)->ini;
  }
  // Without this check a missing file would come back from `select_game_ini` as an error instead
  // of an empty layer.
  if (!store.resolve_ref(name)) {
    util::log::warn(kLogTarget, "Selected mode INI {} is missing; processing an empty layer", name);
    return ini_parser::IniFile();
  }
  TILMARK_TRY(SelectedIni selected, select_game_ini(store, name, store.onyx_applies()));
  return std::optional<ini_parser::IniFile>(std::move(selected.ini));
}

// --- The start-up selection ------------------------------------------------------

util::Result<RetailRulesSources> RetailRulesSources::select(const assets::asset_manager::AssetStore& store,
                                                            ExtensionSettings settings) {
  // Read once and used for all three files, so that they are read in the same mode.
  const bool onyx = store.onyx_applies();
  const util::ini_roots::IniRoots roots = gameplay_roots_in_force(store);
  const room_inis::BoundRoomInis* room = room_inis::bound_room(store);
  // A failure of the rules or art INI ends the selection; a failure of the language rules is only
  // kept as text.
  TILMARK_TRY(SelectedIni rules, select_game_ini(store, roots.rules, onyx));

  std::optional<SelectedIni> language_rules;
  std::optional<std::string> language_rules_error;
  constexpr std::string_view kLangRule = "langrule.ini";
  // Without a mod folder or a room, langrule.ini is not looked for at all, even if the store could
  // resolve it.
  if (store.mod_folder() || room != nullptr) {
    if (const auto* entry = room_entry(store, kLangRule)) {
      // A room that lists the file as absent leaves both the selection and the error empty, and
      // the store is not asked.
      if (*entry) language_rules = **entry;
    } else if (store.resolve_ref(kLangRule)) {
      auto read = select_game_ini(store, kLangRule, onyx);
      if (read) {
        language_rules = std::move(*read);
      } else {
        language_rules_error = read.error().message();
      }
    }
  }

  TILMARK_TRY(SelectedIni art, select_game_ini(store, roots.art, onyx));
  // Filled by position, so the order must follow the fields of the struct. The neighbouring flags
  // share a type, as do the three extension settings, and a swap would still compile. The empty
  // braces leave the personal rules at their default until `with_personal_rules` sets them.
  RetailRulesSources sources{std::move(rules),
                             std::move(art),
                             std::move(language_rules),
                             std::move(language_rules_error),
                             {},
                             onyx,
                             store.onyx_setting() == util::onyx_launch::OnyxSetting::Off,
                             room != nullptr ? room->mod_rules() : store.mod_supplies(roots.rules),
                             settings.zavido,
                             settings.npatch,
                             settings.helios};
  return sources;
}

RetailRulesSources RetailRulesSources::with_personal_rules(personal_rules::PersonalRules personal) && {
  personal_rules = personal;
  return std::move(*this);
}

util::Result<NativeRulesProcessOwner> RetailRulesSources::into_owner(
    std::shared_ptr<const sound_ini::SoundRegistry> sounds, std::shared_ptr<const sound_ini::EvaRegistry> eva,
    process_owner::NativeRulesNeighbours neighbours) && {
  std::optional<NativeLangRuleSource> langrule;
  // `select` sets at most one of the two, and with neither the owner is told of no language rules.
  if (language_rules) {
    langrule = NativeLangRuleSource::selected(std::move(*language_rules), false);
  } else if (language_rules_error) {
    langrule = NativeLangRuleSource::selection_failed(std::move(*language_rules_error));
  }
  // Also filled by position. Here `mod_supplies_rules` stands before `onyx_off`, the reverse of
  // their order in `RetailRulesSources`.
  process_owner::ColdStartSources cold{std::move(rules.ini),
                                       std::move(langrule),
                                       std::move(art.ini),
                                       std::move(sounds),
                                       std::move(eva),
                                       std::move(rules.source.logical_name),
                                       std::move(art.source.logical_name),
                                       personal_rules,
                                       onyx,
                                       mod_supplies_rules,
                                       onyx_off,
                                       zavido,
                                       npatch,
                                       helios};
  auto owner = NativeRulesProcessOwner::from_named_cold_start_sources(std::move(cold), neighbours);
  if (!owner) return util::fail("Native rules cold startup failed: {}", owner.error().message());
  return std::move(*owner);
}

// Only a failure to make the owner is an error. If the projection fails, the owner is returned
// alone; if just the rule set fails, the owner and the projection are returned.
util::Result<StartupRulesLoad> RetailRulesSources::into_startup(std::shared_ptr<const sound_ini::SoundRegistry> sounds,
                                                                std::shared_ptr<const sound_ini::EvaRegistry> eva,
                                                                process_owner::NativeRulesNeighbours neighbours) && {
  TILMARK_TRY(NativeRulesProcessOwner owner,
              std::move(*this).into_owner(std::move(sounds), std::move(eva), neighbours));
  auto projection = owner.startup_compatibility_projection();
  if (!projection) {
    util::log::warn(kLogTarget, "Failed to build startup rules projection: {}", projection.error().message());
    return StartupRulesLoad{std::move(owner), std::nullopt, std::nullopt};
  }
  std::optional<ruleset::RuleSet> rule_set;
  auto built = neighbours.rule_sets->from_processed_rules(*projection);
  if (built) {
    // Has to come before the moves below, as it needs the owner, the built rule set and the
    // projection all intact.
    owner.bind_type_audio_references(*built, *projection);
    rule_set = std::move(*built);
  } else {
    util::log::warn(kLogTarget, "Failed to parse startup rules projection: {}", built.error().message());
  }
  return StartupRulesLoad{std::move(owner), std::move(rule_set),
                          std::move(*projection).into_projection_discarding_native_receipt()};
}

std::optional<NativeRulesProcessOwner> load_startup_rules(const assets::asset_manager::AssetStore& store,
                                                          std::shared_ptr<const sound_ini::SoundRegistry> sounds,
                                                          std::shared_ptr<const sound_ini::EvaRegistry> eva,
                                                          ExtensionSettings settings,
                                                          process_owner::NativeRulesNeighbours neighbours) {
  auto selected = RetailRulesSources::select(store, settings);
  if (!selected) {
    util::log::warn(kLogTarget, "{}", selected.error().message());
    return std::nullopt;
  }
  auto owner = std::move(*selected).into_owner(std::move(sounds), std::move(eva), neighbours);
  if (!owner) {
    util::log::warn(kLogTarget, "{}", owner.error().message());
    return std::nullopt;
  }
  return std::move(*owner);
}

}  // namespace rules::retail_sources
