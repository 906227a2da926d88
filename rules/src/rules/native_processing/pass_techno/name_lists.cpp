/*
 * Turns names taken from rules sections into things the registry already holds: prerequisites,
 * country indices, techno references and one survivor entry per side. Lookups go through the pass
 * processor or its registry families, and a name that finds nothing is skipped or comes back as an
 * empty result, so it does not end the read. What does stop the pass is an index too large for the
 * integer type it has to fit.
 */
#include "rules/native_processing/pass_techno/name_lists.h"

#include <limits>
#include <string>

#include "rules/ini_value.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace rules::native_processing::pass_techno {

using processed_type::RulesTypeFamily;

// Wraps the token in a one-element list so that the processor's list parser makes the choice, then
// keeps the first result. A token that yields nothing becomes nullopt.
std::optional<prerequisite::Prerequisite> parse_prerequisite_token(RulesPassProcessor& processor,
                                                                   std::string_view token) {
  std::vector<prerequisite::Prerequisite> parsed = processor.parse_prerequisites({token});
  if (parsed.empty()) return std::nullopt;
  return parsed.front();
}

std::optional<std::vector<prerequisite::Prerequisite>> read_prerequisite_list(RulesPassProcessor& processor,
                                                                              const ini_parser::IniSection& section,
                                                                              std::string_view key,
                                                                              std::size_t buffer) {
  const auto value = section.read_name(key, buffer);
  if (!value) return std::nullopt;
  // The named copy lives until the loop is done, so the pieces cannot point into a temporary.
  const std::string text(*value);
  std::vector<prerequisite::Prerequisite> list;
  auto pieces = ini_value::strtok(text, ",");
  while (auto piece = pieces.next()) {
    // A token that does not parse is dropped without a gap. A present value made up only of
    // unknown names therefore gives an empty list, which callers can tell apart from the nullopt
    // of an absent key.
    if (auto parsed = parse_prerequisite_token(processor, *piece)) list.push_back(*parsed);
  }
  return list;
}

std::optional<ruleset::CountryIdx> country_index(const RulesPassProcessor& processor, std::string_view name) {
  if (pass_processor::is_none_name(name)) return std::nullopt;
  const auto* countries = processed_type::family_list(processor.registry.families, RulesTypeFamily::Country);
  if (countries == nullptr) return std::nullopt;
  for (std::size_t i = 0; i < countries->size(); ++i) {
    // The first match wins, so of two stored names that differ only in case, the one with the
    // lower index is returned.
    if (!util::ascii::equals_ignore_case((*countries)[i].native_stored_id, name)) continue;
    // The index is narrowed to 16 bits below. Position 65535 still fits, while 65536 would wrap to
    // 0 and name the wrong country.
    if (i > std::numeric_limits<std::uint16_t>::max()) {
      util::invariant_failed("COUNTRY_LIMIT keeps the Country registry within u16");
    }
    return ruleset::CountryIdx{static_cast<std::uint16_t>(i)};
  }
  return std::nullopt;
}

std::vector<std::int32_t> built_at_indices(const std::vector<std::size_t>& buildings) {
  std::vector<std::int32_t> indices;
  indices.reserve(buildings.size());
  for (std::size_t index : buildings) {
    // 2147483647 is the largest position that fits; one more would turn negative in the cast.
    if (index > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      util::invariant_failed("BuildingTypes exceeds native i32 index space");
    }
    indices.push_back(static_cast<std::int32_t>(index));
  }
  return indices;
}

std::vector<TechnoReference> existing_techno_list(const RulesPassProcessor& processor,
                                                  const std::vector<std::string_view>& names) {
  std::vector<TechnoReference> references;
  for (std::string_view name : names) {
    // Unknown names leave no slot behind, so positions in the result need not match positions in
    // names.
    if (auto found = processor.find_existing_techno_type(name)) references.push_back(std::move(*found));
  }
  return references;
}

std::vector<superweapon_type::TechnoTypeReference> paradrop_plane_references(
    const std::vector<superweapon_type::TechnoTypeReference>& references) {
  std::vector<superweapon_type::TechnoTypeReference> kept;
  for (const auto& reference : references) {
    if (reference.category == object_type::ObjectCategory::Infantry ||
        reference.category == object_type::ObjectCategory::Vehicle) {
      kept.push_back(reference);
    }
  }
  return kept;
}

std::vector<superweapon_type::TechnoTypeReference> name_references(const std::vector<std::string>& names) {
  std::vector<superweapon_type::TechnoTypeReference> references;
  references.reserve(names.size());
  for (const std::string& name : names) {
    // The category is the same for every name and no lookup is made, so it says nothing about what
    // the name refers to.
    references.push_back({object_type::ObjectCategory::Infantry, name});
  }
  return references;
}

SurvivorList survivor_list(RulesPassProcessor& processor, const ini_parser::IniSection& section) {
  const std::size_t sides = processed_type::family_count(processor.registry.families, RulesTypeFamily::Side);
  SurvivorList survivors;
  survivors.reserve(sides);
  for (std::size_t i = 0; i < sides; ++i) {
    // Each side gets an entry even when its key is absent, so entry i belongs to side i. With
    // three sides the keys are Survivor.Side0 to Survivor.Side2.
    survivors.push_back(
        processor.resolve_existing_type_from(section, "Survivor.Side" + std::to_string(i), RulesTypeFamily::Infantry));
  }
  return survivors;
}

}  // namespace rules::native_processing::pass_techno
