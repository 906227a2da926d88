/*
 * Flattens the country, side and animation lists of a registry into rows and builds the keys that
 * tell animations apart. Each projection fetches its family's list through one helper, treats a
 * null list as empty, and walks it in order, so a row's position is also the type's position in
 * that list. The rows borrow names, bodies and extension data from the registry, so they are valid
 * only while it lives and its lists stay unchanged.
 */
#include "rules/native_processing/type_projections.h"

#include <unordered_set>

#include "util/ascii.h"

namespace rules::native_processing::type_projections {

namespace {

using processed_type::RulesTypeFamily;

const std::vector<ProcessedType>* list_of(const NativeRulesRegistryState& registry, RulesTypeFamily family) {
  return processed_type::family_list(registry.families, family);
}

}  // namespace

std::vector<CountryRow> country_projection(const NativeRulesRegistryState& registry) {
  std::vector<CountryRow> rows;
  if (const auto* list = list_of(registry, RulesTypeFamily::Country)) {
    rows.reserve(list->size());
    for (const ProcessedType& t : *list) {
      rows.push_back(CountryRow{t.native_stored_id, t.body, t.country_color_scheme, t.country_side_index,
                                t.country_parent, t.country_veterancy});
    }
  }
  return rows;
}

std::vector<SideRow> side_projection(const NativeRulesRegistryState& registry) {
  std::vector<SideRow> rows;
  if (const auto* list = list_of(registry, RulesTypeFamily::Side)) {
    rows.reserve(list->size());
    for (const ProcessedType& t : *list) {
      rows.push_back(SideRow{t.native_stored_id, t.onyx_side ? &t.onyx_side->fields_ : nullptr});
    }
  }
  return rows;
}

std::vector<AnimArtReadRow> anim_type_art_read_states(const NativeRulesRegistryState& registry) {
  std::vector<AnimArtReadRow> rows;
  if (const auto* list = list_of(registry, RulesTypeFamily::Animation)) {
    rows.reserve(list->size());
    for (const ProcessedType& t : *list) rows.push_back(AnimArtReadRow{t.native_stored_id, t.anim_art_read});
  }
  return rows;
}

std::string composed_anim_key(std::size_t index, std::string_view name) {
  // The leading NUL is added by count because a literal starting with it would append as an empty
  // C string. Index 7 and "Smoke" give NUL followed by "ANIM:7:Smoke".
  std::string key(1, '\0');
  key += "ANIM:";
  key += std::to_string(index);
  key += ':';
  key += name;
  return key;
}

std::vector<AnimRuntimeKey> anim_type_runtime_keys(const std::vector<std::string_view>& names) {
  std::vector<AnimRuntimeKey> keys;
  keys.reserve(names.size());
  std::unordered_set<std::string> seen;
  seen.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The upper-cased copy serves only the comparison; keys keep the given spelling. "Fire",
    // "SMOKE", "FIRE" give "Fire", "SMOKE" and NUL "ANIM:2:FIRE", the same result as calling
    // anim_type_runtime_key for each index.
    if (seen.insert(util::ascii::uppercase(names[i])).second) {
      keys.emplace_back(names[i]);
    } else {
      keys.emplace_back(composed_anim_key(i, names[i]));
    }
  }
  return keys;
}

std::vector<std::string_view> stored_names(const NativeRulesRegistryState& registry, RulesTypeFamily family) {
  std::vector<std::string_view> names;
  if (const auto* list = list_of(registry, family)) {
    names.reserve(list->size());
    for (const ProcessedType& t : *list) names.emplace_back(t.native_stored_id);
  }
  return names;
}

}  // namespace rules::native_processing::type_projections
