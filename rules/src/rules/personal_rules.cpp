/*
 * Applies a player's optional rule changes on top of a rules INI and gives them a comparable and a
 * storable form. The changes are first written as INI text, then parsed and merged over a copy of
 * the root, so the caller's rules stay untouched. A separate canonical text of the settings is
 * hashed to a checksum, which is absent when nothing is switched on. The JSON functions write and
 * read the same six settings, and reading reports bad input as an error instead of failing an
 * invariant.
 */
#include "rules/personal_rules.h"

#include <array>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "rules/room_inis/json.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace rules::personal_rules {

// Counts the WASM budget and automation too, although they change no rules section: they still
// have to show up in the checksum.
bool PersonalRules::in_effect() const {
  return terrain_deformation || superweapon_limit != 0 || building_production_queue || wasm_budget != 0 ||
         automation_allowed || original_ai;
}

namespace {

// Whether a building's "SuperWeapon" or "SuperWeapon2" names a super weapon.
bool carries_super_weapon(const ini_parser::IniSection& building) {
  for (std::string_view key : {"SuperWeapon", "SuperWeapon2"}) {
    const std::optional<std::string_view> name = building.read_name(key, 32);
    // Both spellings of none count as no super weapon, so the loop goes on to the second key.
    if (name && !util::ascii::equals_ignore_case(*name, "none") && !util::ascii::equals_ignore_case(*name, "<none>")) {
      return true;
    }
  }
  return false;
}

// The lines that raise the build limit of super weapon buildings below it.
void append_superweapon_limits(const ini_parser::IniFile& root, std::uint8_t limit, std::string& overlay) {
  const ini_parser::IniSection* list = root.section("BuildingTypes");
  if (list == nullptr) return;
  for (std::string_view id : list->registry_ids()) {
    // Cut to 31 bytes before trimming, so spaces left at the cut are removed as well; the result
    // is the section name looked up below.
    const std::string_view name = ini_value::strtrim_ascii(ini_value::truncate_native_bytes(id, 31));
    if (name.empty()) continue;
    const ini_parser::IniSection* building = root.section(name);
    if (building == nullptr || !carries_super_weapon(*building)) continue;
    // A missing BuildLimit reads as the largest int, which the next test skips, so an unlimited
    // building is not given a limit.
    const std::int32_t build_limit = building->read_int("BuildLimit", std::numeric_limits<std::int32_t>::max());
    // Limits are raised and never lowered. With a limit of 3, a building at 1 or 2 goes to 3,
    // while one at 0, a negative value, 3 or 5 is left alone.
    if (build_limit < 1 || build_limit >= limit) continue;
    overlay.append("[").append(name).append("]\n");
    overlay.append(fmt::format("BuildLimit={}\n", limit));
    overlay.append("SuperWeaponPerBuilding=yes\n");
  }
}

}  // namespace

ini_cow::IniCow PersonalRules::scenario_root(const ini_parser::IniFile& root) const {
  // With none of these four set there is nothing to merge, so the root is lent without a copy and
  // must outlive the result. The other two settings write no lines here and are not tested.
  if (!terrain_deformation && !building_production_queue && !original_ai && superweapon_limit == 0) {
    return ini_cow::IniCow::borrowed(root);
  }
  std::string overlay;
  if (superweapon_limit != 0) append_superweapon_limits(root, superweapon_limit, overlay);
  if (terrain_deformation) {
    overlay.append("[CombatDamage]\nTerrainDeformation=yes\n");
    // The section is extended when the rules have one and is not created otherwise.
    if (const ini_parser::IniSection* nuke = root.section("NUKE")) {
      const std::string lines = terrain_deformation_lines(*nuke);
      // The header is written only if some line follows it, that is, if the section lacks at least
      // one of the keys.
      if (!lines.empty()) overlay.append("[NUKE]\n").append(lines);
    }
  }
  // Both settings share one header, so the overlay holds a single [General] section.
  if (building_production_queue || original_ai) {
    overlay.append("[General]\n");
    if (building_production_queue) overlay.append("BuildingProductionQueue=yes\n");
    if (original_ai) overlay.append("TilmAI=no\n");
  }
  // The overlay can be empty here, when the limit alone is set and no building is below it; the
  // result is then still an owned copy.
  auto parsed = ini_parser::IniFile::from_str(overlay);
  if (!parsed) util::invariant_failed("the personal rules overlay is INI text the dialect reads");
  ini_parser::IniFile copy = root;
  copy.merge_source_sections(*parsed, true);
  return ini_cow::IniCow::owned(std::move(copy));
}

std::optional<std::uint32_t> PersonalRules::compatibility_crc() const {
  if (!in_effect()) return std::nullopt;
  // Lines come in a fixed order and settings left off are omitted, so equal settings give the same
  // text and the same checksum. Changing a key, its spelling or the order changes the checksum for
  // the same settings.
  std::string text = "[TILM]\nPersonalRulesVersion=1\nOverrideMapRules=no\n";
  if (terrain_deformation) text.append("TerrainDeformation=yes\n");
  if (superweapon_limit != 0) text.append(fmt::format("SuperweaponLimit={}\n", superweapon_limit));
  if (building_production_queue) text.append("BuildingProductionQueue=yes\n");
  if (wasm_budget != 0) text.append(fmt::format("WasmBudget={}\n", wasm_budget));
  if (automation_allowed) text.append("AllowAutomation=yes\n");
  if (original_ai) text.append("OriginalAI=yes\n");
  auto parsed = ini_parser::IniFile::from_str(text);
  if (!parsed) util::invariant_failed("the personal rules' canonical text is INI text the dialect reads");
  return static_cast<std::uint32_t>(parsed->native_crc());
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
  // The positions in this list are the indices passed to at() below, and the flags in the next
  // array run parallel to it; all three must change together.
  static constexpr std::array<std::string_view, 6> kNames{"terrain_deformation",       "superweapon_limit",
                                                          "building_production_queue", "wasm_budget",
                                                          "automation_allowed",        "original_ai"};
  // The last three may be missing from the text, in which case the member keeps its default.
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
  // Dereferenced without a null test because this field is marked as required above.
  auto limit = json::read_u8(*fields->at(1));
  if (!limit) return std::unexpected(limit.error());
  rules.superweapon_limit = *limit;
  if (auto ok = read_bool(2, rules.building_production_queue); !ok) return std::unexpected(ok.error());
  if (const json::Value* budget = fields->at(3)) {
    auto number = json::read_u64(*budget);
    if (!number) return std::unexpected(number.error());
    // Read as 64 bits first so that an oversized number is refused and not wrapped: 4294967295
    // passes, 4294967296 is an error.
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
    // A key the section already has wins and is noted, not overwritten. A section with just
    // DeformDepth=5 gets Deform=100% and DeformRadius=10 and keeps its depth of 5.
    if (nuke.get(key)) {
      onyx_switch::note_found(nuke.name(), key);
      continue;
    }
    lines.append(key).append("=").append(value).append("\n");
  }
  return lines;
}

}  // namespace rules::personal_rules
