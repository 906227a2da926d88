#pragma once

// Which physical file supplies each gameplay INI of a match, asked for by its
// logical name: the room bound to the store answers alone for the names it
// knows; otherwise the store's own lookup order decides between game-folder,
// mod and archive files. Files are read in the retail dialect, with their
// "#include" directives expanded when Onyx plays, and every file read is
// recorded by its identity. At start-up the rules, art and language-rules
// INIs are selected together and handed to the rules process owner.
//
// Everything runs on the caller's thread and only reads the store; the
// thread's Onyx reading mode is set for each read and restored afterwards.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "rules/ini_directives.h"
#include "rules/ini_parser.h"
#include "rules/personal_rules.h"
#include "rules/process_owner.h"
#include "rules/retail_sources.h"
#include "rules/ruleset/rule_set.h"
#include "rules/sound_ini.h"
#include "util/error.h"
#include "util/extension_setting.h"

namespace rules::retail_sources {

// The included files of one expansion may hold this many bytes together.
inline constexpr std::size_t kIncludeBudget = 32u << 20;

// The launch's Zavido, NPatch and Helios settings, which the selection copies
// unchanged.
struct ExtensionSettings {
  util::extension_setting::ExtensionSetting zavido = util::extension_setting::ExtensionSetting::Auto;
  util::extension_setting::ExtensionSetting npatch = util::extension_setting::ExtensionSetting::Auto;
  util::extension_setting::ExtensionSetting helios = util::extension_setting::ExtensionSetting::Auto;
};

struct ExpandedSelection {
  ini_parser::IniFile ini;
  std::vector<ini_directives::DirectiveDiagnostic> diagnostics;
  std::vector<IniSourceIdentity> included;  // in load order
};

// What the start-up made: the owner, and the start-up rules when they were
// processed (`projection`) and built (`rule_set`).
struct StartupRulesLoad {
  process_owner::NativeRulesProcessOwner owner;
  std::optional<ruleset::RuleSet> rule_set;
  std::optional<ini_parser::IniFile> projection;

  std::tuple<std::optional<ruleset::RuleSet>, std::optional<ini_parser::IniFile>,
             process_owner::NativeRulesProcessOwner>
  into_parts() && {
    return {std::move(rule_set), std::move(projection), std::move(owner)};
  }
};

// The start-up selection of the rules, art and language-rules INIs.
struct RetailRulesSources {
  SelectedIni rules;
  SelectedIni art;
  std::optional<SelectedIni> language_rules;
  std::optional<std::string> language_rules_error;  // a failed langrule.ini read, kept
  personal_rules::PersonalRules personal_rules;
  bool onyx = false;
  bool onyx_off = false;
  bool mod_supplies_rules = false;
  util::extension_setting::ExtensionSetting zavido = util::extension_setting::ExtensionSetting::Auto;
  util::extension_setting::ExtensionSetting npatch = util::extension_setting::ExtensionSetting::Auto;
  util::extension_setting::ExtensionSetting helios = util::extension_setting::ExtensionSetting::Auto;

  static util::Result<RetailRulesSources> select(const assets::asset_manager::AssetStore& store,
                                                 ExtensionSettings settings = {});
  RetailRulesSources with_personal_rules(personal_rules::PersonalRules personal) &&;
  util::Result<process_owner::NativeRulesProcessOwner> into_owner(
      std::shared_ptr<const sound_ini::SoundRegistry> sounds, std::shared_ptr<const sound_ini::EvaRegistry> eva,
      process_owner::NativeRulesNeighbours neighbours = process_owner::owned_neighbours()) &&;
  util::Result<StartupRulesLoad> into_startup(
      std::shared_ptr<const sound_ini::SoundRegistry> sounds, std::shared_ptr<const sound_ini::EvaRegistry> eva,
      process_owner::NativeRulesNeighbours neighbours = process_owner::owned_neighbours()) &&;
};

// `select` then `into_owner`; a failure is logged and gives nothing.
std::optional<process_owner::NativeRulesProcessOwner> load_startup_rules(
    const assets::asset_manager::AssetStore& store, std::shared_ptr<const sound_ini::SoundRegistry> sounds,
    std::shared_ptr<const sound_ini::EvaRegistry> eva, ExtensionSettings settings = {},
    process_owner::NativeRulesNeighbours neighbours = process_owner::owned_neighbours());

// With the store's Onyx choice.
util::Result<SelectedIni> select_ini(const assets::asset_manager::AssetStore& store, std::string_view name);
util::Result<SelectedIni> select_game_ini(const assets::asset_manager::AssetStore& store, std::string_view name,
                                          bool onyx);
// No directive is expanded.
util::Result<SelectedIni> select_physical_ini(const assets::asset_manager::AssetStore& store, std::string_view name);
util::Result<SelectedIni> select_ini_with_options(const assets::asset_manager::AssetStore& store, std::string_view name,
                                                  const ini_directives::DirectiveOptions& options);
util::Result<ExpandedSelection> expand_ini_with_assets(const assets::asset_manager::AssetStore& store,
                                                       ini_parser::IniFile ini, std::string_view name,
                                                       const ini_directives::DirectiveOptions& options);
std::optional<ini_parser::IniFile> select_uimd(const assets::asset_manager::AssetStore& store);
// With `shipped`, the shipped copy of the AI INI replaces a copy that does
// not come from a retail archive.
util::Result<ini_parser::IniFile> select_ai_ini(const assets::asset_manager::AssetStore& store, bool shipped);
util::Result<std::optional<ini_parser::IniFile>> select_mode_ini(const assets::asset_manager::AssetStore& store,
                                                                 std::optional<std::string_view> name);

}  // namespace rules::retail_sources
