#pragma once

// Where a team-AI INI definition came from, and the name keys of the
// registry of team-AI definitions.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/rule_policy.h"
#include "util/save_codec/forms.h"

namespace assets::asset_manager {
class AssetStore;
}

namespace rules::team_ai_ini {

enum class TeamAiDefinitionSource : std::uint32_t {
  FixedAimd,  // the game's fixed AI INI
  Scenario,
};
std::string_view debug_name(TeamAiDefinitionSource source);

// The key of a definition's name: trimmed of white space, ASCII upper-cased.
std::string definition_key(std::string_view name);

// Each definition's key to its position; of names sharing a key, the last.
template <class Names>
std::map<std::string, std::size_t> name_positions(const Names& names) {
  std::map<std::string, std::size_t> positions;
  std::size_t position = 0;
  for (const auto& name : names) positions.insert_or_assign(definition_key(name), position++);
  return positions;
}

struct TeamTypeIni {
  std::string id;
  ini_parser::IniSection section;                // merged over every source
  ini_parser::IniSection physical_read_section;  // as last read from a file
  TeamAiDefinitionSource source = TeamAiDefinitionSource::FixedAimd;
};

struct ScriptActionIni {
  std::int32_t action = 0;
  std::int32_t argument = 0;
  friend bool operator==(const ScriptActionIni&, const ScriptActionIni&) = default;
};

struct ScriptTypeIni {
  std::string id;
  std::vector<ScriptActionIni> actions;
  TeamAiDefinitionSource source = TeamAiDefinitionSource::FixedAimd;
};

struct TaskForceEntryIni {
  std::string type_name;
  std::int32_t count = 0;
  friend bool operator==(const TaskForceEntryIni&, const TaskForceEntryIni&) = default;
};

struct TaskForceIni {
  std::string id;
  std::vector<TaskForceEntryIni> entries;
  std::int32_t group = -1;
  TeamAiDefinitionSource source = TeamAiDefinitionSource::FixedAimd;
};

struct AiTriggerTypeIni {
  std::string id;
  std::vector<std::string> fields;  // the 18 tokens as split
  std::string name;
  std::optional<std::string> team_type_1;
  std::optional<std::string> owner_house;
  std::optional<std::string> comparison_object;
  std::optional<std::string> team_type_2;
  std::array<std::uint8_t, 32> comparator{};
  double starting_weight = 0;
  double minimum_weight = 0;
  double maximum_weight = 0;
  std::int32_t condition_type = 0;
  std::int32_t side = 0;
  bool skirmish = false;
  bool base_defense = false;
  bool easy = false;
  bool medium = false;
  bool hard = false;
  bool enabled = false;
  TeamAiDefinitionSource source = TeamAiDefinitionSource::FixedAimd;
};

struct TeamTypeReadTransaction {
  std::string id;                        // the list value as read
  std::optional<TeamTypeIni> team_type;  // absent when the section was missing
};

struct FixedTeamAiDefinitions {
  std::vector<TeamTypeIni> team_types;
  std::vector<ScriptTypeIni> scripts;
  std::vector<TaskForceIni> task_forces;
  std::vector<AiTriggerTypeIni> ai_triggers;
};

struct TeamAiRegistryCounts {
  std::size_t team_types = 0;
  std::size_t scripts = 0;
  std::size_t task_forces = 0;
  std::size_t ai_triggers = 0;
  friend bool operator==(const TeamAiRegistryCounts&, const TeamAiRegistryCounts&) = default;
};
std::string debug_text(const TeamAiRegistryCounts& counts);

namespace diagnostic {
struct MissingDefinitionSection {
  std::string registry;
  std::string id;
  TeamAiDefinitionSource source;
  friend bool operator==(const MissingDefinitionSection&, const MissingDefinitionSection&) = default;
};
struct MalformedScriptAction {
  std::string script_id;
  std::uint32_t key;
  std::string value;
  TeamAiDefinitionSource source;
  friend bool operator==(const MalformedScriptAction&, const MalformedScriptAction&) = default;
};
struct MalformedTaskForceEntry {
  std::string task_force_id;
  std::uint32_t key;
  std::string value;
  TeamAiDefinitionSource source;
  friend bool operator==(const MalformedTaskForceEntry&, const MalformedTaskForceEntry&) = default;
};
struct MalformedAiTrigger {
  std::string trigger_id;
  std::uint32_t token_count;
  TeamAiDefinitionSource source;
  friend bool operator==(const MalformedAiTrigger&, const MalformedAiTrigger&) = default;
};
struct MalformedAiTriggerComparison {
  std::string trigger_id;
  std::string value;
  TeamAiDefinitionSource source;
  friend bool operator==(const MalformedAiTriggerComparison&, const MalformedAiTriggerComparison&) = default;
};
struct UnknownAiTriggerEnable {
  std::string trigger_id;
  friend bool operator==(const UnknownAiTriggerEnable&, const UnknownAiTriggerEnable&) = default;
};
}  // namespace diagnostic

using TeamAiIniDiagnostic = std::variant<diagnostic::MissingDefinitionSection, diagnostic::MalformedScriptAction,
                                         diagnostic::MalformedTaskForceEntry, diagnostic::MalformedAiTrigger,
                                         diagnostic::MalformedAiTriggerComparison, diagnostic::UnknownAiTriggerEnable>;
std::string debug_text(const TeamAiIniDiagnostic& diagnostic);
std::string debug_text(std::span<const TeamAiIniDiagnostic> diagnostics);

// The scripted AI definitions of the AI INI and a map, merged by name.
struct TeamAiIniRegistry {
  std::vector<TeamTypeIni> team_types;
  std::vector<ScriptTypeIni> scripts;
  std::vector<TaskForceIni> task_forces;
  std::vector<AiTriggerTypeIni> ai_triggers;
  std::vector<TeamAiIniDiagnostic> diagnostics;  // in the order raised
  FixedTeamAiDefinitions fixed;                  // what the AI INI alone defined
  std::vector<TeamTypeReadTransaction> team_type_reads;
  // The team types in the order they were read.
  std::span<const TeamTypeReadTransaction> team_type_registration_sequence() const { return team_type_reads; }
  TeamAiRegistryCounts fixed_counts;
  std::size_t fixed_team_type_read_count = 0;
  bool uses_house_team_rules = false;

