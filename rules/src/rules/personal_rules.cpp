#include "rules/personal_rules.h"

#include <array>
#include <utility>

#include "rules/onyx_switch.h"
#include "rules/room_inis/json.h"
#include "util/panic.h"

namespace rules::personal_rules {

ini_cow::IniCow PersonalRules::scenario_root(const ini_parser::IniFile&) const {
  util::invariant_failed("PersonalRules::scenario_root is not built yet");
}

std::optional<std::uint32_t> PersonalRules::compatibility_crc() const {
  util::invariant_failed("PersonalRules::compatibility_crc is not built yet");
}

namespace json = room_inis::json;

std::string to_json(const PersonalRules& rules) {
  json::Writer writer;
  writer.begin_object();
  writer.key("terrain_deformation");
  writer.boolean(rules.terrain_deformation);
  writer.key("superweapon_limit");
  writer.unsigned_number(rules.superweapon_limit);
  writer.key("building_production_queue");
  writer.boolean(rules.building_production_queue);
  writer.key("wasm_budget");
  writer.unsigned_number(rules.wasm_budget);
  writer.key("automation_allowed");
  writer.boolean(rules.automation_allowed);
  writer.key("original_ai");
  writer.boolean(rules.original_ai);
  writer.end_object();
  return writer.take();
}

util::Result<PersonalRules> from_json(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::unexpected(value.error());
  static constexpr std::array<std::string_view, 6> kNames{"terrain_deformation",       "superweapon_limit",
                                                          "building_production_queue", "wasm_budget",
                                                          "automation_allowed",        "original_ai"};
  static constexpr std::array<bool, 6> kOptional{false, false, false, true, true, true};
  auto fields = json::Fields::read(*value, "struct PersonalRules", kNames, kOptional);
  if (!fields) return std::unexpected(fields.error());
  PersonalRules rules;
  auto read_bool = [&](std::size_t i, bool& out) -> util::Result<void> {
    if (fields->at(i) == nullptr) return {};
    auto read = json::read_bool(*fields->at(i));
    if (!read) return std::unexpected(read.error());
    out = *read;
    return {};
  };
  if (auto ok = read_bool(0, rules.terrain_deformation); !ok) return std::unexpected(ok.error());
  auto limit = json::read_u8(*fields->at(1));
  if (!limit) return std::unexpected(limit.error());
  rules.superweapon_limit = *limit;
  if (auto ok = read_bool(2, rules.building_production_queue); !ok) return std::unexpected(ok.error());
  if (const json::Value* budget = fields->at(3)) {
    auto number = json::read_u64(*budget);
    if (!number) return std::unexpected(number.error());
    if (*number > 0xFFFFFFFFu) return util::fail("{}", json::invalid_value(json::unexpected(*budget), "u32"));
    rules.wasm_budget = static_cast<std::uint32_t>(*number);
  }
  if (auto ok = read_bool(4, rules.automation_allowed); !ok) return std::unexpected(ok.error());
  if (auto ok = read_bool(5, rules.original_ai); !ok) return std::unexpected(ok.error());
  return rules;
}

std::string terrain_deformation_lines(const ini_parser::IniSection& nuke) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kLines{
      {{"Deform", "100%"}, {"DeformDepth", "3"}, {"DeformRadius", "10"}}};
  std::string lines;
  for (const auto& [key, value] : kLines) {
    if (nuke.get(key)) {
      onyx_switch::note_found(nuke.name(), key);
      continue;
    }
    lines.append(key).append("=").append(value).append("\n");
  }
  return lines;
}

}  // namespace rules::personal_rules
