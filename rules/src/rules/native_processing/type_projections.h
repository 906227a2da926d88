#pragma once

// Read-only views of the countries, sides and animation types of a registry,
// the two name lookups over country lists, and the runtime keys of
// animation types.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rules/native_processing/processed_type.h"
#include "rules/native_processing/registry_state.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace rules::native_processing::type_projections {

using processed_type::ProcessedType;
using registry_state::NativeRulesRegistryState;

struct CountryRow {
  std::string_view name;
  const ini_parser::IniSection& body;
  std::int32_t country_color_scheme;
  std::int32_t country_side_index;
  std::string_view country_parent;
  const onyx_house_state::CountryVeterancyState& country_veterancy;
};

struct SideRow {
  std::string_view name;
  const onyx_side_extension::OnyxSideExtension* extension;  // present exactly with an extension state
};

struct AnimArtReadRow {
  std::string_view name;
  bool anim_art_read;
};

// Rows in construction order; empty when the family has no entry.
std::vector<CountryRow> country_projection(const NativeRulesRegistryState& registry);
std::vector<SideRow> side_projection(const NativeRulesRegistryState& registry);
std::vector<AnimArtReadRow> anim_type_art_read_states(const NativeRulesRegistryState& registry);

inline constexpr std::int32_t kNoHouseType = -1;
inline constexpr std::int32_t kRandomHouseType = -2;

// `members` yields (identifier, optional display name) per country in
// country order. -2 for "<random>", the first position whose display name or
// identifier equals the name ignoring ASCII case, or -1.
template <class Members>
std::int32_t house_type_index_of_name(std::string_view name, const Members& members) {
  if (name.size() == 8 && util::ascii::equals_ignore_case(name, "<random>")) return kRandomHouseType;
  std::size_t position = 0;
  for (const auto& [id, display] : members) {
    const bool by_display = display.has_value() && util::ascii::equals_ignore_case(std::string_view(*display), name);
    if (by_display || util::ascii::equals_ignore_case(std::string_view(id), name)) {
      if (position > static_cast<std::size_t>(INT32_MAX)) util::invariant_failed("native Country index exceeds i32");
      return static_cast<std::int32_t>(position);
    }
    ++position;
  }
  return kNoHouseType;
}

// `names` yields one identifier per country. Absent for "none", "<none>"
// and names no country has.
template <class Names>
std::optional<std::uint16_t> onyx_country_index_of_name(std::string_view name, const Names& names) {
  if (util::ascii::equals_ignore_case(name, "none") || util::ascii::equals_ignore_case(name, "<none>"))
    return std::nullopt;
  std::size_t position = 0;
  for (const auto& candidate : names) {
    if (util::ascii::equals_ignore_case(std::string_view(candidate), name)) {
      if (position > UINT16_MAX) util::invariant_failed("COUNTRY_LIMIT keeps the Country registry within u16");
      return static_cast<std::uint16_t>(position);
    }
    ++position;
  }
  return std::nullopt;
}

// An animation's runtime key: its name, borrowed, or for a name an earlier
// animation already used (ASCII case ignored) NUL, "ANIM:", the index, ":"
// and the name, owned.
using AnimRuntimeKey = std::variant<std::string_view, std::string>;

inline std::string_view key_text(const AnimRuntimeKey& key) {
  if (const auto* borrowed = std::get_if<std::string_view>(&key)) return *borrowed;
  return std::get<std::string>(key);
}

std::string composed_anim_key(std::size_t index, std::string_view name);

// `names`: animation names in registry order, indexable.
template <class Names>
std::optional<AnimRuntimeKey> anim_type_runtime_key(const Names& names, std::size_t index) {
  if (index >= std::size(names)) return std::nullopt;
  const std::string_view wanted(names[index]);
  for (std::size_t i = 0; i < index; ++i) {
    if (util::ascii::equals_ignore_case(std::string_view(names[i]), wanted)) return composed_anim_key(index, wanted);
  }
  return AnimRuntimeKey(wanted);
}

// Every runtime key in order, in one pass.
std::vector<AnimRuntimeKey> anim_type_runtime_keys(const std::vector<std::string_view>& names);

// The stored names of a family in construction order.
std::vector<std::string_view> stored_names(const NativeRulesRegistryState& registry,
                                           processed_type::RulesTypeFamily family);

}  // namespace rules::native_processing::type_projections