  // Selects the AI INI (the shipped copy with `prefer_shipped`), reads it and
  // the map, and fails when the AI INI left one of the four lists empty.
  // Diagnostics are logged as warnings.
  static util::Result<TeamAiIniRegistry> load_for_match(const assets::asset_manager::AssetStore& store,
                                                        const ini_parser::IniFile& scenario_ini,
                                                        rule_policy::RulePolicy policy, bool prefer_shipped);
  static util::Result<TeamAiIniRegistry> load_retail(const assets::asset_manager::AssetStore& store,
                                                     const ini_parser::IniFile& scenario_ini,
                                                     rule_policy::RulePolicy policy);
  // Reads the AI INI, then the scenario INI; never fails.
  static TeamAiIniRegistry from_sources(const ini_parser::IniFile& ai_ini, const ini_parser::IniFile& scenario_ini,
                                        rule_policy::RulePolicy policy);

  // The "Name" of the first team type of that ID (any letter case), else the
  // ID itself.
  std::string team_type_name(std::string_view id) const;
  // The runtime keys of the animation types that the scripts' play-animation
  // actions (51) index in `anim_names` (the animation types in list order),
  // without repeats, in ascending byte order.
  std::vector<std::string> script_anim_class_roots(std::span<const std::string_view> anim_names) const;
  // A registry of what the AI INI alone defined.
  TeamAiIniRegistry fixed_resolution_view() const;
};

}  // namespace rules::team_ai_ini

template <>
struct util::save_codec::EnumForm<rules::team_ai_ini::TeamAiDefinitionSource> {
  static constexpr std::string_view kName = "TeamAiDefinitionSource";
  static constexpr std::array<std::string_view, 2> kVariants = {"FixedAimd", "Scenario"};
};
