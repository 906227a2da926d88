/*
 * Reads a map's local variables from [VariableNames], with the number as key and "name,initial" as
 * value. A missing section gives an empty map.
 */
#include "map/variable_names.h"

#include "rules/ini_parser/file.h"
#include "rules/ini_value.h"
#include "util/log.h"

namespace map::variable_names {

namespace {
constexpr std::string_view kLogTarget = "tilmark_map::map::variable_names";
}  // namespace

LocalVariableMap parse_local_variables(const rules::ini_parser::IniFile& ini) {
  LocalVariableMap variables;
  const rules::ini_parser::IniSection* section = ini.section("VariableNames");
  if (section == nullptr) return variables;
  std::size_t walked = 0;
  for (std::string_view key : section->keys()) {
    // Counts entries walked, so one skipped for a negative number still uses up a place.
    if (walked++ == kMaxEntries) break;
    const std::int32_t number = rules::ini_value::crt_atoi(key);
    if (number < 0) continue;
    const auto index = static_cast<std::uint32_t>(number);
    auto fields = rules::ini_value::strtok(section->read_name(key, 128).value_or(""), ",");
    const auto name = fields.next();
    const auto initial = fields.next();
    // A repeated number lands on the entry already there: the later name replaces the earlier one,
    // while a later row without a second field leaves the earlier initial value standing.
    LocalVariable& variable =
        variables.try_emplace(index, LocalVariable{.name = {}, .index = index, .initial = std::nullopt}).first->second;
    variable.name = std::string(name.value_or(""));
    if (initial) variable.initial = rules::ini_value::crt_atoi(*initial) != 0;
  }
  if (!variables.empty()) {
    util::log::info(kLogTarget, "Parsed {} local variables from [VariableNames]", variables.size());
  }
  return variables;
}

}  // namespace map::variable_names
