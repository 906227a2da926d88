#pragma once

// The name lists of techno types: comma-separated values turned into things
// that already exist in the registry (prerequisites, countries, techno types,
// one slot per side). Nothing here constructs a type.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/native_processing/pass_processor.h"
#include "rules/native_processing/pass_techno/reader_host.h"
#include "rules/prerequisite.h"
#include "rules/ruleset.h"
#include "rules/superweapon_type.h"

namespace rules::native_processing::pass_techno {

using pass_processor::RulesPassProcessor;

// One token: with generic prerequisites a building first, then the generic
// entry; without, a built-in group first, then a building; else nothing.
std::optional<prerequisite::Prerequisite> parse_prerequisite_token(RulesPassProcessor& processor,
                                                                   std::string_view token);

// A prerequisite list key: nothing when the key is absent or its value empty
// after cutting and trimming; otherwise the tokens between commas (untrimmed,
// empty ones skipped) that parse, in order.
std::optional<std::vector<prerequisite::Prerequisite>> read_prerequisite_list(RulesPassProcessor& processor,
                                                                              const ini_parser::IniSection& section,
                                                                              std::string_view key, std::size_t buffer);

// The first country whose name equals `name` ignoring ASCII case; nothing for
// "none", "<none>" and unknown names.
std::optional<ruleset::CountryIdx> country_index(const RulesPassProcessor& processor, std::string_view name);

// Building positions as 32-bit signed indices.
std::vector<std::int32_t> built_at_indices(const std::vector<std::size_t>& buildings);

// The names that name existing techno types, as references, in order.
std::vector<TechnoReference> existing_techno_list(const RulesPassProcessor& processor,
                                                  const std::vector<std::string_view>& names);

// Only the infantry and vehicle references, in order.
std::vector<superweapon_type::TechnoTypeReference> paradrop_plane_references(
    const std::vector<superweapon_type::TechnoTypeReference>& references);

// Each name as a reference of category 0 with the name copied.
std::vector<superweapon_type::TechnoTypeReference> name_references(const std::vector<std::string>& names);

// "Survivor.Side" i for every registered side, each resolved existing-only
// in the Infantry family.
SurvivorList survivor_list(RulesPassProcessor& processor, const ini_parser::IniSection& section);

}  // namespace rules::native_processing::pass_techno
