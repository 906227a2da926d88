/*
 * Builds one registry of team types, scripts, task forces and AI triggers, reading the fixed AI
 * INI first and the scenario INI second. from_sources runs each reader once per file and copies
 * the list and its size in between, so `fixed` and `fixed_counts` hold the first pass alone.
 * Definitions are matched by definition_key, and a repeated name updates its entry in place, so
 * positions stay stable. Trigger enables come last because they look up triggers from both files.
 * Entries that fail to parse are skipped and recorded as diagnostics, which load_for_match logs or
 * puts in its error.
 */
#include "rules/team_ai_ini.h"

#include <fmt/format.h>
#include <set>
#include <utility>

#include "assets/asset_manager/asset_store.h"
#include "rules/ini_value.h"
#include "rules/native_processing/type_projections.h"
#include "rules/retail_sources/selection.h"
#include "rules/retail_sources/shipped_inis.h"
#include "util/ascii.h"
#include "util/logging.h"
#include "util/native_x87.h"
#include "util/quoted.h"

namespace rules::team_ai_ini {

using ini_parser::IniFile;
using ini_parser::IniSection;

std::string_view debug_name(TeamAiDefinitionSource source) {
  return source == TeamAiDefinitionSource::FixedAimd ? "FixedAimd" : "Scenario";
}

std::string definition_key(std::string_view name) { return util::ascii::uppercase(util::ascii::trim(name)); }

std::string debug_text(const TeamAiRegistryCounts& counts) {
  return fmt::format("TeamAiRegistryCounts {{ team_types: {}, scripts: {}, task_forces: {}, ai_triggers: {} }}",
                     counts.team_types, counts.scripts, counts.task_forces, counts.ai_triggers);
}

namespace {

constexpr std::string_view kLogTarget = "tilmark_rules::rules::team_ai_ini";

std::string q(std::string_view text) { return util::quoted::debug(text); }

// Visitor for TeamAiIniDiagnostic with one overload per alternative; std::visit does not compile
// if an alternative has none. IDs and raw values are quoted, so stray spaces in INI text show up
// in the log.
struct DiagnosticText {
  std::string operator()(const diagnostic::MissingDefinitionSection& d) const {
    return fmt::format("MissingDefinitionSection {{ registry: {}, id: {}, source: {} }}", q(d.registry), q(d.id),
                       debug_name(d.source));
  }
  std::string operator()(const diagnostic::MalformedScriptAction& d) const {
    return fmt::format("MalformedScriptAction {{ script_id: {}, key: {}, value: {}, source: {} }}", q(d.script_id),
                       d.key, q(d.value), debug_name(d.source));
  }
  std::string operator()(const diagnostic::MalformedTaskForceEntry& d) const {
    return fmt::format("MalformedTaskForceEntry {{ task_force_id: {}, key: {}, value: {}, source: {} }}",
                       q(d.task_force_id), d.key, q(d.value), debug_name(d.source));
  }
  std::string operator()(const diagnostic::MalformedAiTrigger& d) const {
    return fmt::format("MalformedAiTrigger {{ trigger_id: {}, token_count: {}, source: {} }}", q(d.trigger_id),
                       d.token_count, debug_name(d.source));
  }
  std::string operator()(const diagnostic::MalformedAiTriggerComparison& d) const {
    return fmt::format("MalformedAiTriggerComparison {{ trigger_id: {}, value: {}, source: {} }}", q(d.trigger_id),
                       q(d.value), debug_name(d.source));
  }
  std::string operator()(const diagnostic::UnknownAiTriggerEnable& d) const {
    return fmt::format("UnknownAiTriggerEnable {{ trigger_id: {} }}", q(d.trigger_id));
  }
};

// A list value naming a definition: absent, "none" and "<none>" name nothing.
std::optional<std::string_view> listed_name(const IniSection& list, std::string_view key, std::size_t buffer) {
  auto value = list.read_name(key, buffer);
  if (!value || util::ascii::equals_ignore_case(*value, "none") || util::ascii::equals_ignore_case(*value, "<none>"))
    return std::nullopt;
  return value;
}

template <class Definition>
void upsert_ordered(std::vector<Definition>& list, std::map<std::string, std::size_t>& index, Definition definition) {
  // The key must be built before `definition` is moved from.
  std::string key = definition_key(definition.id);
  // A known key keeps its position and takes the new content whole. With A, B stored, a second A
  // gives the new A, B, so the last definition wins without reordering the list.
  if (auto found = index.find(key); found != index.end()) {
    list[found->second] = std::move(definition);
    return;
  }
  // list.size() is the position that the push_back below fills, so the index entry has to be made
  // first.
  index.emplace(std::move(key), list.size());
  list.push_back(std::move(definition));
}

template <class Definition>
std::map<std::string, std::size_t> identity_index(const std::vector<Definition>& list) {
  // emplace keeps the first position of equal keys, whereas name_positions in the header keeps the
  // last.
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < list.size(); ++i) index.emplace(definition_key(list[i].id), i);
  return index;
}

// A prefix of at most `bytes` bytes.
std::string_view cut(std::string_view text, std::size_t bytes) { return text.substr(0, std::min(bytes, text.size())); }

void read_team_types(TeamAiIniRegistry& registry, const IniFile& file, TeamAiDefinitionSource source) {
  const IniSection* list = file.section("TeamTypes");
  if (!list) return;
  // Built from what the registry already holds, so the scenario pass finds the AI INI's
  // definitions; the loop keeps it in step as teams are added.
  auto index = identity_index(registry.team_types);
  for (std::string_view key : list->keys()) {
    auto value = listed_name(*list, key, 32);
    if (!value) continue;
    // The section is looked up by at most 24 bytes of the value, while the read list and the
    // diagnostic keep the value as read.
    std::string name(cut(*value, 24));
    // The first earlier read that matches lends its spelling: after "Alpha", a later "ALPHA" looks
    // up the section "Alpha". Reads whose section was missing take part too. The value is compared
    // whole against 24 bytes, so a longer value matches nothing and keeps its own cut name.
    for (const auto& read : registry.team_type_reads) {
      if (util::ascii::equals_ignore_case(cut(read.id, 24), *value)) {
        name = std::string(cut(read.id, 24));
        break;
      }
    }
    auto position = file.section_position(name);
    if (!position) {
      // A missing section still leaves a read without a team type, so the read order has an
      // element for every named list value.
      registry.team_type_reads.push_back({std::string(*value), std::nullopt});
      registry.diagnostics.push_back(diagnostic::MissingDefinitionSection{"TeamTypes", std::string(*value), source});
      continue;
    }
    const IniSection& found = file.section_at(*position);
    std::string identity = definition_key(name);
    std::size_t at = 0;
    if (auto known = index.find(identity); known != index.end()) {
      at = known->second;
      // The merged section accumulates over the reads, while the physical section and the source
      // are replaced and describe the latest read only.
      TeamTypeIni& team = registry.team_types[at];
      team.section.overlay_rules_pass(found);
      team.physical_read_section = found;
      team.source = source;
    } else {
      // A new team starts from an empty section and takes its first values through the same
      // overlay as later reads.
      TeamTypeIni team{name, IniSection(name), found, source};
      team.section.overlay_rules_pass(found);
      at = registry.team_types.size();
      index.emplace(std::move(identity), at);
      registry.team_types.push_back(std::move(team));
    }
    // Stores a copy of the team as it stands after this read; later overlays change
    // registry.team_types but not this element.
    registry.team_type_reads.push_back({std::string(*value), registry.team_types[at]});
  }
}

void read_scripts(TeamAiIniRegistry& registry, const IniFile& file, TeamAiDefinitionSource source) {
  const IniSection* list = file.section("ScriptTypes");
  if (!list) return;
  auto index = identity_index(registry.scripts);
  for (std::string_view key : list->keys()) {
    auto value = listed_name(*list, key, 24);
    if (!value) continue;
    const IniSection* section = file.section(*value);
    if (!section) {
      registry.diagnostics.push_back(diagnostic::MissingDefinitionSection{"ScriptTypes", std::string(*value), source});
      continue;
    }
    ScriptTypeIni script{std::string(*value), {}, source};
    // Tries the keys "0" to "49". Absent and malformed keys leave no gap in the list: with only
    // "0" and "2" present, the action of "2" becomes actions[1].
    for (std::uint32_t n = 0; n < 50; ++n) {
      auto text = section->read_name(std::to_string(n), 128);
      if (!text) continue;
      std::array<std::int32_t, 2> slots{};
      // Both numbers must be read. A value that yields fewer is reported and dropped, but the
      // script itself is kept.
      if (ini_value::scan_int_fields(*text, slots) == 2) {
        script.actions.push_back({slots[0], slots[1]});
      } else {
        registry.diagnostics.push_back(diagnostic::MalformedScriptAction{script.id, n, std::string(*text), source});
      }
    }
    // Runs even when no action was read, so a later section with no valid actions empties an
    // earlier script of the same name.
    upsert_ordered(registry.scripts, index, std::move(script));
  }
}

// Space and the codes 9 to 13 (tab to carriage return), the set isspace accepts in the "C" locale,
// but without depending on the locale or on the sign of char.
bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A count, a comma and a type name.
std::optional<TaskForceEntryIni> parse_task_force_entry(std::string_view text) {
  // For example " 3,E1 x" gives count 3 and type "E1"; what follows the name's closing white space
  // is ignored.
  std::size_t at = 0;
  while (at < text.size() && is_c_space(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  if (at >= text.size() || text[at] < '0' || text[at] > '9') return std::nullopt;
  // Unsigned arithmetic makes an overlong count wrap instead of overflowing a signed integer:
  // 4294967297 becomes 1.
  std::uint32_t count = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') count = count * 10u + (text[at++] - '0');
  // "-2" becomes 4294967294 here and is turned back into -2 by the cast in the return.
  if (negative) count = 0u - count;
  // The comma must follow the last digit directly, so "3 ,E1" is rejected.
  if (at >= text.size() || text[at] != ',') return std::nullopt;
  ++at;
  while (at < text.size() && is_c_space(text[at])) ++at;
  // Only white space ends the name; a further comma belongs to it, as in "2,A,B", which names
  // "A,B".
  std::size_t end = at;
  while (end < text.size() && !is_c_space(text[end])) ++end;
  std::string_view type_name = util::ascii::trim(text.substr(at, end - at));
  if (type_name.empty() || type_name.front() == '<') return std::nullopt;
  return TaskForceEntryIni{std::string(type_name), static_cast<std::int32_t>(count)};
}

void read_task_forces(TeamAiIniRegistry& registry, const IniFile& file, TeamAiDefinitionSource source) {
  const IniSection* list = file.section("TaskForces");
  if (!list) return;
  auto index = identity_index(registry.task_forces);
  for (std::string_view key : list->keys()) {
    auto value = listed_name(*list, key, 24);
    if (!value) continue;
    const IniSection* section = file.section(*value);
    if (!section) {
      registry.diagnostics.push_back(diagnostic::MissingDefinitionSection{"TaskForces", std::string(*value), source});
      continue;
    }
    TaskForceIni force{std::string(*value), {}, -1, source};
    // Only the keys "0" to "5" are read, and as with scripts, the valid entries are packed without
    // gaps.
    for (std::uint32_t n = 0; n < 6; ++n) {
      auto text = section->read_name(std::to_string(n), 128);
      if (!text) continue;
      if (auto entry = parse_task_force_entry(*text)) {
        force.entries.push_back(std::move(*entry));
      } else {
        registry.diagnostics.push_back(diagnostic::MalformedTaskForceEntry{force.id, n, std::string(*text), source});
      }
    }
    // The group already stored under this name seeds the fold; -1 does so only for a new name.
    // This has to happen before the upsert, which replaces the whole record, entries included.
    std::int32_t group = -1;
    if (auto known = index.find(definition_key(force.id)); known != index.end())
      group = registry.task_forces[known->second].group;
    force.group = section->fold_rules_values("Group", group, [](std::int32_t running, std::string_view text) {
      return ini_value::parse_read_int(text, running);
    });
    upsert_ordered(registry.task_forces, index, std::move(force));
  }
}

// A team type token: cut to 23 bytes and trimmed; "<none>" names none.
std::optional<std::string> trigger_team_type(std::string_view token) {
  // The cut comes before the trim, so leading spaces count towards the 23 bytes. An empty name is
  // returned as an empty string, not as absent.
  std::string_view name = util::ascii::trim(cut(token, 23));
  if (util::ascii::equals_ignore_case(name, "<none>")) return std::nullopt;
  return std::string(name);
}

std::optional<std::array<std::uint8_t, 32>> decode_comparator(std::string_view token) {
  std::string_view text = util::ascii::trim(token);
  // Exactly 64 hex digits make the 32 bytes; any other length or a non-hex digit yields nothing,
  // and the caller then drops the trigger.
  if (text.size() != 64) return std::nullopt;
  std::array<std::uint8_t, 32> bytes{};
  for (std::size_t i = 0; i < 32; ++i) {
    auto high = util::ascii::hex_value(static_cast<unsigned char>(text[2 * i]));
    auto low = util::ascii::hex_value(static_cast<unsigned char>(text[2 * i + 1]));
    if (!high || !low) return std::nullopt;
    // The high digit comes first: "1F" gives 1 * 16 + 15 = 31.
    bytes[i] = static_cast<std::uint8_t>(*high << 4 | *low);
  }
  return bytes;
}

// The leading number, truncated to the low 32 bits of a 64-bit integer and
// read back unsigned.
double trigger_weight(std::string_view token) {
  // A token without a leading number counts as 0. A number of 2.9 ends as 2, and -1 wraps to
  // 4294967295.
  const double number = ini_value::try_parse_leading_f64(util::ascii::trim(token), false).value_or(0.0);
  const auto low = util::native_x87::X87Chop53::ftol_f64_low_masked(number);
  return static_cast<double>(static_cast<std::uint32_t>(low));
}

void read_ai_triggers(TeamAiIniRegistry& registry, const IniFile& file, TeamAiDefinitionSource source) {
  const IniSection* list = file.section("AITriggerTypes");
  if (!list) return;
  auto index = identity_index(registry.ai_triggers);
  for (std::string_view key : list->keys()) {
    // Trimming serves this test only; the value is read and the ID stored with the key as listed.
    std::string_view trimmed = util::ascii::trim(key);
    if (trimmed.empty() || trimmed.front() == '<') continue;
    auto value = list->read_name(key, 512);
    if (!value) continue;
    std::vector<std::string> tokens = ini_value::strtok(*value, ",").collect_owned();
    // The fixed token indexes below rely on this exact count.
    if (tokens.size() != 18) {
      registry.diagnostics.push_back(
          diagnostic::MalformedAiTrigger{std::string(key), static_cast<std::uint32_t>(tokens.size()), source});
      continue;
    }
    // Decoded before anything is stored, so a bad comparator leaves an earlier definition of the
    // same ID untouched.
    auto comparator = decode_comparator(tokens[6]);
    if (!comparator) {
      registry.diagnostics.push_back(diagnostic::MalformedAiTriggerComparison{std::string(key), tokens[6], source});
      continue;
    }
    AiTriggerTypeIni trigger;
    trigger.id = std::string(key);
    trigger.name = tokens[0];
    trigger.team_type_1 = trigger_team_type(tokens[1]);
    // "<all>" leaves the owner absent; any other token is kept as split, untrimmed.
    if (!util::ascii::equals_ignore_case(tokens[2], "<all>")) trigger.owner_house = tokens[2];
    if (std::string_view object = util::ascii::trim(tokens[5]); !object.empty() && object.front() != '<')
      trigger.comparison_object = std::string(object);
    trigger.team_type_2 = trigger_team_type(tokens[14]);
    trigger.comparator = *comparator;
    trigger.starting_weight = trigger_weight(tokens[7]);
    trigger.minimum_weight = trigger_weight(tokens[8]);
    trigger.maximum_weight = trigger_weight(tokens[9]);
    trigger.condition_type = ini_value::crt_atoi(tokens[4]);
    trigger.side = ini_value::crt_atoi(tokens[12]);
    trigger.skirmish = ini_value::crt_atoi(tokens[10]) != 0;
    trigger.base_defense = ini_value::crt_atoi(tokens[13]) != 0;
    trigger.easy = ini_value::crt_atoi(tokens[15]) != 0;
    trigger.medium = ini_value::crt_atoi(tokens[16]) != 0;
    trigger.hard = ini_value::crt_atoi(tokens[17]) != 0;
    trigger.source = source;
    // A redefinition inherits the current flag; a new trigger starts enabled only if the AI INI
    // defines it. A scenario can thus override an AI INI trigger without disabling it, while its
    // own new triggers stay off until AITriggerTypesEnable lists them.
    if (auto known = index.find(definition_key(trigger.id)); known != index.end()) {
      trigger.enabled = registry.ai_triggers[known->second].enabled;
    } else {
      trigger.enabled = source == TeamAiDefinitionSource::FixedAimd;
    }
    // Moved only after the last read of the tokens. Tokens 3 and 11 have no field of their own and
    // survive only here.
    trigger.fields = std::move(tokens);
    upsert_ordered(registry.ai_triggers, index, std::move(trigger));
  }
}

void read_ai_trigger_enables(TeamAiIniRegistry& registry, const IniFile& scenario) {
  const IniSection* list = scenario.section("AITriggerTypesEnable");
  if (!list) return;
  // The loop changes flags but no positions, so the index stays valid throughout.
  const auto index = identity_index(registry.ai_triggers);
  for (std::string_view key : list->keys()) {
    auto known = index.find(definition_key(key));
    if (known == index.end()) {
      registry.diagnostics.push_back(diagnostic::UnknownAiTriggerEnable{std::string(key)});
      continue;
    }
    // The fold starts from false and not from the trigger's current flag, so an entry can also
    // switch off an AI INI trigger.
    const bool value = list->fold_rules_values(
        key, false, [](bool running, std::string_view text) { return ini_value::parse_read_bool(text, running); });
    // Under house team rules being listed is enough, whatever the value says; otherwise the value
    // decides. Triggers not listed keep their flag.
    registry.ai_triggers[known->second].enabled = registry.uses_house_team_rules || value;
  }
}

}  // namespace

std::string debug_text(const TeamAiIniDiagnostic& diagnostic) { return std::visit(DiagnosticText{}, diagnostic); }

std::string debug_text(std::span<const TeamAiIniDiagnostic> diagnostics) {
  std::string text = "[";
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    if (i != 0) text += ", ";
    text += debug_text(diagnostics[i]);
  }
  return text + "]";
}

util::Result<TeamAiIniRegistry> TeamAiIniRegistry::load_for_match(const assets::asset_manager::AssetStore& store,
                                                                  const IniFile& scenario_ini,
                                                                  rule_policy::RulePolicy policy, bool prefer_shipped) {
  // Needed only to name the root in the error below.
  const std::string root = retail_sources::gameplay_roots_in_force(store).ai;
  auto ai_ini = retail_sources::select_ai_ini(store, prefer_shipped);
  if (!ai_ini) return std::unexpected(std::move(ai_ini.error()));
  ai_ini->remove_digest_for_checked_load();
  TeamAiIniRegistry registry = from_sources(*ai_ini, scenario_ini, policy);
  const TeamAiRegistryCounts& counts = registry.fixed_counts;
  // Only first-pass counts are tested, so scenario definitions cannot make up for a list the AI
  // INI left empty.
  if (counts.team_types == 0 || counts.scripts == 0 || counts.task_forces == 0 || counts.ai_triggers == 0) {
    return util::fail("selected AI root {}, failed structural validation: fixed_counts={}, diagnostics={}", root,
                      debug_text(counts), debug_text(registry.diagnostics));
  }
  // Reached only on success; on failure the diagnostics travel in the error text instead.
  for (const auto& diagnostic : registry.diagnostics)
    util::log::warn(kLogTarget, "Team AI INI diagnostic: {}", debug_text(diagnostic));
  return registry;
}

util::Result<TeamAiIniRegistry> TeamAiIniRegistry::load_retail(const assets::asset_manager::AssetStore& store,
                                                               const IniFile& scenario_ini,
                                                               rule_policy::RulePolicy policy) {
  return load_for_match(store, scenario_ini, policy, false);
}

TeamAiIniRegistry TeamAiIniRegistry::from_sources(const IniFile& ai_ini, const IniFile& scenario_ini,
                                                  rule_policy::RulePolicy policy) {
  using enum TeamAiDefinitionSource;
  TeamAiIniRegistry registry;
  // Set before any reading because read_ai_trigger_enables consults it.
  registry.uses_house_team_rules = policy.uses_house_team_rules();

  read_team_types(registry, ai_ini, FixedAimd);
  // The copy must fall between the two reads, since the scenario pass edits the same vector. If
  // the AI INI defines 10 teams and the scenario overrides 1 and adds 2, team_types ends with 12
  // and `fixed` keeps the 10 unmerged ones.
  registry.fixed.team_types = registry.team_types;
  registry.fixed_counts.team_types = registry.team_types.size();
  // Reads are only appended, so this length marks where the scenario's reads begin;
  // fixed_resolution_view cuts there.
  registry.fixed_team_type_read_count = registry.team_type_reads.size();
  read_team_types(registry, scenario_ini, Scenario);

  read_scripts(registry, ai_ini, FixedAimd);
  registry.fixed.scripts = registry.scripts;
  registry.fixed_counts.scripts = registry.scripts.size();
  read_scripts(registry, scenario_ini, Scenario);

  read_task_forces(registry, ai_ini, FixedAimd);
  registry.fixed.task_forces = registry.task_forces;
  registry.fixed_counts.task_forces = registry.task_forces.size();
  read_task_forces(registry, scenario_ini, Scenario);

  read_ai_triggers(registry, ai_ini, FixedAimd);
  // Copied before the enables are applied, so each trigger in `fixed` is still enabled.
  registry.fixed.ai_triggers = registry.ai_triggers;
  registry.fixed_counts.ai_triggers = registry.ai_triggers.size();
  read_ai_triggers(registry, scenario_ini, Scenario);

  // Must follow both trigger passes, or triggers defined only by the scenario would be reported as
  // unknown.
  read_ai_trigger_enables(registry, scenario_ini);
  return registry;
}

std::string TeamAiIniRegistry::team_type_name(std::string_view id) const {
  for (const auto& team : team_types) {
    // Ignores letter case but does not trim, unlike definition_key.
    if (util::ascii::equals_ignore_case(team.id, id)) return team.section.read_string("Name", id, 49);
  }
  return std::string(id);
}

std::vector<std::string> TeamAiIniRegistry::script_anim_class_roots(
    std::span<const std::string_view> anim_names) const {
  constexpr std::int32_t kPlayAnimation = 51;
  // The set removes repeats and gives the byte order of the result.
  std::set<std::string> roots;
  for (const auto& script : scripts) {
    for (const auto& action : script.actions) {
      // Negative arguments must go before the cast below, which would turn -1 into a huge index.
      if (action.action != kPlayAnimation || action.argument < 0) continue;
      const auto key = native_processing::type_projections::anim_type_runtime_key(
          anim_names, static_cast<std::size_t>(action.argument));
      if (key) roots.emplace(native_processing::type_projections::key_text(*key));
    }
  }
  return {roots.begin(), roots.end()};
}

TeamAiIniRegistry TeamAiIniRegistry::fixed_resolution_view() const {
  // The view's diagnostics stay empty. Because `fixed` and the read count are carried over, taking
  // a view of a view gives the same content.
  TeamAiIniRegistry view;
  view.team_types = fixed.team_types;
  view.scripts = fixed.scripts;
  view.task_forces = fixed.task_forces;
  view.ai_triggers = fixed.ai_triggers;
  view.fixed = fixed;
  view.team_type_reads.assign(team_type_reads.begin(),
                              team_type_reads.begin() + static_cast<std::ptrdiff_t>(fixed_team_type_read_count));
  view.fixed_counts = fixed_counts;
  view.fixed_team_type_read_count = fixed_team_type_read_count;
  view.uses_house_team_rules = uses_house_team_rules;
  return view;
}

}  // namespace rules::team_ai_ini
